// A row of spikes standing on a surface: "bottom" on a floor (points up), "top" under a
// ceiling, "left" on a wall to their left, "right" on a wall to their right. Any live player
// whose impact rectangle meets the spikes' hit rectangle dies; the spikes stay for the whole
// level.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "game/LevelObjects.h"

namespace eng {
class Sprite;
}

class StingObstacle : public eng::Node {
public:
    // Null (one log line) for a side other than the four.
    static StingObstacle* create(const std::string& side, const eng::Vec2& position);
    bool init(const std::string& side, const eng::Vec2& position);

    static bool isSide(const std::string& side) {
        return side == "bottom" || side == "top" || side == "left" || side == "right";
    }

    void stingObstacleUpdate(const std::vector<levelobjects::PlayerRect>& alive);
    const std::string& getSide() const { return side_; }
    int getStatus() const { return status_; }
    // From the node's position and the image's size, turned with the spikes.
    eng::Rect getStingRect() const;

private:
    // The side as a number: the rectangle is worked out for every spike every frame.
    enum class Side { Bottom, Top, Left, Right };
    int status_ = 1;
    std::string side_;
    Side sideKind_ = Side::Bottom;
    eng::Sprite* sprite_ = nullptr;
    eng::Size size_;  // the image's size as turned: (h, w) for the walls
};

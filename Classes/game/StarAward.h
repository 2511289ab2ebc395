// A star of the level: bobs 5 pixels down and back every 2 s and is taken by the first live
// player whose impact rectangle meets it; each taken star counts towards the level's result
// (the hub's passStarNum).
#pragma once

#include <vector>

#include "engine/core/Node.h"
#include "game/LevelObjects.h"

namespace eng {
class Sprite;
}

class StarAward : public eng::Node {
public:
    static StarAward* create();
    bool init() override;

    // 1 waiting, 2 taken (counted and removed on this update), 3 done.
    void starUpdate(const std::vector<levelobjects::PlayerRect>& alive);
    void setStatus(int status) { status_ = status; }
    int getStatus() const { return status_; }
    // Centred on the node's current position, so it follows the bob; the sprite's size.
    eng::Rect getStarRect() const;

private:
    void destroyStar();

    int status_ = 1;
    eng::Sprite* sprite_ = nullptr;
};

// An exit door: its plaque shows how many players still have to enter. A live player whose
// impact rectangle meets the lower part of the door is consumed (also when the count is
// already 0); each entry counts as finished 7/15 s later, when its hidden timer effect ends.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "game/LevelObjects.h"

namespace eng {
class LabelAtlas;
class Sprite;
}  // namespace eng

class DoorObject : public eng::Node {
public:
    // enter: text whose first character is the digit of players to take. `position` is the
    // middle of the door's bottom edge. Null (one log line) when enter does not start with a
    // digit.
    static DoorObject* create(const std::string& enter, const eng::Vec2& position);
    bool init(const std::string& enter, const eng::Vec2& position);

    // The digit "enter" stands for, or -1 when it does not start with one.
    static int enterCount(const std::string& enter);

    void doorUpdate(const std::vector<levelobjects::PlayerRect>& alive);
    // Players that still have to enter.
    int getNeedPlayerEnterNum() const { return remaining_; }
    // Entries whose timer has not finished yet.
    int getNeedPlayerSecondEnterNum() const { return pending_; }
    // The lower part of the door, 25 pixels in from each side and 95 short of the top.
    eng::Rect getDoorRect() const;
    // The whole door as drawn.
    eng::Rect getImageRect() const;
    eng::LabelAtlas* getCountLabel() const { return label_; }

private:
    void showCount();

    int remaining_ = 0;
    int pending_ = 0;
    eng::Sprite* sprite_ = nullptr;
    eng::LabelAtlas* label_ = nullptr;
};

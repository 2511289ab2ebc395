// A control reverser: the first live players to touch it have left and right swapped (a
// second reverser swaps them back). It is used once, puffs into smoke and goes.
#pragma once

#include "engine/core/Node.h"

namespace eng {
class Sprite;
}

class MoveReversed : public eng::Node {
public:
    static MoveReversed* create(const eng::Vec2& position);
    bool init(const eng::Vec2& position);

    // 1 armed, 2 used (removed on the next update), 3 gone.
    void moveReversedUpdate();
    int getStatus() const { return status_; }
    // Centred on the reverser, the image's size.
    eng::Rect getReversedRect() const;

private:
    int status_ = 1;
    eng::Sprite* sprite_ = nullptr;
};

// Moving terrain: a platform on a horizontal rail that drifts towards one end of its 60-pixel
// track (30 pixels each side of where it starts), rests against the end and turns round every
// 100 updates. Players ride it like any other ground.
//
// The platform's centre starts 147 pixels below the object's point. A platform the world has
// put to sleep stays where it is until something touches it: the drive never wakes it.
//
// Each chapter draws the platform in the look of its own ground; every look is 120 x 40, so the
// box (the image's size) is the same everywhere.
#pragma once

#include <box2d/box2d.h>

#include <string>

#include "engine/core/Node.h"

namespace eng {
class Sprite;
}

class MoveObstacle : public eng::Node {
public:
    // moveSpeed is read but does not change the speed. Null (one log line) without a level
    // world.
    static MoveObstacle* create(const eng::Vec2& position, const std::string& moveSpeed);
    bool init(const eng::Vec2& position, const std::string& moveSpeed);

    static constexpr float kDropBelowPoint = 147.f;
    static constexpr int kPeriod = 100;
    static constexpr float kTrackHalfMetres = 0.9375f;  // 30 pixels

    void MoveObstacleUpdate();
    b2Body* getB2Body() const { return body_; }
    b2Body* getAnchorBody() const { return anchor_; }
    eng::Sprite* getSprite() const { return sprite_; }
    // Where the platform started (pixels, its centre).
    const eng::Vec2& getStartPosition() const { return position_; }

private:
    void obstacleMoveFunc();
    void checkSpriteWithBodyPos();

    eng::Sprite* sprite_ = nullptr;
    eng::Vec2 position_;
    eng::Size size_;
    float speed_ = 1.f;
    int period_ = kPeriod;
    int counter_ = 0;
    b2Body* anchor_ = nullptr;
    b2Body* body_ = nullptr;
};

// A locked door: a solid block of the level (a static box) with a key hole of its kind. A live
// player carrying the key of the same kind who touches it gives up the key and the door opens:
// it puffs into smoke on the next frame and its body goes.
//
// "horizontal" doors lie across a passage (a hatch), "vertical" ones stand in it (a wall);
// both images are turned 90 degrees for "horizontal".
#pragma once

#include <box2d/box2d.h>

#include <string>

#include "engine/core/Node.h"

namespace eng {
class Sprite;
}

class NeedKeysDoor : public eng::Node {
public:
    // position: the object's point; the door is centred 3 pixels left of it. Null (one log
    // line) for an unknown key kind or direction, or without a level world.
    static NeedKeysDoor* create(const eng::Vec2& position, const std::string& keyType,
                                const std::string& direction);
    bool init(const eng::Vec2& position, const std::string& keyType, const std::string& direction);

    static const char* keyHoleImage(const std::string& keyType);
    static bool isDirection(const std::string& direction) {
        return direction == "horizontal" || direction == "vertical";
    }

    // 1 closed, 2 opening (goes on this update), 3 gone.
    void keyDoorUpdate();
    int getStatus() const { return status_; }
    const std::string& getKeyType() const { return keyType_; }
    const std::string& getDirection() const { return direction_; }
    b2Body* getB2Body() const { return body_; }
    // The door-bottom image's unrotated box, 15 pixels lower.
    eng::Rect getKeyDoorRect() const;

private:
    void destroyKeyDoor();

    std::string keyType_;
    std::string direction_;
    eng::Vec2 position_;
    int status_ = 1;
    eng::Sprite* bottom_ = nullptr;
    eng::Sprite* hole_ = nullptr;
    b2Body* body_ = nullptr;
};

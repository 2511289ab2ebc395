// A switch: a plate on a short rail (30 pixels) that a player pushes onto a trigger. While the
// plate touches the trigger the switch is pressed and every linked block (same "linkType" and
// press type) is released.
//
// Object "moveableSwitch": "x", "y" the trigger point; "pushDirection" pushToLeft, pushToRight,
// pushToTop or pushToBottom (where the plate rests: left of, right of, above or below the
// trigger, the way it springs back); "pressType" once (stays pressed once it arrives), repeat
// or continue (springs back); "linkType".
//
// Drawn as a rail from the plate's rest to past the trigger, with a lamp at the trigger that
// lights while pressed, and the plate following its body.
#pragma once

#include <box2d/box2d.h>

#include <string>
#include <vector>

#include "engine/core/Node.h"

namespace eng {
class Sprite;
}

class MoveableObstacle;

class MoveableSwitch : public eng::Node {
public:
    // Links to the blocks of the level's block manager. Null (one log line) for an unknown push
    // direction or press type, or without a level world.
    static MoveableSwitch* create(const eng::Vec2& position, const std::string& pushDirection,
                                  const std::string& pressType, const std::string& linkType);
    bool init(const eng::Vec2& position, const std::string& pushDirection, const std::string& pressType,
              const std::string& linkType);

    static bool isPushDirection(const std::string& direction) {
        return direction == "pushToLeft" || direction == "pushToRight" || direction == "pushToTop" ||
               direction == "pushToBottom";
    }
    static bool isPressType(const std::string& type) {
        return type == "once" || type == "repeat" || type == "continue";
    }

    void moveableSwitchUpdate();
    void physicsContactBegain(b2Contact* contact);
    void physicsContactStay(b2Contact* contact);
    void physicsContactEnded(b2Contact* contact);

    bool isPressed() const { return pressed_; }
    const std::vector<MoveableObstacle*>& getLinkedBlocks() const { return linked_; }
    b2Body* getPlateBody() const { return plate_; }
    b2Body* getTriggerBody() const { return trigger_; }
    const std::string& getPushDirection() const { return pushDirection_; }
    const std::string& getPressType() const { return pressType_; }

private:
    void addContinuesForce();
    bool concernsThisSwitch(b2Contact* contact) const;
    void dealSwitchUse(bool pressed);
    void syncSprites();

    eng::Vec2 position_;
    std::string pushDirection_;
    std::string pressType_;
    std::string linkType_;
    b2Body* trigger_ = nullptr;
    b2Body* anchor_ = nullptr;
    b2Body* plate_ = nullptr;
    std::vector<MoveableObstacle*> linked_;
    bool pressed_ = false;
    eng::Sprite* rail_ = nullptr;
    eng::Sprite* lamp_ = nullptr;
    eng::Sprite* plateSprite_ = nullptr;
};

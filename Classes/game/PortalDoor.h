// A portal: a 60 x 60 cup of thin plates, open on the side its push direction names, with a
// solid trigger edge (role "portal") just inside the opening. A live player touching the
// trigger is sent to the partner portal (the first other portal with the same "value") and
// comes out of the partner's open side: "pushUp" 35 pixels above its centre with an upward
// kick, "pushDown" 40 below, "pushLeft" / "pushRight" 50 to the side.
//
// A player that comes out of a portal overlaps its trigger edge; that arrival does not send it
// back. The portal forgets the arrival once the player has left its 60 x 60 square.
//
// Drawn as a swirl in a frame of three plates, turned so that its opening faces the push
// direction: a player sees which side takes it and which side it comes out of. A mark on the
// back plate (a colour and a shape) tells the level's pairs apart.
#pragma once

#include <box2d/box2d.h>

#include <string>
#include <vector>

#include "engine/core/Node.h"

namespace eng {
class Sprite;
}

class GamePlayer;
class ObstacleManager;

class PortalDoor : public eng::Node {
public:
    // position: the portal's centre. Null (one log line) for an unknown push direction or
    // without a level world.
    static PortalDoor* create(const eng::Vec2& position, const std::string& pairKey,
                              const std::string& pushDirection);
    bool init(const eng::Vec2& position, const std::string& pairKey, const std::string& pushDirection);

    static bool isPushDirection(const std::string& direction) {
        return direction == "pushUp" || direction == "pushDown" || direction == "pushLeft" ||
               direction == "pushRight";
    }
    static constexpr float kSize = 60.f;
    // Pair marks: colours and shapes, assigned to a level's pairs in the order they appear.
    static constexpr int kPairMarks = 6;
    static constexpr const char* kFrameImage = "obstacle/portalFrame.png";
    // The picture of pair mark `index` (taken modulo kPairMarks).
    static std::string markImage(int index);
    // The frame's rotation (clockwise degrees) that turns its opening, drawn on the right, to
    // the side the push direction names.
    static float frameRotation(const std::string& pushDirection);
    // The back plate's middle, from the portal's centre (portalFrame.png draws it there): where
    // the pair mark sits.
    static constexpr float kMarkFromCentre = 30.75f;

    // From the level's begin-contact (through the obstacle manager).
    void checkPhysicsImpactBegain(b2Contact* contact);
    const std::string& getType() const { return pairKey_; }
    const std::string& getPushDirection() const { return pushDirection_; }
    const eng::Vec2& getPortalPosition() const { return position_; }
    PortalDoor* getSameTypePortalDoor() const;
    // Sends the player here on its next update.
    void pushPlayerUp(GamePlayer* player);
    b2Body* getB2Body() const { return body_; }
    // Shows mark `index` (taken modulo kPairMarks) on the frame; the obstacle manager gives
    // each pair its own. A new portal shows mark 0.
    void setPairMark(int index);
    int getPairMark() const { return pairMark_; }
    eng::Sprite* getFrameSprite() const { return frame_; }

    // Forgets arrivals of players that have left the portal or the level.
    void portalUpdate();

private:
    void teleportFrom(b2Fixture* trigger, b2Fixture* other);
    bool isArriving(const GamePlayer* player) const;

    eng::Vec2 position_;
    std::string pairKey_;
    std::string pushDirection_;
    eng::Sprite* sprite_ = nullptr;
    eng::Sprite* frame_ = nullptr;
    eng::Sprite* mark_ = nullptr;
    int pairMark_ = -1;
    b2Body* body_ = nullptr;
    std::vector<GamePlayer*> arriving_;  // players sent here that have not left yet
};

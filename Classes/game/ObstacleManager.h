// Builds the hazards, movers and portals of the level's "obstacle" group and updates them once
// per frame:
//   "sting"        spikes: "x", "y", "type" bottom / top / left / right (the side they stand on)
//   "moveTerra"    moving terrain: "x", "y" ("moveSpeed" is read and changes nothing)
//   "portal"       portal: "x", "y" its centre, "value" the pair key, "type" pushUp / pushDown /
//                  pushLeft / pushRight (its open side)
//   "reversedMove" control reverser: "x", "y"
// Every begin-contact of the level goes to the portals.
#pragma once

#include <box2d/box2d.h>

#include <vector>

#include "engine/core/Node.h"
#include "game/LevelObjects.h"

class MoveObstacle;
class MoveReversed;
class PortalDoor;
class StingObstacle;

class ObstacleManager : public eng::Node {
public:
    static ObstacleManager* create();
    bool init() override;

    // Spikes, then moving terrain, then reversers (by index); portals act on contacts.
    void obstacleUpdate();
    void checkPhysicsImpactBegain(b2Contact* contact);

    const std::vector<StingObstacle*>& getStingVec() const { return stings_; }
    const std::vector<MoveObstacle*>& getMoveObstacleVec() const { return movers_; }
    const std::vector<PortalDoor*>& getPortalDoorVec() const { return portals_; }
    const std::vector<MoveReversed*>& getReversedVec() const { return reversers_; }
    void removeReverser(MoveReversed* reverser);

private:
    void initObstacleInfo();

    std::vector<StingObstacle*> stings_;           // children, in file order
    std::vector<levelobjects::PlayerRect> alive_;  // this frame's, for the spikes
    std::vector<MoveObstacle*> movers_;
    std::vector<PortalDoor*> portals_;
    std::vector<MoveReversed*> reversers_;
};

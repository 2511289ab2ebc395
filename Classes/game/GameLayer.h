// The play layer: owns the level's Box2D world, builds the level through its managers in a
// fixed order, updates them once per frame and then steps the world, and is the world's
// contact listener, handing contacts to the managers.
//
// Managers, in building order, with their z-order in this layer:
//   map manager 3, pushable blocks 8, switches 6, stars and keys 4, doors 5, players 7,
//   hazards/movers/portals 8
// Frame order: players, map, switches, hazards, stars and keys, doors, blocks, world step.
// Contacts: begin to players, hazards (portals), switches; end and pre-solve to players and
// switches.
#pragma once

#include <box2d/box2d.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"

namespace eng {
class Animation;
class Event;
class Touch;
}  // namespace eng

class AwardManager;
class DoorManager;
class MapManager;
class MoveableObstacleManager;
class MoveableSwitchManager;
class ObstacleManager;
class PlayerManager;

// Z-orders of the managers inside the play layer.
enum GameLayerZOrder {
    kZMapManager = 3,
    kZAwardManager = 4,
    kZDoorManager = 5,
    kZMoveableSwitchManager = 6,
    kZPlayerManager = 7,
    kZMoveableObstacleManager = 8,
    kZObstacleManager = 8,
};

class GameLayer : public eng::Layer, public b2ContactListener {
public:
    // Null when the level cannot be built (its level file is missing or unreadable).
    static GameLayer* create();
    bool init() override;
    ~GameLayer() override;

    b2World* getB2PhysicWorld() const { return world_.get(); }
    PlayerManager* getPlayerManager() const { return playerManager_; }
    MapManager* getMapManager() const { return mapManager_; }
    MoveableObstacleManager* getMoveabaleObstacleMng() const { return blockManager_; }
    MoveableSwitchManager* getMoveableSwitchManager() const { return switchManager_; }
    AwardManager* getAwardManager() const { return awardManager_; }
    DoorManager* getDoorManager() const { return doorManager_; }
    ObstacleManager* getObstacleManager() const { return obstacleManager_; }

    // Once per frame from the scene: the managers' updates, then one world step of dt.
    void updateGameLayer(float dt);
    // The two halves of a frame, for the benchmark's split.
    void updateManagers(float dt);
    void stepWorld(float dt);

    // Stops (restarts) the actions and timers of this layer and every level object. The
    // scene's frame tick, and with it the managers' updates and the world step, goes on.
    void pauseGameLayer();
    void resumeGameLayer();

    void touchBegan(eng::Touch* touch, eng::Event* event, int id) {}
    void touchMoved(eng::Touch* touch, eng::Event* event, int id) {}
    void TouchEnded(eng::Touch* touch, eng::Event* event, int id) {}

    // The frames of an effect the level shows again and again (the smoke of a landing, of a
    // death), built at its first use in the level: "<first frame>" and its numbered followers,
    // 1/15 s each, `loops` times. Null when none of its pictures load (logged each time).
    eng::Animation* effectFrames(const std::string& firstFrame, int frameCount, int loops);

    // b2ContactListener; called by the world during the step.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override {}

private:
    std::unique_ptr<b2World> world_;
    std::unordered_map<std::string, eng::RefPtr<eng::Animation>> effectFrames_;
    MapManager* mapManager_ = nullptr;
    MoveableObstacleManager* blockManager_ = nullptr;
    MoveableSwitchManager* switchManager_ = nullptr;
    AwardManager* awardManager_ = nullptr;
    DoorManager* doorManager_ = nullptr;
    PlayerManager* playerManager_ = nullptr;
    ObstacleManager* obstacleManager_ = nullptr;
};

#include "game/GameLayer.h"

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/render/Animation.h"
#include "game/AwardManager.h"
#include "game/DoorManager.h"
#include "game/GamePhysics.h"
#include "game/MapManager.h"
#include "game/MoveableObstacleManager.h"
#include "game/MoveableSwitchManager.h"
#include "game/ObstacleManager.h"
#include "game/PlayerManager.h"
#include "menu/QX_NEW_HuoDong.h"

GameLayer* GameLayer::create() {
    return eng::createObject<GameLayer>();
}

// The world goes first: every body, fixture and joint of the level goes with it, so the level
// objects never destroy their bodies in their own destructors. The managers (children) are
// released after this body has run, so terrain type texts outlive the fixtures that point
// at them.
GameLayer::~GameLayer() {
    world_.reset();
    // The hub keeps pointing at a level's layers until the next level replaces them; a layer
    // that is gone must not be reached through it.
    if (Global::hasInstance() && Global::getInstance()->gameLayer == this)
        Global::getInstance()->gameLayer = nullptr;
}

bool GameLayer::init() {
    if (!Layer::init()) return false;
    Global::getInstance()->gameLayer = this;

    world_ = std::make_unique<b2World>(b2Vec2(0.f, gamephysics::kGravityY));
    world_->SetAllowSleeping(true);
    world_->SetContinuousPhysics(true);
    world_->SetContactListener(this);

    // Every manager reads its own objects from the map manager's level file while it is
    // created, so the terrain exists before any object and the players are placed before the
    // hazards.
    mapManager_ = MapManager::create(0);
    if (!mapManager_) return false;
    addChild(mapManager_, kZMapManager);
    // Blocks before the switches that link to them.
    blockManager_ = MoveableObstacleManager::create();
    if (!blockManager_) return false;
    addChild(blockManager_, kZMoveableObstacleManager);
    switchManager_ = MoveableSwitchManager::create();
    if (!switchManager_) return false;
    addChild(switchManager_, kZMoveableSwitchManager);
    awardManager_ = AwardManager::create();
    if (!awardManager_) return false;
    addChild(awardManager_, kZAwardManager);
    doorManager_ = DoorManager::create();
    if (!doorManager_) return false;
    addChild(doorManager_, kZDoorManager);
    playerManager_ = PlayerManager::create(1, eng::Vec2::ZERO);
    if (!playerManager_) return false;
    addChild(playerManager_, kZPlayerManager);
    obstacleManager_ = ObstacleManager::create();
    if (!obstacleManager_) return false;
    addChild(obstacleManager_, kZObstacleManager);
    // The online reward counts down while a level is played too; it is added last, above
    // everything of the level, and stands still with the level's pause.
    if (QX_NEW_HuoDong* countdown = QX_NEW_HuoDong::create()) addChild(countdown);
    return true;
}

void GameLayer::updateGameLayer(float dt) {
    updateManagers(dt);
    stepWorld(dt);
}

// The managers see the body positions of the previous step, and whatever they change
// (forces, velocities, teleports, destroyed bodies) takes effect in this frame's step.
void GameLayer::updateManagers(float dt) {
    playerManager_->playerManagerUpdate();
    mapManager_->MapUpdate(dt);
    switchManager_->MoveableSwitchManagerUpdate();
    obstacleManager_->obstacleUpdate();
    awardManager_->awardManagerUpdate();
    doorManager_->doorManagerUpdate();
    blockManager_->MoveableObstacleMngUpdate();
}

// A long frame (the app back from the background) is one step of that length.
void GameLayer::stepWorld(float dt) {
    world_->Step(dt, gamephysics::kVelocityIterations, gamephysics::kPositionIterations);
}

void GameLayer::pauseGameLayer() {
    Global::pauseOrResumeNode(this, true);
    pause();
}

void GameLayer::resumeGameLayer() {
    Global::pauseOrResumeNode(this, false);
    resume();
}

eng::Animation* GameLayer::effectFrames(const std::string& firstFrame, int frameCount, int loops) {
    const std::string key = firstFrame + '|' + std::to_string(frameCount) + '|' + std::to_string(loops);
    auto found = effectFrames_.find(key);
    if (found != effectFrames_.end()) return found->second.get();
    eng::Animate* animate = Global::frameAnimation(firstFrame, frameCount, loops, 1.f / 15.f);
    if (!animate) return nullptr;
    // An animation is only read by the actions that play it, so every effect shares it.
    return effectFrames_.emplace(key, animate->getAnimation()).first->second.get();
}

// Contacts only record what happened; bodies are never created or destroyed in here.
void GameLayer::BeginContact(b2Contact* contact) {
    playerManager_->checkImpactForPlayerBegain(contact);
    obstacleManager_->checkPhysicsImpactBegain(contact);
    switchManager_->physicsContactBegain(contact);
}

void GameLayer::EndContact(b2Contact* contact) {
    playerManager_->checkImpactForPlayerExit(contact);
    switchManager_->physicsContactEnded(contact);
}

void GameLayer::PreSolve(b2Contact* contact, const b2Manifold*) {
    playerManager_->checkImpactForPlayerStay(contact, nullptr);
    switchManager_->physicsContactStay(contact);
}

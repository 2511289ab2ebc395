// The level scene's root layer: builds the background layer, the play layer and (above them)
// the controls, and drives the frame: every frame the background, then the play layer (the
// managers' updates and one world step), then the control layer. Every touch goes to the three
// layers in that order, with its touch id.
#pragma once

#include <vector>

#include "engine/core/Scene.h"
#include "game/LevelOutcome.h"

namespace eng {
class Event;
class Touch;
}  // namespace eng

class GameBgLayer;
class GameLayer;
class GameUILayer;

class GameScene : public eng::Layer {
public:
    // Z-orders inside the scene.
    static constexpr int kZBackground = 1;
    static constexpr int kZPlayLayer = 2;
    static constexpr int kZControlLayer = 11;
    static constexpr int kZPhysicsDebug = 20;  // F3, above everything of the level

    // A new scene holding a level scene for the hub's passIndex; the caller runs it or replaces
    // the running scene with it. Null (with a log line) when the level cannot be built; the
    // hub's level pointers then still name the level that is running.
    static eng::Scene* scene();
    static GameScene* create();
    bool init() override;
    ~GameScene() override;

    // The frame tick.
    void update(float dt) override;

    void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event);

    void pauseGameScene();
    void resumeGameScene();
    // Sets the engine scheduler's time scale.
    void gameTimeScale(float scale);

    GameBgLayer* getGameBgLayer() const { return bgLayer_; }
    GameLayer* getGameLayer() const { return gameLayer_; }
    GameUILayer* getGameUILayer() const { return uiLayer_; }

    // The decision of this attempt, as the door manager reported it (Playing until then). The
    // first decision stands.
    const LevelOutcome& getLevelOutcome() const { return outcome_; }
    void recordLevelOutcome(LevelResult result, int stars, bool chanceLeft);
    // The level number this scene plays (the hub's passIndex when it was built).
    int getLevelNumber() const { return levelNumber_; }

private:
    GameBgLayer* bgLayer_ = nullptr;
    GameLayer* gameLayer_ = nullptr;
    GameUILayer* uiLayer_ = nullptr;
    LevelOutcome outcome_;
    int levelNumber_ = 0;
    bool built_ = false;
};

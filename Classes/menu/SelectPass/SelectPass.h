// The cave level select: the player character walks through a row of caves in a small physics
// world of its own. Walking into a cave mouth at the screen's edge goes to the previous or the
// next cave behind a short fade to black; standing in front of the cave door shows an "enter"
// button, which closes an iris and opens the cave's level list (SmallSelectPass).
//
// Registered with the hub as the running cave-select layer while it lives; the world is drawn
// by the physics debug drawing when F3 has switched it on.
#pragma once

#include <box2d/box2d.h>

#include <array>
#include <memory>
#include <string>

#include "engine/core/Scene.h"

namespace eng {
class LayerColor;
class Sprite;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

class ClippBlenkCustomShape;
class PlayerManager;

class SelectPass : public eng::Layer, public b2ContactListener {
public:
    static constexpr int kLastCaveIndex = 1;
    static constexpr int kLevelsPerCave = 19;  // a cave holds one chapter
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr float kIrisSeconds = 0.5f;
    static constexpr float kGroundHeight = 175.f;  // pixels
    static constexpr float kPixelsPerMetre = 32.f;

    static SelectPass* create(int caveIndex = 0);
    bool init(int caveIndex);
    ~SelectPass() override;

    // Once per frame from the scene: the player manager, the cave mouths and the door, then one
    // world step.
    void updateSelectPass(float dt);

    // The enter button's callback.
    void enterButtonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);

    b2World* getWorld() const { return world_.get(); }
    PlayerManager* getPlayerManager() const { return playerManager_; }
    int getCaveIndex() const { return caveIndex_; }
    bool isChangingCave() const { return changingCave_; }
    eng::Sprite* getBackground() const { return background_; }
    eng::Sprite* getCaveMouth(int side) const { return mouths_[size_t(side)]; }  // 0 left, 1 right
    eng::Sprite* getDoor() const { return door_; }
    eng::ui::Button* getEnterButton() const { return enterButton_; }
    ClippBlenkCustomShape* getHighlight() const { return highlight_; }
    // True from the enter button's release until the scene is replaced.
    bool isHighlightRunning() const { return entering_; }
    // The background file of a cave: the digit before the "." is the cave index.
    static std::string backgroundFile(int caveIndex);

    // b2ContactListener; called by the world during the step.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    SelectPass();

private:
    void createWorld();
    void checkCaveMouths();
    void changeCave(int direction);
    void checkDoor();
    void showMouthsForCave();

    std::unique_ptr<b2World> world_;
    PlayerManager* playerManager_ = nullptr;
    eng::Sprite* background_ = nullptr;
    std::array<eng::Sprite*, 2> mouths_{};
    eng::Sprite* door_ = nullptr;
    eng::ui::Button* enterButton_ = nullptr;
    ClippBlenkCustomShape* highlight_ = nullptr;
    eng::LayerColor* blackLayer_ = nullptr;
    int caveIndex_ = 0;
    bool changingCave_ = false;
    bool entering_ = false;
    bool leftForList_ = false;
};

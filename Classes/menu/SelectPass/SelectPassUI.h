// The controls of the cave level select: the in-level control layer in its cave mode, so the
// cave's player is walked with the same on-screen arrows and jump button (and the same keys)
// as in a level, and the back button and back key (Esc), which go back to the main menu.
#pragma once

#include "engine/core/Scene.h"
#include "engine/input/KeyCode.h"

namespace eng {
class Event;
class Touch;

namespace ui {
class Button;
}  // namespace ui
}  // namespace eng

class GameUILayer;

class SelectPassUI : public eng::Layer {
public:
    static SelectPassUI* create() { return eng::createObject<SelectPassUI>(); }
    bool init() override;

    // Every touch of the scene, with its touch id.
    void touchBegan(eng::Touch* touch, eng::Event* event, int id);
    void touchMoved(eng::Touch* touch, eng::Event* event, int id);
    void TouchEnded(eng::Touch* touch, eng::Event* event, int id);

    GameUILayer* getGameUILayer() const { return controls_; }
    eng::ui::Button* getBackButton() const { return back_; }

    SelectPassUI() = default;

private:
    void goBack();

    GameUILayer* controls_ = nullptr;
    eng::ui::Button* back_ = nullptr;
    bool leaving_ = false;
};

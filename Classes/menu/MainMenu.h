// The title screen: the background, the online-reward countdown, a blinking line asking for a
// tap, the exit button and, beside it, the cave button. A tap anywhere else closes an iris over
// the screen and opens the chapter wheel; the exit button and the back key (Esc) ask the host
// to end the game. Keys move a highlight between the blinking line and the two buttons, and
// Enter (a gamepad's Start or A) does what a tap on it does. Coming back from the chapter wheel (scene change
// mark 2) it opens with an iris and keeps the music that is already playing.
#pragma once

#include <functional>

#include "engine/core/Scene.h"
#include "engine/input/KeyCode.h"

namespace eng {
class Event;
class LayerColor;
class Ref;
class Touch;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

class ClippBlenkCustomShape;
class KeyFocus;

class MainMenu : public eng::Layer {
public:
    static constexpr float kIrisSeconds = 0.5f;
    static constexpr float kCoverSeconds = 0.01f;  // black cover shown before the scene goes

    static eng::Scene* scene();
    static MainMenu* create();
    bool init() override;
    void onEnterTransitionDidFinish() override;

    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchMoved(eng::Touch* touch, eng::Event* event) {}
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);
    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);

    eng::ui::Button* getExitButton() const { return exitButton_; }
    eng::ui::Button* getCaveButton() const { return caveButton_; }
    ClippBlenkCustomShape* getIris() const { return iris_; }
    KeyFocus* getKeyFocus() const { return focus_; }
    eng::LayerColor* getBlackCover() const { return blackCover_; }
    // True once a scene change has started; later taps and buttons are ignored.
    bool isLeaving() const { return leaving_; }

    MainMenu() = default;

private:
    void initData();
    // Closes the iris, shows the black cover and then replaces the scene with next().
    void leaveFor(std::function<eng::Scene*()> next);

    eng::ui::Button* exitButton_ = nullptr;
    eng::ui::Button* caveButton_ = nullptr;
    ClippBlenkCustomShape* iris_ = nullptr;
    KeyFocus* focus_ = nullptr;
    eng::LayerColor* blackCover_ = nullptr;
    bool leaving_ = false;
};

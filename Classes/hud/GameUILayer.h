// The topmost layer of a level: the on-screen controls (walk left, walk right, jump), the
// reset, pause and help buttons, one heart per restart chance left, and the three ways a level
// ends: the win capture that leads to the win screen, the fail screen, and a restart that
// spends a chance behind a closing iris (the new level opens behind an opening one). Mode 0 is
// the reduced layer of the cave select.
//
// Keyboard and gamepad keys press the on-screen controls themselves: a key is a finger of its
// own that goes down in the middle of its control and lifts there, so the control lights up and
// releases exactly as under a finger and there is one way in for input. ← / A walk left,
// → / D walk right, ↑ / W / Space jump (the gamepad's d-pad sends the arrows, its A Space); Esc
// (gamepad Back/East) is the pause button.
#pragma once

#include <vector>

#include "engine/core/Scene.h"
#include "engine/input/KeyCode.h"
#include "game/LevelOutcome.h"

namespace eng {
class Event;
class Ref;
class Sprite;
class Touch;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

class ClippBlenkCustomShape;

class GameUILayer : public eng::Layer, public LevelOutcomeListener {
public:
    static constexpr int kSelectPassMode = 0;
    static constexpr int kLevelMode = 1;
    enum Phase { kBegan = 0, kMoved = 1, kEnded = 2 };
    static constexpr int kMaxHeartsShown = 12;
    static constexpr const char* kPausePanelName = "gamePause";
    static constexpr const char* kConfirmPanelName = "confirmEnterPass";

    struct MYTOUCHATTRIBUTE {
        int touchId = 0;
        eng::Sprite* control = nullptr;  // the control the touch pressed when it began
    };

    static GameUILayer* create(int mode) { return eng::createObject<GameUILayer>(mode); }
    bool init(int mode);
    ~GameUILayer() override;

    void touchBegan(eng::Touch* touch, eng::Event* event, int touchId);
    void touchMoved(eng::Touch* touch, eng::Event* event, int touchId);
    void TouchEnded(eng::Touch* touch, eng::Event* event, int touchId);
    void dealTouchSprite(const eng::Vec2& location, int phase, int touchId);
    // What a key does: a press or release of the control it stands for, or the pause button.
    bool onKey(eng::KeyCode key, bool pressed);
    // The touch id a key presses its control with (fingers are 0 and up).
    static int keyTouchId(eng::KeyCode key) { return -1 - int(key); }

    void updateGameUI();
    void checkNumber() {}

    void gameOver() override;
    void gameFailed() override;
    void chanceReplaceAction() override;
    void pauseGameAndBG();
    void resumeGameAndBG();
    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);
    void dealPlayerControllerStatus(eng::Ref* sender, eng::ui::TouchEventType type);
    void dealNextChancePlayGame();

    int getMode() const { return mode_; }
    eng::Sprite* getLeftControl() const { return left_; }
    eng::Sprite* getRightControl() const { return right_; }
    eng::Sprite* getJumpControl() const { return jump_; }
    eng::ui::Button* getResetButton() const { return reset_; }
    eng::ui::Button* getPauseButton() const { return pause_; }
    eng::ui::Button* getTeachButton() const { return teach_; }
    const std::vector<eng::Sprite*>& getHearts() const { return hearts_; }
    int visibleHearts() const;
    const std::vector<MYTOUCHATTRIBUTE>& getTouchRecords() const { return records_; }
    ClippBlenkCustomShape* getIris() const { return iris_; }
    bool isRestarting() const { return restarting_; }

private:
    void initButtonAndOther();
    void initSelectPassUI();
    void initPlayerBlood();
    // One arrow or jump control at its idle opacity; null when its picture is missing.
    eng::Sprite* addControl(const char* image, eng::Vec2 at, float rotation);
    void initBlenkForRestartLevel();
    void scheduleForEnterBlenk();
    void checkBlenkActino();
    void screenShotFunc();
    void openPause();
    eng::Sprite* controlForKey(eng::KeyCode key) const;
    void pressControl(eng::Sprite* control, bool press);

    int mode_ = kLevelMode;
    eng::ui::Button* reset_ = nullptr;
    eng::ui::Button* pause_ = nullptr;
    eng::ui::Button* teach_ = nullptr;
    eng::Sprite* left_ = nullptr;
    eng::Sprite* right_ = nullptr;
    eng::Sprite* jump_ = nullptr;
    std::vector<eng::Sprite*> hearts_;
    std::vector<MYTOUCHATTRIBUTE> records_;
    ClippBlenkCustomShape* iris_ = nullptr;
    eng::Node* blur_ = nullptr;
    bool restarting_ = false;
    bool ended_ = false;  // won or failed: the buttons and keys of the level are done
};

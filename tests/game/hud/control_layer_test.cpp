// The level's control layer: which fingers and keys press and release which control, the
// hearts and the chance restarts behind the iris, reset with and without a chance, pause, the
// help card of the first levels, and a restart whose level can no longer be built.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

#include "Tools/ShaderProgramTest/ClippBlenkCustomShape.h"
#include "core/Global.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "game/GameBgLayer.h"
#include "game/GameLayer.h"
#include "game/GamePlayer.h"
#include "game/GameScene.h"
#include "game/MapManager.h"
#include "game/TeachLayer.h"
#include "hud/GameFailed.h"
#include "hud/GamePause.h"
#include "hud/GameUILayer.h"
#include "hud/LevelStart.h"
#include "menu/ConfirmEnterPass.h"
#include "menu/SelectPassRotate.h"
#include "tests/game/hud/HudTestSupport.h"

namespace {

using Phase = eng::Director::TouchPhase;

constexpr int kIdle = 155;
constexpr int kPressed = 255;

// Where the controls stand, and a point on none of them.
const eng::Vec2 kLeft(100.f, 100.f);
const eng::Vec2 kRight(300.f, 100.f);
const eng::Vec2 kJump(1160.f, 100.f);
const eng::Vec2 kNowhere(640.f, 450.f);

enum Control { kLeftControl, kRightControl, kJumpControl };

// One input of a case: a finger (id from 0) or a key going down or up.
struct Input {
    enum Kind { Finger, Key } kind;
    Phase phase;  // fingers
    int id;
    eng::Vec2 at;
    eng::KeyCode key;  // keys
    bool down;
};
Input finger(Phase phase, int id, eng::Vec2 at) {
    return {Input::Finger, phase, id, at, eng::KeyCode::NONE, false};
}
Input keyInput(eng::KeyCode key, bool down) {
    return {Input::Key, Phase::Began, 0, {}, key, down};
}

struct FingerCase {
    const char* name;
    std::vector<Input> inputs;    // one frame each
    std::array<bool, 3> everLit;  // controls that lit up at some point
    std::array<bool, 3> litAtEnd;
    int horizontal;  // the player's horizontal status at the end: 0 none, 1 left, 2 right
    bool jumpHeld;
    size_t recordsLeft;
};

const FingerCase kFingerCases[] = {
    {"slideFromLeftOntoRightReleasesBothAndNeverPressesRight",
     {finger(Phase::Began, 0, kLeft), finger(Phase::Moved, 0, kRight), finger(Phase::Ended, 0, kRight)},
     {true, false, false},
     {false, false, false},
     0,
     false,
     0},
    {"liftOverAnotherFingersControlReleasesItToo",
     {finger(Phase::Began, 0, kLeft), finger(Phase::Began, 1, kJump), finger(Phase::Ended, 1, kLeft)},
     {true, false, true},
     {false, false, false},
     0,
     false,
     1},
    {"liftOutsideEveryControlReleasesOnlyItsOwn",
     {finger(Phase::Began, 0, kLeft), finger(Phase::Began, 1, kJump), finger(Phase::Ended, 0, kNowhere)},
     {true, false, true},
     {false, false, true},
     0,
     true,
     1},
    {"touchOnNoControlIsRecordedAndIgnored",
     {finger(Phase::Began, 0, kNowhere), finger(Phase::Began, 1, kRight), finger(Phase::Ended, 0, kNowhere)},
     {false, true, false},
     {false, true, false},
     2,
     false,
     1},
    {"aKeyLightsItsControlAsAFingerDoes",
     {keyInput(eng::KeyCode::LEFT_ARROW, true), keyInput(eng::KeyCode::SPACE, true)},
     {true, false, true},
     {true, false, true},
     1,
     true,
     2},
    {"aKeyLetsGoOfItsControl",
     {keyInput(eng::KeyCode::D, true), keyInput(eng::KeyCode::D, false)},
     {false, true, false},
     {false, false, false},
     0,
     false,
     0},
    {"aFingerLiftedOnAHeldKeysControlReleasesIt",
     {keyInput(eng::KeyCode::RIGHT_ARROW, true), finger(Phase::Began, 0, kRight),
      finger(Phase::Ended, 0, kRight)},
     {false, true, false},
     {false, false, false},
     0,
     false,
     1},
    {"twoKeysOfOneControlReleaseItAsTwoFingers",
     {keyInput(eng::KeyCode::A, true), keyInput(eng::KeyCode::LEFT_ARROW, true),
      keyInput(eng::KeyCode::LEFT_ARROW, false)},
     {true, false, false},
     {false, false, false},
     0,
     false,
     1},
};

class ControlFingers : public hudtest::HudFixture, public ::testing::WithParamInterface<FingerCase> {};

TEST_P(ControlFingers, PressAndRelease) {
    const FingerCase& c = GetParam();
    ASSERT_NE(startFixture("flat_floor.tmx"), nullptr);
    step(30);  // the player stands on the floor
    GameUILayer* ui = Global::getInstance()->gameUILayer;
    ASSERT_NE(ui, nullptr);
    const std::array<eng::Sprite*, 3> controls = {ui->getLeftControl(), ui->getRightControl(),
                                                  ui->getJumpControl()};
    for (eng::Sprite* control : controls) {
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getOpacity(), kIdle);
    }
    std::array<bool, 3> everLit{};
    for (const Input& in : c.inputs) {
        if (in.kind == Input::Finger)
            touch(in.phase, in.at, in.id);
        else
            eng::Director::getInstance()->queueKey(in.key, in.down);
        step();
        for (size_t i = 0; i < 3; ++i) everLit[i] = everLit[i] || controls[i]->getOpacity() == kPressed;
    }
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(everLit[i], c.everLit[i]);
        EXPECT_EQ(controls[i]->getOpacity(), c.litAtEnd[i] ? kPressed : kIdle);
    }
    ASSERT_NE(player(), nullptr);
    EXPECT_EQ(player()->getPlayerHorizontalStatus(), c.horizontal);
    EXPECT_EQ(player()->isJumpHeld(), c.jumpHeld);
    EXPECT_EQ(ui->getTouchRecords().size(), c.recordsLeft);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlFingers, ::testing::ValuesIn(kFingerCases),
                         [](const auto& param) { return std::string(param.param.name); });

using ControlLayer = hudtest::HudFixture;

TEST_F(ControlLayer, WithTheOnlyPlayerGoneNothingLightsUp) {
    ASSERT_NE(startFixture("flat_floor.tmx"), nullptr);
    step(10);
    GameUILayer* ui = Global::getInstance()->gameUILayer;
    player()->setStatus(PLAYER_GONE);
    touch(Phase::Began, kRight, 0);
    eng::Director::getInstance()->queueKey(eng::KeyCode::LEFT_ARROW, true);
    step();
    EXPECT_EQ(ui->getRightControl()->getOpacity(), kIdle);
    EXPECT_EQ(ui->getLeftControl()->getOpacity(), kIdle);
    EXPECT_EQ(player()->getPlayerHorizontalStatus(), 0);
}

TEST_F(ControlLayer, ReversedControlsTurnThePlayerTheOtherWay) {
    ASSERT_NE(startFixture("flat_floor.tmx"), nullptr);
    step(10);
    player()->setPlayerReversedMoveForHorizontal();
    touch(Phase::Began, kLeft, 0);
    step();
    EXPECT_EQ(player()->getPlayerHorizontalStatus(), 1);
    EXPECT_FALSE(player()->isFacingLeft());
}

// The help card and its button belong to the first four levels only.
TEST_F(ControlLayer, HelpCardAndButtonOnlyInTheFirstFourLevels) {
    for (int level : {1, 4, 5}) {
        SCOPED_TRACE(level);
        ASSERT_NE(startLevel(level), nullptr);
        step();
        GameUILayer* ui = Global::getInstance()->gameUILayer;
        const bool teaching = level <= 4;
        EXPECT_EQ(ui->getTeachButton() != nullptr, teaching);
        EXPECT_EQ(menutest::countNodes<TeachLayer>(ui), teaching ? 1 : 0);
        if (!teaching) continue;
        // The card swallows the controls; its button closes it; the help button shows it again.
        step(30);
        TeachLayer* card = menutest::findNode<TeachLayer>(ui);
        touch(Phase::Began, kRight, 0);
        step();
        EXPECT_EQ(ui->getRightControl()->getOpacity(), kIdle);
        touch(Phase::Ended, kRight, 0);
        step();
        tap(menutest::worldOf(card->getConfirmButton()));
        EXPECT_EQ(menutest::countNodes<TeachLayer>(ui), 0);
        tap(menutest::worldOf(ui->getTeachButton()));
        EXPECT_EQ(menutest::countNodes<TeachLayer>(ui), 1);
        // Enter and Esc close it as its button does; Esc does not also pause the level.
        press(eng::KeyCode::ENTER);
        EXPECT_EQ(menutest::countNodes<TeachLayer>(ui), 0);
        tap(menutest::worldOf(ui->getTeachButton()));
        press(eng::KeyCode::ESCAPE);
        EXPECT_EQ(menutest::countNodes<TeachLayer>(ui), 0);
        EXPECT_EQ(menutest::countNodes<GamePause>(ui), 0);
        // The keys that steer pass the card: the level goes on under it.
        tap(menutest::worldOf(ui->getTeachButton()));
        key(eng::KeyCode::RIGHT_ARROW, true);
        EXPECT_EQ(ui->getRightControl()->getOpacity(), kPressed);
        key(eng::KeyCode::RIGHT_ARROW, false);
        EXPECT_EQ(menutest::countNodes<TeachLayer>(ui), 1);
    }
}

TEST_F(ControlLayer, ChanceRestartsBehindTheIrisThenTheFailScreen) {
    Global* hub = Global::getInstance();
    hub->initRestartChance();
    ASSERT_EQ(hub->getRestartChance(), 2);
    const int level = leveltest::installLevelFixture("pit_with_door.tmx");  // the player falls out
    ASSERT_NE(startLevel(level), nullptr);
    GameUILayer* ui = hub->gameUILayer;
    EXPECT_EQ(ui->visibleHearts(), 2);
    EXPECT_FALSE(ui->getIris()->isVisible());

    for (int hearts = 1; hearts >= 0; --hearts) {
        SCOPED_TRACE(hearts);
        // The player falls out: the iris closes over the old level, the hearts still as they were.
        ASSERT_TRUE(stepUntil([&] { return ui->isRestarting(); }));
        EXPECT_TRUE(ui->getIris()->isVisible());
        EXPECT_EQ(ui->visibleHearts(), hearts + 1);
        // Once it is shut, a new level opens behind an opening iris with one heart fewer.
        ASSERT_TRUE(stepUntil([&] { return hub->gameUILayer != ui && hub->gameUILayer; }, 60));
        ui = hub->gameUILayer;
        step();
        EXPECT_EQ(hub->getRestartChance(), hearts);
        EXPECT_TRUE(hub->isRestartBlink);
        EXPECT_EQ(ui->visibleHearts(), hearts);
        EXPECT_EQ(int(ui->getHearts().size()), hearts);
        EXPECT_TRUE(ui->getIris()->isVisible());
        ASSERT_TRUE(stepUntil([&] { return !ui->getIris()->isVisible(); }, 60));
    }
    // No life left: the fail screen, over the same level.
    ASSERT_TRUE(stepUntil([&] { return menutest::countNodes<GameFailed>(ui) == 1; }));
    EXPECT_EQ(hub->gameUILayer, ui);
    EXPECT_FALSE(ui->isRestarting());
    step(60);
    EXPECT_EQ(menutest::countNodes<GameFailed>(ui), 1);
    // Losing lives costs no stamina.
    EXPECT_EQ(hub->bodyPowerNum, 30);
    EXPECT_EQ(counter("bodyPowerNum"), "30");
}

TEST_F(ControlLayer, ResetSpendsAChanceNotStaminaAndWithoutOneAsksForTheConfirmation) {
    Global* hub = Global::getInstance();
    hub->restartChance = 1;
    setStamina(10);
    ASSERT_NE(startLevel(5), nullptr);
    step(30);
    GameUILayer* ui = hub->gameUILayer;
    tap(menutest::worldOf(ui->getResetButton()));
    EXPECT_TRUE(ui->isRestarting());
    // A second press while the iris closes changes nothing.
    tap(menutest::worldOf(ui->getResetButton()));
    ASSERT_TRUE(stepUntil([&] { return hub->gameUILayer != ui && hub->gameUILayer; }, 60));
    ui = hub->gameUILayer;
    EXPECT_EQ(hub->getRestartChance(), 0);
    EXPECT_EQ(hub->getPassIndex(), 5);
    EXPECT_EQ(hub->bodyPowerNum, 10);
    EXPECT_EQ(counter("bodyPowerNum"), "10");
    step(40);

    // No chance left: the confirmation panel, over the level, at most one (a second tap lands on
    // the panel, which closes on a touch outside its start button).
    tap(menutest::worldOf(ui->getResetButton()));
    ui->dealNextChancePlayGame();
    ASSERT_EQ(menutest::countNodes<ConfirmEnterPass>(ui), 1);
    ConfirmEnterPass* confirm = menutest::findNode<ConfirmEnterPass>(ui);
    EXPECT_EQ(confirm->getLevel(), 5);
    EXPECT_FALSE(ui->isRestarting());
    // Closed without a start: only the panel goes; the level runs on.
    step(30);
    tap(kNowhere);
    EXPECT_EQ(menutest::countNodes<ConfirmEnterPass>(ui), 0);
    EXPECT_EQ(hub->gameUILayer, ui);
    EXPECT_EQ(hub->bodyPowerNum, 10);

    // Through the panel the restart costs stamina and gives the stored lives again.
    tap(menutest::worldOf(ui->getResetButton()));
    step(30);
    confirm = menutest::findNode<ConfirmEnterPass>(ui);
    ASSERT_NE(confirm, nullptr);
    tap(menutest::worldOf(confirm->getStartButton()));
    step();
    EXPECT_NE(hub->gameUILayer, ui);
    EXPECT_EQ(hub->bodyPowerNum, 7);
    EXPECT_EQ(hub->getRestartChance(), hub->limitRestartCount);
    EXPECT_FALSE(hub->isRestartBlink);
}

// A finger goes down on reset, Esc opens the pause panel, the finger lifts under the panel: the
// panel covers the buttons, so nothing more happens (it restarted the level under the pause,
// or, with no life left, opened the confirmation beside it).
TEST_F(ControlLayer, AFingerOnResetDoesNothingOnceThePausePanelHasOpened) {
    for (int chances : {1, 0}) {
        SCOPED_TRACE(chances);
        Global* hub = Global::getInstance();
        hub->restartChance = chances;
        ASSERT_NE(startLevel(5), nullptr);
        step(30);
        GameUILayer* ui = hub->gameUILayer;
        const eng::Vec2 reset = menutest::worldOf(ui->getResetButton());
        touch(Phase::Began, reset);
        step();
        press(eng::KeyCode::ESCAPE);
        step();
        ASSERT_EQ(menutest::countNodes<GamePause>(ui), 1);
        touch(Phase::Ended, reset);
        step(40);
        EXPECT_FALSE(ui->isRestarting());
        EXPECT_EQ(hub->gameUILayer, ui);
        EXPECT_EQ(menutest::countNodes<ConfirmEnterPass>(ui), 0);
        EXPECT_EQ(menutest::countNodes<GamePause>(ui), 1);
        EXPECT_EQ(hub->getRestartChance(), chances);
    }
}

// The level goes on under the pause panel and under the confirmation that reset opens with no
// life left. When the last player is lost meanwhile, the fail screen takes the panel's place:
// one panel, not two (the pause resumes the level first, as the fail screen leaves it running).
TEST_F(ControlLayer, FailingUnderThePauseOrTheConfirmationLeavesTheFailScreenAlone) {
    for (bool pause : {true, false}) {
        SCOPED_TRACE(pause ? "pause" : "confirmation");
        Global* hub = Global::getInstance();
        hub->restartChance = 0;
        const int level = leveltest::installLevelFixture("pit_with_door.tmx");  // the player falls out
        ASSERT_NE(startLevel(level), nullptr);
        GameUILayer* ui = hub->gameUILayer;
        step();
        if (pause)
            press(eng::KeyCode::ESCAPE);
        else
            ui->dealNextChancePlayGame();
        step();
        ASSERT_EQ(menutest::countNodes<GamePause>(ui) + menutest::countNodes<ConfirmEnterPass>(ui), 1);
        ASSERT_TRUE(stepUntil([&] { return menutest::countNodes<GameFailed>(ui) == 1; }));
        step();
        EXPECT_EQ(menutest::countNodes<ConfirmEnterPass>(ui), 0);
        EXPECT_EQ(menutest::countNodes<GamePause>(ui), 0);
        EXPECT_EQ(menutest::countNodes<GameFailed>(ui), 1);
        EXPECT_FALSE(hub->gameLayer->isPaused());
    }
}

TEST_F(ControlLayer, PauseStopsTheLevelUntilResumedAndEscWorksBothWays) {
    ASSERT_NE(startLevel(5), nullptr);
    step(30);
    Global* hub = Global::getInstance();
    GameUILayer* ui = hub->gameUILayer;
    press(eng::KeyCode::ESCAPE);
    tap(menutest::worldOf(ui->getPauseButton()));  // a second opening: still one panel
    ASSERT_EQ(menutest::countNodes<GamePause>(ui), 1);
    EXPECT_TRUE(player()->isPaused());
    // The keys of the level do not reach the controls under the panel.
    key(eng::KeyCode::RIGHT_ARROW, true);
    EXPECT_EQ(ui->getRightControl()->getOpacity(), kIdle);
    key(eng::KeyCode::RIGHT_ARROW, false);
    step(30);
    press(eng::KeyCode::ESCAPE);
    EXPECT_EQ(menutest::countNodes<GamePause>(ui), 0);
    EXPECT_FALSE(player()->isPaused());
    press(eng::KeyCode::ESCAPE);
    step(30);
    press(eng::KeyCode::ENTER);
    EXPECT_EQ(menutest::countNodes<GamePause>(ui), 0);
    EXPECT_FALSE(player()->isPaused());

    // The resume button does the same; the menu button leaves for the wheel.
    tap(menutest::worldOf(ui->getPauseButton()));
    step(30);
    GamePause* pause = menutest::findNode<GamePause>(ui);
    ASSERT_NE(pause, nullptr);
    tap(menutest::worldOf(pause->getResumeButton()));
    EXPECT_EQ(menutest::countNodes<GamePause>(ui), 0);
    EXPECT_FALSE(player()->isPaused());
    tap(menutest::worldOf(ui->getPauseButton()));
    step(30);
    pause = menutest::findNode<GamePause>(ui);
    ASSERT_NE(pause, nullptr);
    tap(menutest::worldOf(pause->getMenuButton()));
    step();
    EXPECT_NE(menutest::findNode<SelectPassRotate>(running()), nullptr);
}

// The level file goes away while the level runs; the restart after a lost life cannot build
// it. The level that is running keeps its place in the hub (it is still drawn and updated),
// the player hears why, and the attempt ends on the fail screen.
TEST_F(ControlLayer, RestartThatCannotBeBuiltKeepsTheRunningLevelInTheHub) {
    Global* hub = Global::getInstance();
    hub->initRestartChance();
    const std::string fixture = eng::FileUtils::getInstance()->fullPathForFilename(
        MapManager::levelFileName(leveltest::installLevelFixture("pit_with_door.tmx")));
    const int level = 960;
    const std::string copy = std::filesystem::path(fixture).parent_path().string() + "/level960.tmx";
    std::filesystem::copy_file(fixture, copy, std::filesystem::copy_options::overwrite_existing);
    GameScene* scene = startLevel(level);
    ASSERT_NE(scene, nullptr);
    std::filesystem::remove(copy);
    GameUILayer* ui = hub->gameUILayer;
    GameLayer* layer = hub->gameLayer;
    GameBgLayer* bg = hub->gameBgLayer;

    ASSERT_TRUE(stepUntil([&] { return menutest::countNodes<GameFailed>(ui) == 1; }));
    EXPECT_EQ(hub->gameScene, scene);
    EXPECT_EQ(hub->gameLayer, layer);
    EXPECT_EQ(hub->gameBgLayer, bg);
    EXPECT_EQ(hub->gameUILayer, ui);
    EXPECT_EQ(hub->levelOutcomeListener, ui);
    EXPECT_FALSE(hub->isRestartBlink);
    ASSERT_EQ(host.toasts().size(), 1u);
    EXPECT_EQ(host.toasts()[0], LevelStart::kCannotBuildToast);
    EXPECT_EQ(running(), scene->getParent());
    step(30);  // the old level runs on under the fail screen
    EXPECT_EQ(hub->gameLayer->getPlayerManager(), layer->getPlayerManager());
    EXPECT_EQ(hub->bodyPowerNum, 30);
}

}  // namespace

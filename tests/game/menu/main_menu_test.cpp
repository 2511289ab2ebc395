/*
 * Checks how the title screen opens, which ways lead out of it, and that each way out is taken
 * only once. The scene mark in the shared hub is set before the menu is built and decides whether
 * music starts or an iris opens. Leaving runs through a closing iris, then a black cover, then the
 * scene swap, and the tests step frames to look at each stage. Taps and keys are sent through the
 * same fixture, so both kinds of input are held to the same results.
 */
#include "Tools/ShaderProgramTest/ClippBlenkCustomShape.h"
#include "core/Global.h"
#include "core/KeyFocus.h"
#include "engine/io/SettingsStore.h"
#include "engine/ui/Button.h"
#include "menu/MainMenu.h"
#include "menu/QX_NEW_HuoDong.h"
#include "menu/SelectPass/SelectPass.h"
#include "menu/SelectPassRotate.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

class MainMenuTest : public menutest::MenuFixture {
protected:
    // The mark has to be set before the scene is created: 0 stands for coming from the loading
    // screen, 2 for coming back from the wheel. The returned menu belongs to the running scene and
    // must not be used after a scene change.
    MainMenu* openMenu(int mark) {
        Global::getInstance()->sceneChangeMark = mark;
        eng::Scene* scene = MainMenu::scene();
        EXPECT_NE(scene, nullptr);
        if (!scene) return nullptr;
        run(scene);
        return menutest::findNode<MainMenu>(scene);
    }
    // Counts direct children only, which is enough to catch a second iris laid over the first.
    size_t irises(MainMenu* menu) const {
        size_t n = 0;
        for (eng::Node* child : menu->getChildren())
            n += dynamic_cast<ClippBlenkCustomShape*>(child) != nullptr;
        return n;
    }
    // Callers add this to the iris time, so together they wait longer than needed; it is an upper
    // bound, not the exact moment of the swap.
    static constexpr int kLeaveFrames = 30 + 1 + 2;  // iris, cover, the swap
};

TEST_F(MainMenuTest, FromTheLoadingScreenTheMusicStartsWithoutAnIris) {
    MainMenu* menu = openMenu(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(audio->music, "sound/music/menu.ogg");
    EXPECT_TRUE(audio->musicLoops);
    EXPECT_EQ(menu->getIris(), nullptr);
    EXPECT_EQ(irises(menu), 0u);
    EXPECT_FALSE(menu->getBlackCover()->isVisible());
    ASSERT_NE(menu->getExitButton(), nullptr);
    // The exit test below taps this very point, so moving the button means changing both places.
    EXPECT_EQ(menu->getExitButton()->getPosition(), eng::Vec2(50, 667));
    EXPECT_NE(menutest::findNode<QX_NEW_HuoDong>(menu), nullptr)
        << "the online-reward countdown runs here too";
}

// The online reward counts down on the title screen as on the wheel, and stores every second;
// coming back from the wheel behind an iris too.
TEST_F(MainMenuTest, TheOnlineRewardCountsDownHereAndIsStored) {
    eng::SettingsStore* settings = eng::SettingsStore::getInstance();
    for (int mark : {0, 2}) {
        SCOPED_TRACE(mark == 0 ? "from the loading screen" : "back from the wheel");
        // Stored before the menu is opened, so that it starts counting from one minute and no
        // seconds.
        settings->setIntegerForKey(QX_NEW_HuoDong::kClaimsKey, 1);
        settings->setIntegerForKey(QX_NEW_HuoDong::kMinutesKey, 1);
        settings->setIntegerForKey(QX_NEW_HuoDong::kSecondsKey, 0);
        ASSERT_NE(openMenu(mark), nullptr);
        // 121 frames hold two full seconds but not a third: 1:00 goes to 0:59, which borrows from
        // the minutes, and then to 0:58. Both the running values and the stored ones must show it.
        step(2 * 60 + 1);
        EXPECT_EQ(QX_NEW_HuoDong_TimeFen, 0);
        EXPECT_EQ(QX_NEW_HuoDong_TimeMiao, 58);
        EXPECT_EQ(settings->getIntegerForKey(QX_NEW_HuoDong::kMinutesKey), 0);
        EXPECT_EQ(settings->getIntegerForKey(QX_NEW_HuoDong::kSecondsKey), 58);
        // The countdown has not run out, and counting alone must leave the number of claims as it
        // was.
        EXPECT_EQ(settings->getIntegerForKey(QX_NEW_HuoDong::kClaimsKey), 1);
    }
}

TEST_F(MainMenuTest, BackFromTheWheelAnIrisOpensAndGoesAndTheMusicPlaysOn) {
    MainMenu* menu = openMenu(2);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(audio->music.empty()) << "the wheel's music is already playing";
    ASSERT_NE(menu->getIris(), nullptr);
    EXPECT_EQ(irises(menu), 1u);
    // One frame more than the iris lasts, after which it must have been removed from the menu and
    // not merely be fully open.
    step(frames(MainMenu::kIrisSeconds) + 1);
    EXPECT_EQ(menu->getIris(), nullptr);
    EXPECT_EQ(irises(menu), 0u);
}

TEST_F(MainMenuTest, ATapClosesTheIrisAndChangesTheSceneOnceEvenWhenTappedAgain) {
    MainMenu* menu = openMenu(0);
    ASSERT_NE(menu, nullptr);
    eng::Scene* menuScene = running();
    // A point away from the buttons, so the tap reaches the screen itself.
    tap({900, 300});
    EXPECT_TRUE(menu->isLeaving());
    // The mark changes at the tap, not when the scene is swapped.
    EXPECT_EQ(Global::getInstance()->sceneChangeMark, 1);
    EXPECT_EQ(irises(menu), 1u);
    step(10);
    // Lands elsewhere on the screen while the menu is already leaving, and must neither add an
    // iris nor start another change.
    tap({400, 500});  // during the closing iris
    EXPECT_EQ(irises(menu), 1u);
    // 13 frames of the iris have run (it starts in the frame the first tap ends); it closes
    // 0.5 s after that.
    step(frames(MainMenu::kIrisSeconds) - 13);
    EXPECT_EQ(running(), menuScene);
    // The closed iris is followed by the cover while the menu is still the running scene, so the
    // picture stays black until the swap.
    EXPECT_TRUE(menu->getBlackCover()->isVisible());

    // Three frames are the cover and the swap, the 1 + 2 in kLeaveFrames.
    step(3);
    ASSERT_NE(running(), menuScene);
    eng::Scene* next = running();
    EXPECT_NE(menutest::findNode<SelectPassRotate>(next), nullptr);
    // A change queued by the second tap would have shown up within these 60 frames.
    step(60);
    EXPECT_EQ(running(), next) << "one scene change";
    EXPECT_EQ(director()->getNextScene(), nullptr);
}

TEST_F(MainMenuTest, EnterIsTheTapThatOpensTheWheel) {
    MainMenu* menu = openMenu(0);
    ASSERT_NE(menu, nullptr);
    press(eng::KeyCode::ENTER);
    EXPECT_TRUE(menu->isLeaving());
    press(eng::KeyCode::ENTER);  // again, during the iris
    EXPECT_EQ(irises(menu), 1u);
    step(frames(MainMenu::kIrisSeconds) + kLeaveFrames);
    EXPECT_NE(menutest::findNode<SelectPassRotate>(running()), nullptr);
}

TEST_F(MainMenuTest, ExitButtonAndEscAskTheHostAndTheMenuStays) {
    MainMenu* menu = openMenu(0);
    ASSERT_NE(menu, nullptr);
    tap({50, 667});
    EXPECT_EQ(host.count(RecordingHost::Request::Kind::ExitGame), 1u);
    EXPECT_EQ(audio->count("sound/effect/buttonTouch.ogg"), 1u);
    EXPECT_FALSE(menu->isLeaving()) << "the button keeps the tap from the screen";

    // Esc sends the host the same request as the button, which raises the count from 1 to 2; the
    // arrow key after it must not add a third.
    press(eng::KeyCode::ESCAPE);
    EXPECT_EQ(host.count(RecordingHost::Request::Kind::ExitGame), 2u);
    press(eng::KeyCode::LEFT_ARROW);
    EXPECT_EQ(host.count(RecordingHost::Request::Kind::ExitGame), 2u);
    // Asking is not leaving: for two seconds without an answer the menu has to stay and the
    // director must not be ending.
    step(120);
    EXPECT_NE(menutest::findNode<MainMenu>(running()), nullptr) << "until the host answers";
    EXPECT_FALSE(director()->isEnding());

    // Only the host's confirmation ends the game, and the director is checked after one more
    // frame.
    RecordingHost::confirmExit();
    step();
    EXPECT_TRUE(director()->isEnding());
}

TEST_F(MainMenuTest, TheCaveButtonOpensTheCaveSelectBehindTheIris) {
    MainMenu* menu = openMenu(0);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->getCaveButton(), nullptr);
    // The tap point is taken from the button, so the test still holds when the button is moved.
    tap(menu->getCaveButton()->getPosition());
    EXPECT_TRUE(menu->isLeaving());
    EXPECT_EQ(audio->count("sound/effect/buttonTouch.ogg"), 1u);
    step(frames(MainMenu::kIrisSeconds) + kLeaveFrames);
    // This button leads to SelectPass, while a tap on the free screen leads to SelectPassRotate.
    EXPECT_NE(menutest::findNode<SelectPass>(running()), nullptr);
}

}  // namespace

namespace {

// Keys alone reach every button: the highlight starts on the blinking line, ↑ leads to the cave
// button (the nearer of the two) and ← to the exit button; Space (a gamepad's A) presses them
// as a tap does.
TEST_F(MainMenuTest, KeysReachTheCaveAndTheExitButton) {
    MainMenu* menu = openMenu(0);
    ASSERT_NE(menu, nullptr);
    KeyFocus* focus = menu->getKeyFocus();
    ASSERT_NE(focus, nullptr);
    press(eng::KeyCode::PAD_UP);  // the first key shows where it stands
    EXPECT_TRUE(focus->isHighlightShown());
    // The first key only makes the highlight visible on row 1, where it already stood; the second
    // press is the one that moves it.
    EXPECT_EQ(focus->getRow(), 1);
    press(eng::KeyCode::PAD_UP);
    ASSERT_NE(focus->focused(), nullptr);
    EXPECT_EQ(focus->focused()->target, menu->getCaveButton());
    press(eng::KeyCode::LEFT_ARROW);
    EXPECT_EQ(focus->focused()->target, menu->getExitButton());
    press(eng::KeyCode::SPACE);
    EXPECT_EQ(host.count(RecordingHost::Request::Kind::ExitGame), 1u);
    EXPECT_EQ(audio->count("sound/effect/buttonTouch.ogg"), 1u);
    // Asking to exit does not start the iris, so the keys below still work on the same menu.
    EXPECT_FALSE(menu->isLeaving());

    // Goes back from the exit button to the cave button, which Enter then presses. The sound count
    // of 2 is one for each button.
    press(eng::KeyCode::RIGHT_ARROW);
    press(eng::KeyCode::ENTER);
    EXPECT_TRUE(menu->isLeaving());
    EXPECT_EQ(audio->count("sound/effect/buttonTouch.ogg"), 2u);
    step(frames(MainMenu::kIrisSeconds) + kLeaveFrames);
    EXPECT_NE(menutest::findNode<SelectPass>(running()), nullptr);
}

TEST_F(MainMenuTest, DownFromTheButtonsComesBackToTheLineThatOpensTheWheel) {
    MainMenu* menu = openMenu(0);
    ASSERT_NE(menu, nullptr);
    // The first press shows the highlight and the second moves it up to the buttons, so a single
    // press down returns it to the line.
    press(eng::KeyCode::UP_ARROW);
    press(eng::KeyCode::UP_ARROW);
    press(eng::KeyCode::DOWN_ARROW);
    press(eng::KeyCode::SPACE);
    EXPECT_TRUE(menu->isLeaving());
    // No exit request and the wheel as the next scene together prove that Space pressed the line
    // and neither of the two buttons.
    EXPECT_EQ(host.count(RecordingHost::Request::Kind::ExitGame), 0u);
    step(frames(MainMenu::kIrisSeconds) + kLeaveFrames);
    EXPECT_NE(menutest::findNode<SelectPassRotate>(running()), nullptr);
}

}  // namespace

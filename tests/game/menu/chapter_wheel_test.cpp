// The chapter wheel: its rotation limits and fling arithmetic, the chapter unlocks, the level
// buttons, panels over the frozen screenshot, and the desktop keys.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/Global.h"
#include "core/KeyFocus.h"
#include "economy/TopUI.h"
#include "engine/input/Touch.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/DrawNode.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "menu/ChapterButtonNode.h"
#include "menu/ConfirmEnterPass.h"
#include "menu/PlayerSelect.h"
#include "menu/PromptNotEnoughStar.h"
#include "menu/QX_NEW_HuoDong.h"
#include "menu/SelectPassRotate.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

class ChapterWheel : public menutest::MenuFixture {
protected:
    void drag(float fromX, float toX, int frames) {
        touch(eng::Director::TouchPhase::Began, {fromX, 400.f});
        step();
        for (int i = 1; i <= frames; ++i) {
            touch(eng::Director::TouchPhase::Moved,
                  {fromX + (toX - fromX) * float(i) / float(frames), 400.f});
            step();
        }
        touch(eng::Director::TouchPhase::Ended, {toX, 400.f});
        step();
    }
};

TEST(ChapterWheelArithmetic, MinimumRotationPerUnlockedChapters) {
    const float expected[] = {-48.8f, -131.f, -213.2f, -295.4f};
    for (int u = 1; u <= 4; ++u) EXPECT_NEAR(SelectPassRotate::minRotationFor(u), expected[u - 1], 1e-3) << u;
}

TEST(ChapterWheelArithmetic, FlingSpeed) {
    struct Case {
        float dx, duration, speed;
    };
    const Case cases[] = {
        {600.f, 0.1f, 60.f},    // 80 computed, held at 60
        {-600.f, 0.1f, -60.f},  // the sign is kept
        {150.f, 0.1f, 20.f},
        {2.5f, 0.1f, 0.f},  // too short a flick
        {2.6f, 0.1f, 2.6f / 0.1f / 75.f},
        {600.f, 0.35f, 0.f},  // held too long
        {600.f, 0.34f, 600.f / 0.34f / 75.f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SelectPassRotate::flingSpeedFor(c.dx, c.duration), c.speed, 1e-3)
            << c.dx << " " << c.duration;
    EXPECT_NEAR(SelectPassRotate::flingDecelerationFor(0.1f), 1.2f, 1e-5);
}

TEST(ChapterWheelArithmetic, StartOffset) {
    EXPECT_EQ(SelectPassRotate::startOffset(0), 0);
    EXPECT_EQ(SelectPassRotate::startOffset(4), 0);
    EXPECT_EQ(SelectPassRotate::startOffset(5), 1);
    EXPECT_EQ(SelectPassRotate::startOffset(76), 72);
}

TEST_F(ChapterWheel, FreshInstallTurnsOnlyWithinTheFirstChapter) {
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    EXPECT_FLOAT_EQ(wheel->getRotation(), 0.f);
    EXPECT_NEAR(wheel->getMinRotation(), -48.8f, 1e-4);
    EXPECT_EQ(wheel->getClouds().size(), 3u);
    drag(640.f, 1200.f, 20);  // rightwards: past the maximum
    EXPECT_FLOAT_EQ(wheel->getRotation(), 0.f);
    for (int i = 0; i < 8; ++i) {
        drag(1270.f, 10.f, 20);  // quick drags leftwards, far past the minimum
        EXPECT_GE(wheel->getRotation(), wheel->getMinRotation());
    }
    EXPECT_NEAR(wheel->getRotation(), -48.8f, 1e-4);
    // The fling's last tick may go past zero speed and nudge it back by a hair.
    step(200);
    EXPECT_NEAR(wheel->getRotation(), -48.8f, 0.05f);
}

TEST_F(ChapterWheel, DragTurnsBySixtyFourthOfTheFingerAndSecondFingerIsIgnored) {
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    touch(eng::Director::TouchPhase::Began, {900.f, 400.f}, 0);
    step();
    touch(eng::Director::TouchPhase::Began, {300.f, 400.f}, 1);
    step();
    touch(eng::Director::TouchPhase::Moved, {900.f - 64.f * 10.f, 400.f}, 0);
    step();
    touch(eng::Director::TouchPhase::Moved, {1250.f, 400.f}, 1);  // the second finger turns nothing
    step();
    EXPECT_NEAR(wheel->getRotation(), -10.f, 1e-4);
    step(40);  // held longer than a flick
    touch(eng::Director::TouchPhase::Ended, {900.f - 640.f, 400.f}, 0);
    touch(eng::Director::TouchPhase::Ended, {1250.f, 400.f}, 1);
    step();
    EXPECT_FALSE(wheel->isFlinging());
    EXPECT_FALSE(wheel->isBusy());
}

TEST_F(ChapterWheel, FlingCoastsAndStops) {
    Global* hub = Global::getInstance();
    hub->unlockChapter = 4;  // room to coast
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    wheel->startFling(-60.f, 1.2f);
    int frames = 0;
    while (wheel->isFlinging() && frames < 200) {
        step();
        ++frames;
    }
    // 60 → 1.2 per tick → at most 1.5 after 49 steps, and one tick more notices it: 50 ticks of
    // 0.01 s, the 30 frames of half a second.
    EXPECT_EQ(frames, 30);
    float turned = 0.f;
    for (int i = 1; i <= 49; ++i) turned += (60.f - 1.2f * float(i)) / 64.f;
    EXPECT_NEAR(wheel->getRotation(), -turned, 1e-2);
    EXPECT_EQ(wheel->getFlingSpeed(), 0.f);
}

TEST_F(ChapterWheel, QuickFlickCoastsButAShortOrLongOneDoesNot) {
    Global::getInstance()->unlockChapter = 4;
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    drag(1000.f, 998.f, 2);  // 2 px
    EXPECT_FALSE(wheel->isFlinging());
    drag(1000.f, 600.f, 4);
    EXPECT_TRUE(wheel->isFlinging());
    EXPECT_LT(wheel->getFlingSpeed(), 0.f);
}

// The touch's duration is the time the finger was down, whatever the frame rate: held 0.3 s and
// then flicked, the wheel coasts at the speed of 400 px over that time; held 0.4 s, it does not.
TEST_F(ChapterWheel, AFlickAfterAHoldCoastsOnlyIfTheFingerWasDownLessThanAThirdOfASecond) {
    Global::getInstance()->unlockChapter = 4;
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    for (int held : {18, 24}) {  // frames down before the flick, which takes 2 more
        SCOPED_TRACE(held);
        wheel->stopFling();
        touch(eng::Director::TouchPhase::Began, {1000.f, 400.f});
        step(held);
        touch(eng::Director::TouchPhase::Moved, {800.f, 400.f});
        step();
        touch(eng::Director::TouchPhase::Ended, {600.f, 400.f});
        step();
        const float down = float(held + 1) / 60.f;
        EXPECT_NEAR(wheel->getTouchDuration(), down, 0.01f);
        if (down < SelectPassRotate::kFlickTime) {
            ASSERT_TRUE(wheel->isFlinging());
            // One tick has run in the frame of the lift.
            EXPECT_NEAR(wheel->getFlingSpeed(),
                        -400.f / down / 75.f + SelectPassRotate::flingDecelerationFor(down), 0.2f);
        } else {
            EXPECT_FALSE(wheel->isFlinging());
        }
    }
}

TEST_F(ChapterWheel, LastLevelWithFourChaptersStartsHeldAtTheMinimum) {
    Global* hub = Global::getInstance();
    hub->unlockChapter = 4;
    hub->setPassIndex(76);
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    EXPECT_NEAR(wheel->getRotation(), -295.4f, 1e-3);
    EXPECT_EQ(wheel->getChapterIndex(), 3);
}

TEST_F(ChapterWheel, LevelButtonsShowLocksAndStars) {
    Global* hub = Global::getInstance();
    hub->passDataCache[0] = {"unlock", "3"};
    hub->passDataCache[1] = {"unlock", "1"};
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    const auto& buttons = wheel->getLevelButtons(0);
    ASSERT_EQ(buttons.size(), 19u);
    EXPECT_NE(buttons[0]->getButton(), nullptr);
    EXPECT_EQ(buttons[0]->shownStars(), 3);
    EXPECT_EQ(buttons[0]->getNumberLabel()->getString(), "1");
    EXPECT_EQ(buttons[1]->shownStars(), 1);
    EXPECT_EQ(buttons[2]->getButton(), nullptr);
    EXPECT_EQ(buttons[2]->getNumberLabel(), nullptr);
    // Level 1 at −13.5° on the rim of radius 2345.
    EXPECT_NEAR(buttons[0]->getRotation(), -13.5f, 1e-4);
    EXPECT_NEAR(buttons[0]->getPositionX(), 2345.f * std::sin(-13.5f * 0.017453292f), 1e-2);
    // A locked level does not react.
    tap(menutest::worldOf(buttons[2]));
    step(5);
    EXPECT_EQ(wheel->getPendingPanel(), -1);
}

struct UnlockCase {
    const char* name;
    int unlocked;
    int stars;
    bool succeeds;
};

class ChapterUnlock : public ChapterWheel, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(ChapterUnlock, SpendsStarsOnTheNextChapter) {
    const UnlockCase& c = GetParam();
    Global* hub = Global::getInstance();
    hub->unlockChapter = c.unlocked;
    hub->myStarNum = c.stars;
    setCounter("unlockChapter", c.unlocked);
    setCounter("myStarNum", c.stars);
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    const int sign = c.unlocked - 1;
    const int cost = 30 + 10 * sign;
    wheel->buttonCallBack(wheel->getUnlockButton(sign), eng::ui::TouchEventType::ENDED);
    step();
    if (c.succeeds) {
        EXPECT_EQ(hub->myStarNum, c.stars - cost);
        EXPECT_EQ(hub->unlockChapter, c.unlocked + 1);
        EXPECT_EQ(counter("myStarNum"), std::to_string(c.stars - cost));
        EXPECT_EQ(counter("unlockChapter"), std::to_string(c.unlocked + 1));
        EXPECT_NEAR(wheel->getMinRotation(), SelectPassRotate::minRotationFor(c.unlocked + 1), 1e-4);
        EXPECT_FALSE(wheel->getUnlockButton(sign)->isEnabled());
        EXPECT_EQ(wheel->getStarLabel()->getString(), std::to_string(c.stars - cost));
        EXPECT_EQ(audio->count("sound/effect/unlockChapter.ogg"), 1u);
        EXPECT_EQ(menutest::countNodes<PromptNotEnoughStar>(wheel), 0);
    } else {
        EXPECT_EQ(hub->myStarNum, c.stars);
        EXPECT_EQ(hub->unlockChapter, c.unlocked);
        EXPECT_EQ(counter("myStarNum"), std::to_string(c.stars));
        EXPECT_EQ(counter("unlockChapter"), std::to_string(c.unlocked));
        EXPECT_EQ(menutest::countNodes<PromptNotEnoughStar>(wheel), 1);
        step(int(PromptNotEnoughStar::kLifetime * 60.f) + 5);
        EXPECT_EQ(menutest::countNodes<PromptNotEnoughStar>(wheel), 0);
    }
}

const UnlockCase kUnlockCases[] = {
    {"exactCostChapter2", 1, 30, true},     {"oneStarShortChapter2", 1, 29, false},
    {"exactCostChapter3", 2, 40, true},     {"moreThanEnoughChapter4", 3, 75, true},
    {"oneStarShortChapter4", 3, 49, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChapterUnlock, ::testing::ValuesIn(kUnlockCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The stars spent and the chapter they open are stored together: when the save file refuses the
// chapter, the stars are not taken either, and the chapter stays shut on screen as in the file.
TEST_F(ChapterWheel, AnUnlockTheSaveFileRefusesTakesNoStars) {
    Global* hub = Global::getInstance();
    hub->unlockChapter = 1;
    hub->myStarNum = 45;
    setCounter("unlockChapter", 1);
    setCounter("myStarNum", 45);
    hubtest::exec(savePath,
                  "create trigger refuse before update on keyAndValue when old.key = 'unlockChapter' "
                  "begin select raise(abort, 'refused'); end");
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    wheel->buttonCallBack(wheel->getUnlockButton(0), eng::ui::TouchEventType::ENDED);
    step();
    EXPECT_EQ(counter("myStarNum"), "45");
    EXPECT_EQ(counter("unlockChapter"), "1");
    EXPECT_EQ(hub->myStarNum, 45);
    EXPECT_EQ(hub->unlockChapter, 1);
    EXPECT_NEAR(wheel->getMinRotation(), SelectPassRotate::minRotationFor(1), 1e-4);
    EXPECT_TRUE(wheel->getUnlockButton(0)->isEnabled());
    EXPECT_EQ(wheel->getStarLabel()->getString(), "45");
    EXPECT_EQ(audio->count("sound/effect/unlockChapter.ogg"), 0u);

    // Once the file takes it again, the same sign opens the chapter.
    hubtest::exec(savePath, "drop trigger refuse");
    wheel->buttonCallBack(wheel->getUnlockButton(0), eng::ui::TouchEventType::ENDED);
    step();
    EXPECT_EQ(counter("myStarNum"), "15");
    EXPECT_EQ(counter("unlockChapter"), "2");
    EXPECT_EQ(hub->unlockChapter, 2);
    EXPECT_EQ(audio->count("sound/effect/unlockChapter.ogg"), 1u);
}

TEST_F(ChapterWheel, AnOlderSignNeverLowersTheChapterCount) {
    Global* hub = Global::getInstance();
    hub->unlockChapter = 3;
    hub->myStarNum = 100;
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    EXPECT_FALSE(wheel->getUnlockButton(0)->isEnabled());
    wheel->buttonCallBack(wheel->getUnlockButton(0), eng::ui::TouchEventType::ENDED);
    EXPECT_EQ(hub->unlockChapter, 3);
    EXPECT_EQ(hub->myStarNum, 100);
}

TEST_F(ChapterWheel, LevelButtonOpensTheConfirmationOverAFrozenScreenshot) {
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    const float bg0 = wheel->getBackground(0)->getOpacity();
    const float bg1 = wheel->getBackground(1)->getOpacity();
    ChapterButtonNode* level1 = wheel->getLevelButtons(0)[0];
    // Two fingers on the button in one frame: one panel.
    const eng::Vec2 at = menutest::worldOf(level1);
    touch(eng::Director::TouchPhase::Began, at, 0);
    step();
    touch(eng::Director::TouchPhase::Ended, at, 0);
    step();
    EXPECT_EQ(wheel->getPendingPanel(), SelectPassRotate::kConfirmPanel);
    EXPECT_FALSE(wheel->isVisible());
    EXPECT_NE(wheel->getScreenshot(), nullptr);
    wheel->screenShotFunc(SelectPassRotate::kConfirmPanel);  // a second request changes nothing
    step(3);
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    ASSERT_EQ(menutest::countNodes<ConfirmEnterPass>(scene), 1);
    auto* confirm = menutest::findNode<ConfirmEnterPass>(scene);
    EXPECT_EQ(confirm->getLevel(), 1);
    EXPECT_NE(confirm->getPreviewMap(), nullptr);
    EXPECT_TRUE(wheel->getTopUI()->isVisible());

    // Esc closes the panel and brings the wheel back as it was.
    step(30);
    press(eng::KeyCode::ESCAPE);
    EXPECT_EQ(menutest::countNodes<ConfirmEnterPass>(scene), 0);
    EXPECT_TRUE(wheel->isVisible());
    EXPECT_EQ(wheel->getScreenshot(), nullptr);
    EXPECT_EQ(wheel->getPendingPanel(), -1);
    EXPECT_EQ(wheel->getBackground(0)->getOpacity(), bg0);
    EXPECT_EQ(wheel->getBackground(1)->getOpacity(), bg1);
    EXPECT_TRUE(host.requests().empty() || host.toasts().empty());
}

// A panel over the wheel is a layer on top of the same screen: the online reward's countdown
// goes on counting under it, while the wheel itself stands still.
TEST_F(ChapterWheel, TheOnlineRewardCountsDownWhileAPanelIsOpen) {
    eng::SettingsStore::getInstance()->setIntegerForKey("LingQu_Type", 1);
    eng::SettingsStore::getInstance()->setIntegerForKey("QX_NEW_HuoDong_TimeFen", 1);
    eng::SettingsStore::getInstance()->setIntegerForKey("QX_NEW_HuoDong_TimeMiao", 0);
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    for (int panel : {SelectPassRotate::kConfirmPanel, SelectPassRotate::kPlayerSelectPanel,
                      SelectPassRotate::kLotteryPanel}) {
        SCOPED_TRACE(panel);
        wheel->screenShotFunc(panel);
        step(3);
        const float rotation = wheel->getRotation();
        const int before = QX_NEW_HuoDong_TimeFen * 60 + QX_NEW_HuoDong_TimeMiao;
        step(frames(5.f));
        const int after = QX_NEW_HuoDong_TimeFen * 60 + QX_NEW_HuoDong_TimeMiao;
        EXPECT_NEAR(before - after, 5, 1);
        EXPECT_EQ(eng::SettingsStore::getInstance()->getIntegerForKey("QX_NEW_HuoDong_TimeMiao"),
                  QX_NEW_HuoDong_TimeMiao);
        EXPECT_EQ(wheel->getRotation(), rotation);
        ASSERT_NE(wheel->getPanel(), nullptr);
        press(eng::KeyCode::ESCAPE);
        EXPECT_EQ(wheel->getPendingPanel(), -1) << "Esc closes the panel";
    }
}

TEST_F(ChapterWheel, ClosingRestoresTheOpacitiesOfACrossfade) {
    Global::getInstance()->unlockChapter = 2;
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    // Just before the end of chapter 0, moving on: the crossfade is under way.
    wheel->mySelectPassRotate(-0.95f * SelectPassRotate::kChapterAngle, true);
    drag(700.f, 690.f, 50);
    const int a0 = wheel->getBackground(0)->getOpacity();
    const int a1 = wheel->getBackground(1)->getOpacity();
    ASSERT_GT(a0, 0);
    ASSERT_GT(a1, 0);
    EXPECT_EQ(wheel->getBackgroundPath(1), "selectPassRes/chapter1/bg.jpg");
    wheel->screenShotFunc(SelectPassRotate::kConfirmPanel);
    step(3);
    wheel->destroyScreenShot();
    EXPECT_EQ(wheel->getBackground(0)->getOpacity(), a0);
    EXPECT_EQ(wheel->getBackground(1)->getOpacity(), a1);
}

TEST_F(ChapterWheel, TheMouseWheelTurnsIt) {
    Global::getInstance()->unlockChapter = 4;
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    const float before = wheel->getRotation();
    eng::Director::getInstance()->queueScroll(0.f, -1.f);  // one notch towards the player
    step();
    EXPECT_TRUE(wheel->isFlinging());
    step(60);
    EXPECT_FALSE(wheel->isFlinging());
    EXPECT_LT(wheel->getRotation(), before);
    eng::Director::getInstance()->queueScroll(0.f, 2.f);
    step(60);
    EXPECT_GT(wheel->getRotation(), before - 1.f);
}

// Once every online reward is claimed the button is scaled to nothing: a tap anywhere, its place
// or the screen's corner, opens no reward panel, and a drag from the corner turns the wheel.
TEST_F(ChapterWheel, TheOnlineRewardButtonTakesNoTouchOnceEveryRewardIsClaimed) {
    Global::getInstance()->unlockChapter = 4;
    auto* settings = eng::SettingsStore::getInstance();
    settings->setIntegerForKey("LingQu_Type", 3);
    settings->setIntegerForKey("QX_NEW_HuoDong_TimeFen", 0);
    settings->setIntegerForKey("QX_NEW_HuoDong_TimeMiao", 0);
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    step();
    ASSERT_EQ(wheel->getOnlineRewardButton()->getScale(), 0.f);
    const size_t children = wheel->getChildrenCount();
    for (eng::Vec2 at : {eng::Vec2{1203.f, 540.f}, eng::Vec2{20.f, 20.f}}) {
        tap(at);
        step(frames(0.5f));
        EXPECT_EQ(wheel->getChildrenCount(), children) << at.x << "," << at.y;
    }
    const float rotation = wheel->getRotation();
    touch(eng::Director::TouchPhase::Began, {20.f, 20.f});
    step(frames(0.8f));  // held too long to coast
    touch(eng::Director::TouchPhase::Moved, {-620.f, 20.f});
    step();
    touch(eng::Director::TouchPhase::Ended, {-620.f, 20.f});
    step();
    EXPECT_NEAR(wheel->getRotation(), rotation - 10.f, 1e-3);
}

// A panel over the wheel (the online reward, the stamina and the video-coin panels, which leave
// the wheel running under them) holds the mouse wheel back as it holds back every touch.
TEST_F(ChapterWheel, APanelOverItHoldsTheMouseWheelBack) {
    Global::getInstance()->unlockChapter = 4;
    QX_NEW_HuoDong_TimeFen = QX_NEW_HuoDong_TimeMiao = 0;
    eng::SettingsStore::getInstance()->setIntegerForKey("QX_NEW_HuoDong_TimeFen", 0);
    eng::SettingsStore::getInstance()->setIntegerForKey("QX_NEW_HuoDong_TimeMiao", 0);
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    step();
    TopUI* bar = wheel->getTopUI();
    const eng::ui::Button* openers[] = {wheel->getOnlineRewardButton(), bar->getStaminaButton(),
                                        bar->getCoinButton()};
    for (const eng::ui::Button* opener : openers) {
        SCOPED_TRACE(opener == openers[0] ? "online reward" : opener == openers[1] ? "stamina" : "coins");
        const size_t before = wheel->getChildrenCount() + bar->getChildrenCount();
        tap(menutest::worldOf(opener));
        step(frames(0.5f));
        ASSERT_EQ(wheel->getChildrenCount() + bar->getChildrenCount(), before + 1) << "the panel is open";
        const float rotation = wheel->getRotation();
        eng::Director::getInstance()->queueScroll(0.f, -1.f);
        step(30);
        EXPECT_FALSE(wheel->isFlinging());
        EXPECT_EQ(wheel->getRotation(), rotation);
        press(eng::KeyCode::ESCAPE);
        step(2);
        ASSERT_EQ(wheel->getChildrenCount() + bar->getChildrenCount(), before) << "Esc closes the panel";
    }
    // With the panels gone the mouse wheel turns the wheel again.
    const float rotation = wheel->getRotation();
    eng::Director::getInstance()->queueScroll(0.f, -1.f);
    step(30);
    EXPECT_LT(wheel->getRotation(), rotation);
}

TEST_F(ChapterWheel, BackKeyWithoutAMainMenuAsksToLeaveTheGame) {
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    press(eng::KeyCode::ESCAPE);
    EXPECT_EQ(host.count(RecordingHost::Request::Kind::ExitGame), 1u);
    // The same through the top bar's back button.
    tap(menutest::worldOf(wheel->getTopUI()->getBackButton()));
    EXPECT_EQ(host.count(RecordingHost::Request::Kind::ExitGame), 2u);
}

TEST_F(ChapterWheel, OnlyTheChapterAndItsNeighboursAreShownAndArticlesOutOfViewFold) {
    Global::getInstance()->unlockChapter = 4;
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    EXPECT_TRUE(wheel->getChapterNode(0)->isVisible());
    EXPECT_TRUE(wheel->getChapterNode(1)->isVisible());
    EXPECT_FALSE(wheel->getChapterNode(2)->isVisible());
    EXPECT_FALSE(wheel->getLevelButtons(3)[0]->isVisible());
    // At rotation 0 the scenery far round the rim is out of view.
    EXPECT_LT(wheel->countShownArticles(0), 15);
    EXPECT_EQ(wheel->countShownArticles(2), 0);
    wheel->mySelectPassRotate(-2.f * SelectPassRotate::kChapterAngle - 20.f, true);
    step(2);  // the chapter index of this frame decides what the next one shows
    EXPECT_EQ(wheel->getChapterIndex(), 2);
    EXPECT_FALSE(wheel->getChapterNode(0)->isVisible());
    EXPECT_TRUE(wheel->getChapterNode(3)->isVisible());
    EXPECT_GT(wheel->countShownArticles(2), 0);
}

TEST_F(ChapterWheel, DamagedChapterCountIsReadAsTheNearestValidOne) {
    for (int stored : {0, -3, 9}) {
        Global::getInstance()->unlockChapter = stored;
        SelectPassRotate* wheel = openWheel();
        ASSERT_NE(wheel, nullptr) << stored;
        EXPECT_NEAR(wheel->getMinRotation(), SelectPassRotate::minRotationFor(stored < 1 ? 1 : 4), 1e-4);
    }
}

}  // namespace

namespace {

TEST_F(ChapterWheel, HeadOfTheTopBarOpensTheCharacterSelectionAndItsCloseBringsTheWheelBack) {
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    tap(menutest::worldOf(wheel->getTopUI()->getHeadButton()));
    step(3);
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    auto* select = menutest::findNode<PlayerSelect>(scene);
    ASSERT_NE(select, nullptr);
    EXPECT_FALSE(wheel->isVisible());
    EXPECT_FALSE(wheel->getTopUI()->isVisible());  // not in the screenshot behind the panel
    select->closePlayerSelect();
    step(2);
    EXPECT_TRUE(wheel->isVisible());
    EXPECT_EQ(wheel->getPendingPanel(), -1);

    // Esc is the back button of the selection's own top bar: it closes the selection only.
    tap(menutest::worldOf(wheel->getTopUI()->getHeadButton()));
    step(3);
    ASSERT_NE(menutest::findNode<PlayerSelect>(scene), nullptr);
    press(eng::KeyCode::ESCAPE);
    step(2);
    EXPECT_EQ(menutest::findNode<PlayerSelect>(scene), nullptr);
    EXPECT_TRUE(wheel->isVisible());
    EXPECT_EQ(host.count(RecordingHost::Request::Kind::ExitGame), 0u);
}

}  // namespace

// Keys and a gamepad choose a level: the arrows move a highlight from open level to open level
// and the wheel turns to follow it; Enter (or Space, the gamepad's A) presses the highlighted
// button as a tap does.
class WheelKeys : public ChapterWheel {
protected:
    // Every level open, every chapter unlocked.
    SelectPassRotate* openEverything() {
        Global* hub = Global::getInstance();
        hub->unlockChapter = 4;
        for (auto& entry : hub->passDataCache) entry = {"unlock", "0"};
        return openWheel();
    }
    // A key down and up, then the frames the wheel needs to follow the highlight.
    void pressAndSettle(SelectPassRotate* wheel, eng::KeyCode code) {
        press(code);
        stepUntil([wheel] { return !wheel->isFollowingFocus(); });
    }
    bool stepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) step();
        return done();
    }
    // The level whose button the highlight frames, or −1.
    static int highlightedLevel(SelectPassRotate* wheel) {
        const KeyFocus::Item* item = wheel->getKeyFocus()->focused();
        for (int c = 0; c < SelectPassRotate::kChapterCount; ++c)
            for (ChapterButtonNode* level : wheel->getLevelButtons(c))
                if (item && level->getButton() == item->target) return level->getLevelIndex();
        return -1;
    }
    // Degrees from the top of the wheel to a node, clockwise.
    static float angleOnWheel(SelectPassRotate* wheel, const eng::Node* node) {
        const eng::Vec2 at = node->convertToWorldSpaceAR(eng::Vec2::ZERO) -
                             wheel->getWheel()->convertToWorldSpace(eng::Vec2::ZERO);
        return std::atan2(at.x, at.y) * 57.29578f;
    }
};

TEST_F(WheelKeys, ArrowsMoveAHighlightFromLevelToLevelAndTheWheelFollows) {
    SelectPassRotate* wheel = openEverything();
    ASSERT_NE(wheel, nullptr);
    KeyFocus* focus = wheel->getKeyFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(focus->isHighlightShown()) << "a mouse player sees no highlight";
    EXPECT_FALSE(focus->getFrame()->isVisible());

    // The first arrow shows the highlight on the level nearest the middle (level 4, 0.6° left
    // of the top) without moving it.
    pressAndSettle(wheel, eng::KeyCode::RIGHT_ARROW);
    ASSERT_TRUE(focus->isHighlightShown());
    EXPECT_TRUE(focus->getFrame()->isVisible());
    EXPECT_EQ(highlightedLevel(wheel), 3);
    EXPECT_EQ(wheel->getRotation(), 0.f);

    // Twenty steps on: level 24, in chapter 1, and the wheel has turned it into view.
    for (int i = 0; i < 20; ++i) pressAndSettle(wheel, eng::KeyCode::RIGHT_ARROW);
    EXPECT_EQ(highlightedLevel(wheel), 23);
    EXPECT_LT(wheel->getRotation(), -60.f);
    const eng::Node* shown = focus->focused()->target;
    EXPECT_LE(std::fabs(angleOnWheel(wheel, shown)), SelectPassRotate::kFollowWindow + 0.01f);
    EXPECT_TRUE(KeyFocus::isShown(shown));
    EXPECT_EQ(wheel->getChapterIndex(), 0) << "still reading chapter 0's angle";

    // Held, ← repeats: after 0.35 s one step about every 0.1 s.
    key(eng::KeyCode::LEFT_ARROW, true);
    step(59);
    key(eng::KeyCode::LEFT_ARROW, false);
    stepUntil([wheel] { return !wheel->isFollowingFocus(); });
    const int moved = 23 - highlightedLevel(wheel);
    EXPECT_GE(moved, 7);
    EXPECT_LE(moved, 9);
    EXPECT_LE(std::fabs(angleOnWheel(wheel, focus->focused()->target)),
              SelectPassRotate::kFollowWindow + 0.01f);

    // Enter presses the level's button, as a tap does: its sound, the level, the confirmation.
    const int level = highlightedLevel(wheel);
    const size_t sounds = audio->count("sound/effect/buttonTouch.ogg");
    press(eng::KeyCode::ENTER);
    EXPECT_EQ(audio->count("sound/effect/buttonTouch.ogg"), sounds + 1);
    EXPECT_EQ(Global::getInstance()->getPassIndex(), level + 1);
    EXPECT_EQ(wheel->getPendingPanel(), SelectPassRotate::kConfirmPanel);
    step(3);
    EXPECT_NE(menutest::findNode<ConfirmEnterPass>(running()), nullptr);
}

TEST_F(WheelKeys, TheHighlightStopsAtTheEndsAndTheWheelAtItsLimits) {
    SelectPassRotate* wheel = openEverything();
    ASSERT_NE(wheel, nullptr);
    pressAndSettle(wheel, eng::KeyCode::LEFT_ARROW);
    for (int i = 0; i < 5; ++i) pressAndSettle(wheel, eng::KeyCode::LEFT_ARROW);
    EXPECT_EQ(highlightedLevel(wheel), 0);
    EXPECT_EQ(wheel->getRotation(), wheel->getMaxRotation());
    for (int i = 0; i < 80; ++i) pressAndSettle(wheel, eng::KeyCode::RIGHT_ARROW);
    EXPECT_EQ(highlightedLevel(wheel), 75);
    EXPECT_EQ(wheel->getRotation(), wheel->getMinRotation());
}

// On a fresh save only level 1 is open: locked levels are stepped over, and the next stop is
// chapter 0's unlock sign, which Enter presses as a tap would (too few stars: the notice).
TEST_F(WheelKeys, LockedLevelsAreSteppedOverAndTheUnlockSignIsAStop) {
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    KeyFocus* focus = wheel->getKeyFocus();
    pressAndSettle(wheel, eng::KeyCode::RIGHT_ARROW);
    EXPECT_EQ(highlightedLevel(wheel), 0);
    pressAndSettle(wheel, eng::KeyCode::RIGHT_ARROW);
    ASSERT_NE(focus->focused(), nullptr);
    EXPECT_EQ(focus->focused()->target, wheel->getUnlockButton(0));
    EXPECT_LT(wheel->getRotation(), -30.f) << "turned to the end of chapter 0";
    EXPECT_LE(std::fabs(angleOnWheel(wheel, wheel->getUnlockButton(0))),
              SelectPassRotate::kFollowWindow + 0.01f);
    press(eng::KeyCode::SPACE);
    EXPECT_EQ(menutest::countNodes<PromptNotEnoughStar>(wheel), 1);
    EXPECT_EQ(Global::getInstance()->unlockChapter, 1);
    pressAndSettle(wheel, eng::KeyCode::RIGHT_ARROW);
    EXPECT_EQ(focus->focused()->target, wheel->getUnlockButton(0)) << "nothing lies beyond it";
}

// ↑ leads to the buttons above the wheel, to the one nearest in x; A (Space) presses them: the
// top bar's head opens the character selection, the lottery button the lottery.
TEST_F(WheelKeys, UpAndDownMoveBetweenTheLevelsAndTheButtonsAbove) {
    SelectPassRotate* wheel = openEverything();
    ASSERT_NE(wheel, nullptr);
    KeyFocus* focus = wheel->getKeyFocus();
    pressAndSettle(wheel, eng::KeyCode::RIGHT_ARROW);
    ASSERT_EQ(highlightedLevel(wheel), 3);
    pressAndSettle(wheel, eng::KeyCode::PAD_UP);
    EXPECT_EQ(focus->getRow(), SelectPassRotate::kButtonRow);
    EXPECT_EQ(focus->focused()->target, wheel->getTopUI()->getStaminaButton()) << "the nearest to level 4";
    pressAndSettle(wheel, eng::KeyCode::DOWN_ARROW);
    EXPECT_EQ(highlightedLevel(wheel), 3);

    pressAndSettle(wheel, eng::KeyCode::UP_ARROW);
    pressAndSettle(wheel, eng::KeyCode::LEFT_ARROW);
    EXPECT_EQ(focus->focused()->target, wheel->getTopUI()->getHeadButton());
    press(eng::KeyCode::SPACE);
    EXPECT_EQ(wheel->getPendingPanel(), SelectPassRotate::kPlayerSelectPanel);
    step(3);
    PlayerSelect* select = menutest::findNode<PlayerSelect>(running());
    ASSERT_NE(select, nullptr);
    select->closePlayerSelect();
    step();
    EXPECT_EQ(wheel->getPendingPanel(), -1);
    EXPECT_EQ(focus->focused()->target, wheel->getTopUI()->getHeadButton())
        << "kept while the panel was open";

    for (int i = 0; i < 3; ++i) pressAndSettle(wheel, eng::KeyCode::RIGHT_ARROW);
    EXPECT_EQ(focus->focused()->target, wheel->getLotteryButton());
    press(eng::KeyCode::ENTER);
    EXPECT_EQ(wheel->getPendingPanel(), SelectPassRotate::kLotteryPanel);
}

/*
 * Drives the two coin panels as a player would, by opening them in a scene and sending taps or
 * keys, then checks the hub's coins against the stored ones. OnlineGetCoin pays at once and
 * closes, with its progress kept in the settings and in the global LingQu_Type. MyBuyCoin_ShiPin
 * pays only when the host reports a finished video, so its tests run against a recording host
 * first and then against the desktop host's simulated video.
 */
#include <gtest/gtest.h>

#include "economy/MyBuyCoin_ShiPin.h"
#include "economy/OnlineGetCoin.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/Sprite.h"
#include "host/DesktopHost.h"
#include "menu/QX_NEW_HuoDong.h"
#include "tests/game/menu/PanelTestSupport.h"

namespace {

using Kind = RecordingHost::Request::Kind;
eng::SettingsStore& settings() {
    return *eng::SettingsStore::getInstance();
}

class OnlineGetCoinTest : public paneltest::PanelFixture {
protected:
    // Adds the panel to the scene and runs 30 frames before returning, so that a tap aimed at a
    // button's position finds it at rest.
    OnlineGetCoin* open() {
        auto* panel = OnlineGetCoin::create();
        EXPECT_NE(panel, nullptr);
        if (!panel) return nullptr;
        scene->addChild(panel, 999);
        step(30);  // the pop-up has settled
        return panel;
    }
    // Looks through the scene's direct children instead of asking the panel, because a closed
    // panel may already be destroyed and its pointer must not be followed.
    static bool isOpen(eng::Scene* s) {
        for (eng::Node* child : s->getChildren())
            if (dynamic_cast<OnlineGetCoin*>(child)) return true;
        return false;
    }
    // Claims through the panel's button; true when the panel closed.
    bool claim() {
        OnlineGetCoin* panel = open();
        if (!panel) return false;
        tap(panel->getActionButton());
        step();
        return !isOpen(scene);
    }
};

TEST_F(OnlineGetCoinTest, ThreeClaimsFollowTheClaimTable) {
    struct Row {
        int coinsAfter;
        int minutes;  // countdown after the claim
        int claimsAfter;
    };
    // The coins are running totals: the claims pay 1000, 1500 and 2500. The 7 in the last row is
    // never compared, since the third claim starts no new countdown.
    const Row table[] = {{1000, 4, 1}, {2500, 7, 2}, {5000, 7, 3}};
    testenv::LogCapture log;
    for (const Row& row : table) {
        SCOPED_TRACE(row.claimsAfter);
        QX_NEW_HuoDong_TimeFen = QX_NEW_HuoDong_TimeMiao = 0;  // the wheel opens it at 0:00
        // Puts the zero countdown in the settings as well, so that memory and store agree before
        // the panel opens.
        QX_NEW_HuoDong::storeCountdown();
        ASSERT_TRUE(claim());
        EXPECT_EQ(hub->coin, row.coinsAfter);
        EXPECT_EQ(storedCoins(), std::to_string(row.coinsAfter));
        EXPECT_EQ(LingQu_Type, row.claimsAfter);
        EXPECT_EQ(settings().getIntegerForKey("LingQu_Type"), row.claimsAfter);
        if (row.claimsAfter < 3) {
            EXPECT_EQ(QX_NEW_HuoDong_TimeFen, row.minutes);
            EXPECT_EQ(settings().getIntegerForKey("QX_NEW_HuoDong_TimeFen"), row.minutes);
            EXPECT_EQ(QX_NEW_HuoDong_TimeMiao, 0);
        }
    }
    EXPECT_EQ(log.count("LookMoveGetCion"), 3u);
    EXPECT_EQ(log.count("BuyCoinSuccer"), 3u);
    // The third claim leaves the countdown alone and stores today's date.
    EXPECT_EQ(QX_NEW_HuoDong_TimeFen, 0);
    EXPECT_EQ(settings().getIntegerForKey("gameTime_nian"), 2024);
    EXPECT_EQ(settings().getIntegerForKey("gameTime_yue"), 5);
    EXPECT_EQ(settings().getIntegerForKey("gameTime_ri"), 10);
}

TEST_F(OnlineGetCoinTest, ThePictureShowsTheNextClaim) {
    const char* pictures[] = {"menu/jinbi_1000.png", "menu/jinbi_1500.png", "menu/jinbi_2500.png",
                              "menu/jinbi_1000.png"};
    // Runs to 3 inclusive: after the third claim the picture goes back to that of the first.
    for (int claims = 0; claims <= 3; ++claims) {
        EXPECT_STREQ(OnlineGetCoin::claimFor(claims).picture, pictures[claims]);
        // The count is changed in the settings alone, so the panel must take it from there when it
        // opens.
        settings().setIntegerForKey("LingQu_Type", claims);
        OnlineGetCoin* panel = open();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->getRewardPicture(), nullptr);
        auto* expected = eng::Sprite::create(pictures[claims]);
        ASSERT_NE(expected, nullptr);
        // Compares textures rather than sprites, which relies on two sprites made from the same
        // path sharing one texture.
        EXPECT_EQ(panel->getRewardPicture()->getTexture(), expected->getTexture());
        // Clears the scene for the next round, so that panels do not pile up.
        panel->removeFromParent();
    }
}

TEST_F(OnlineGetCoinTest, WithEveryClaimMadeTheButtonPaysNothing) {
    settings().setIntegerForKey("LingQu_Type", 3);
    setCoins(700);
    OnlineGetCoin* panel = open();
    tap(panel->getActionButton());
    // A second tap makes sure that the first one did not quietly start the claims again.
    tap(panel->getActionButton());
    step();
    EXPECT_TRUE(isOpen(scene));
    EXPECT_EQ(hub->coin, 700);
    EXPECT_EQ(storedCoins(), "700");
    EXPECT_EQ(LingQu_Type, 3);
}

TEST_F(OnlineGetCoinTest, ClosingChangesNothing) {
    settings().setIntegerForKey("LingQu_Type", 1);
    testenv::LogCapture log;
    OnlineGetCoin* panel = open();
    tap(panel->getCloseButton());
    step();
    EXPECT_FALSE(isOpen(scene));
    EXPECT_TRUE(log.contains("CLOSE MENU"));
    EXPECT_EQ(hub->coin, 0);
    EXPECT_EQ(storedCoins(), "0");
    EXPECT_EQ(settings().getIntegerForKey("LingQu_Type"), 1);
}

TEST_F(OnlineGetCoinTest, TouchesOutsideThePanelAreSwallowed) {
    int below = 0;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    // The comma expression counts the touch and then returns true to accept it. A touch that gets
    // past the panel therefore shows up as a nonzero count.
    listener->onTouchBegan = [&](eng::Touch*, eng::Event*) { return ++below, true; };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
    open();
    tapAt({50.f, 50.f});
    EXPECT_EQ(below, 0);
}

TEST_F(OnlineGetCoinTest, AClaimThatCannotBeStoredIsNotMade) {
    // The coin counter is stored in this table, so paying must fail. The stored coins cannot be
    // read afterwards, which is why just the hub, the claim count and the open panel are checked.
    hubtest::exec(savePath, "drop table keyAndValue");
    OnlineGetCoin* panel = open();
    tap(panel->getActionButton());
    step();
    EXPECT_EQ(hub->coin, 0);
    EXPECT_EQ(LingQu_Type, 0);
    EXPECT_TRUE(isOpen(scene));
}

class VideoCoinsTest : public paneltest::PanelFixture {
protected:
    MyBuyCoin_ShiPin* open() {
        auto* panel = MyBuyCoin_ShiPin::create();
        EXPECT_NE(panel, nullptr);
        scene->addChild(panel, 999);
        step(30);
        return panel;
    }
};

TEST_F(VideoCoinsTest, TwoVideosAskTheHostTwiceAndPayTwice) {
    MyBuyCoin_ShiPin* panel = open();
    // Both requests go out before either is answered, so two payments of 1000 must follow, and the
    // second request must not replace the first.
    tap(panel->getActionButton());
    tap(panel->getActionButton());
    EXPECT_EQ(host.count(Kind::RewardedVideo), 2u);
    EXPECT_EQ(hub->coin, 0);  // nothing until the host reports
    RecordingHost::finishVideo();
    RecordingHost::finishVideo();
    step();
    EXPECT_EQ(hub->coin, 2000);
    EXPECT_EQ(storedCoins(), "2000");
    EXPECT_FALSE(panel->isClosing());  // the panel stays open
}

TEST_F(VideoCoinsTest, ClosingChangesNothing) {
    MyBuyCoin_ShiPin* panel = open();
    tap(panel->getCloseButton());
    step();
    EXPECT_EQ(host.count(Kind::RewardedVideo), 0u);
    // The scene was empty before the panel was added, so zero children means the panel has gone.
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(hub->coin, 0);
}

// The desktop host's simulated video, through the panel: watched to the end it pays 1000
// coins (stored before the top bar can show them); closed early it pays nothing.
class DesktopVideoCoinsTest : public VideoCoinsTest {
protected:
    void SetUp() override {
        VideoCoinsTest::SetUp();
        // Comes after the base SetUp, so that the desktop host is the bridge left in place. The
        // bridge gets the address of a member, which is valid only as long as this fixture object.
        MyJniClass::setHostBridge(&desktop);
    }
    DesktopHost desktop;
};

TEST_F(DesktopVideoCoinsTest, AWatchedVideoPaysAndAClosedOneDoesNot) {
    MyBuyCoin_ShiPin* panel = open();
    tap(panel->getActionButton());
    ASSERT_NE(DesktopHost::shown(DesktopHost::kVideoName), nullptr);
    // Counts 60 frames to a second and adds 5 to get past the end; a video of 10 seconds would
    // take 605 steps.
    step(static_cast<int>(DesktopHost::kVideoSeconds * 60) + 5);
    EXPECT_EQ(hub->coin, 1000);
    EXPECT_EQ(storedCoins(), "1000");

    tap(panel->getActionButton());
    ASSERT_NE(DesktopHost::shown(DesktopHost::kVideoName), nullptr);
    // Closes the video about one second in, then runs its full length again below, so that a
    // payment arriving late would also be noticed.
    step(60);
    tapAt({DesktopHost::kVideoCloseX, DesktopHost::kVideoCloseY});
    step(static_cast<int>(DesktopHost::kVideoSeconds * 60) + 5);
    EXPECT_EQ(DesktopHost::shown(DesktopHost::kVideoName), nullptr);
    EXPECT_EQ(hub->coin, 1000);
    EXPECT_EQ(storedCoins(), "1000");
}

}  // namespace

namespace {

// With keys alone: Enter claims (the highlight starts on the claim button); ↑ and Enter close.
TEST_F(OnlineGetCoinTest, KeysClaimAndClose) {
    settings().setIntegerForKey("LingQu_Type", 0);
    open();
    press(eng::KeyCode::ENTER);
    step();
    EXPECT_EQ(hub->coin, 1000);
    EXPECT_FALSE(isOpen(scene));
    // Opens a fresh panel, as the claim has closed the first one.
    open();
    press(eng::KeyCode::PAD_UP);  // the first key shows it on the claim button
    press(eng::KeyCode::PAD_UP);
    press(eng::KeyCode::SPACE);
    step();
    EXPECT_FALSE(isOpen(scene));
    // Still 1000: had the key landed on the claim button, the second claim would have raised it to
    // 2500.
    EXPECT_EQ(hub->coin, 1000);
}

}  // namespace

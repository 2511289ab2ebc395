/*
 * Checks that game calls made through MyJniClass reach the installed host, and that DesktopHost
 * answers them with overlay nodes, log lines and coins. A bridge test records the calls with no
 * scene running, while the fixture tests run a scene and advance the director frame by frame,
 * feeding it queued touches and keys. Results are read from the overlay, the hub and the save
 * file. A host has to be installed before a MyJniClass call can reach it, and it is uninstalled
 * before it is destroyed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/MyJniClass.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/render/Label.h"
#include "host/DesktopHost.h"
#include "host/RecordingHost.h"
#include "tests/game/core/HubTestSupport.h"

namespace {

using Kind = RecordingHost::Request::Kind;
// Every wait below is a frame count at this step, so step(60) is one second.
constexpr float kDt = 1.f / 60.f;

TEST(RecordingHostBridge, EveryCallReachesTheHostInOrder) {
    RecordingHost host;
    // The bridge gets the address of a local, so it must be set back to null before host goes out
    // of scope.
    MyJniClass::setHostBridge(&host);
    MyJniClass jni;
    jni.showToast("体力值已满~");
    jni.showToast("");  // an empty text is still sent
    jni.SDKchaping(1);
    jni.SDKshipin();
    jni.SDKchaping(3);
    jni.senderExitGame();
    MyJniClass::setHostBridge(nullptr);
    jni.showToast("nobody listens");  // no host: nothing happens

    // Six calls came before the bridge was cleared; the seventh must add nothing. This is an
    // ASSERT because the indexed reads below need the size to be right.
    ASSERT_EQ(host.requests().size(), 6u);
    EXPECT_EQ(host.toasts(), (std::vector<std::string>{"体力值已满~", ""}));
    EXPECT_EQ(host.interstitialPlaces(), (std::vector<int>{1, 3}));
    // Requests of all kinds share one list, so the index proves the order: two toasts and place 1
    // fill 0 to 2, the video is 3, place 3 is 4 and the exit is 5.
    EXPECT_EQ(host.requests()[3].kind, Kind::RewardedVideo);
    EXPECT_EQ(host.requests()[5].kind, Kind::ExitGame);
    EXPECT_EQ(host.count(Kind::Toast), 2u);
}

// Builds without generated assets still draw the captions: the distribution's CJK font
// stands in for the game's.
void provideFont() {
    const char* fallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    // Without the fallback font this returns quietly and the tests still run; fontAvailable() then
    // skips their caption checks.
    if (eng::FileUtils::getInstance()->isFileExist(DesktopHost::kFont) || !std::filesystem::exists(fallback))
        return;
    const std::string dir = testenv::rootDir() + "/fonts";
    // The directory must exist before the link is made in it, and the link itself must not exist
    // yet, since this form of create_symlink throws on failure.
    std::filesystem::create_directories(dir + "/font");
    std::filesystem::create_symlink(fallback, dir + "/" + DesktopHost::kFont);
    // Makes the relative name kFont resolve to the link, for the host and for fontAvailable()
    // alike.
    eng::FileUtils::getInstance()->addSearchPath(dir);
}

class DesktopHostTest : public hubtest::HubFixture {
protected:
    void SetUp() override {
        HubFixture::SetUp();
        provideFont();
        director = eng::Director::getInstance();
        scene = eng::Scene::create();
        director->runWithScene(scene);
        // A scene listener that counts the touches the overlay lets through.
        auto* below = eng::EventListenerTouchOneByOne::create();
        // Counts presses only, not releases, so one tap that gets through adds exactly 1.
        below->onTouchBegan = [this](eng::Touch*, eng::Event*) {
            ++touchesBelow;
            return true;
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(below, scene);
        MyJniClass::setHostBridge(&host);
        step();
    }
    void TearDown() override {
        // Runs while the host member is still alive, so the bridge does not keep its address past
        // the test.
        MyJniClass::setHostBridge(nullptr);
        HubFixture::TearDown();
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) director->stepFrame(kDt);
    }
    // Press and release go into separate frames, so each tap also moves time on by two frames; the
    // timings below include them.
    void tap(float x, float y) {
        director->queueTouch(eng::Director::TouchPhase::Began, 0, eng::Vec2(x, y));
        step();
        director->queueTouch(eng::Director::TouchPhase::Ended, 0, eng::Vec2(x, y));
        step();
    }
    // Counts direct children of the overlay by name, which exposes a duplicate that a lookup of
    // one node would hide. A missing overlay counts as 0.
    size_t overlayPieces(const char* name) const {
        eng::Node* root = director->getOverlayNode();
        size_t n = 0;
        if (root)
            for (eng::Node* child : root->getChildren()) n += child->getName() == name;
        return n;
    }
    static bool fontAvailable() { return eng::FileUtils::getInstance()->isFileExist(DesktopHost::kFont); }
    // Depth-first search for an exact text, starting with the node itself. Null is accepted, so
    // the result of DesktopHost::shown() can be passed straight in.
    static eng::Label* findLabel(eng::Node* node, const std::string& text) {
        if (!node) return nullptr;
        if (auto* label = dynamic_cast<eng::Label*>(node); label && label->getString() == text) return label;
        for (eng::Node* child : node->getChildren())
            if (eng::Label* found = findLabel(child, text)) return found;
        return nullptr;
    }

    DesktopHost host;
    eng::Director* director = nullptr;
    eng::Scene* scene = nullptr;
    int touchesBelow = 0;
};

TEST_F(DesktopHostTest, ToastShowsAboveTheSceneForAboutTwoSeconds) {
    MyJniClass jni;
    jni.showToast("体力值已满~");
    eng::Node* toast = DesktopHost::shown(DesktopHost::kToastName);
    ASSERT_NE(toast, nullptr);
    if (fontAvailable()) {
        EXPECT_NE(findLabel(toast, "体力值已满~"), nullptr);
    }
    step(110);  // 1.83 s
    EXPECT_NE(DesktopHost::shown(DesktopHost::kToastName), nullptr);
    step(12);  // 2.03 s
    EXPECT_EQ(DesktopHost::shown(DesktopHost::kToastName), nullptr);
    EXPECT_EQ(overlayPieces(DesktopHost::kToastName), 0u);

    // Scene changes do not take the toast with them.
    jni.showToast("角色已全部解锁~");
    director->replaceScene(eng::Scene::create());
    step(2);
    EXPECT_NE(DesktopHost::shown(DesktopHost::kToastName), nullptr);
}

TEST_F(DesktopHostTest, ANewToastReplacesTheOldOne) {
    // Calls the host directly, without going through MyJniClass.
    host.showToast("one");
    step(60);
    host.showToast("two");
    step();
    EXPECT_EQ(overlayPieces(DesktopHost::kToastName), 1u);
    if (fontAvailable()) {
        EXPECT_NE(findLabel(DesktopHost::shown(DesktopHost::kToastName), "two"), nullptr);
    }
    // The first toast would be 161 frames old by now, 2.68 s, and the second only 101.
    step(100);  // 1.68 s of the second toast: still there though the first would be gone
    EXPECT_NE(DesktopHost::shown(DesktopHost::kToastName), nullptr);
}

TEST_F(DesktopHostTest, ExitDialogNoCloses_YesEndsTheMainLoop) {
    MyJniClass jni;
    jni.senderExitGame();
    jni.senderExitGame();  // asked twice: one dialog
    step();
    ASSERT_NE(DesktopHost::shown(DesktopHost::kExitDialogName), nullptr);
    EXPECT_EQ(overlayPieces(DesktopHost::kExitDialogName), 1u);
    if (fontAvailable()) {
        EXPECT_NE(findLabel(DesktopHost::shown(DesktopHost::kExitDialogName), "确定退出游戏吗？"), nullptr);
        EXPECT_NE(findLabel(DesktopHost::shown(DesktopHost::kExitDialogName), "确定"), nullptr);
        EXPECT_NE(findLabel(DesktopHost::shown(DesktopHost::kExitDialogName), "取消"), nullptr);
        // The dimming layer's black does not tint the captions.
        eng::Label* title = findLabel(DesktopHost::shown(DesktopHost::kExitDialogName), "确定退出游戏吗？");
        EXPECT_EQ(title->getDisplayedColor(), eng::Color3B::WHITE);
    }

    tap(100.f, 100.f);  // outside the panel: swallowed, nothing happens
    EXPECT_EQ(touchesBelow, 0);
    EXPECT_NE(DesktopHost::shown(DesktopHost::kExitDialogName), nullptr);

    tap(DesktopHost::kNoX, DesktopHost::kDialogButtonY);
    EXPECT_EQ(DesktopHost::shown(DesktopHost::kExitDialogName), nullptr);
    step(2);
    EXPECT_EQ(overlayPieces(DesktopHost::kExitDialogName), 0u);
    EXPECT_FALSE(director->isEnding());
    // Also proves that the listener below works, so the 0 counted while the dialog was up means
    // the touch was swallowed.
    tap(640.f, 360.f);  // the scene gets touches again
    EXPECT_EQ(touchesBelow, 1);

    jni.senderExitGame();
    // A press that slides off "yes" does nothing.
    director->queueTouch(eng::Director::TouchPhase::Began, 0,
                         eng::Vec2(DesktopHost::kYesX, DesktopHost::kDialogButtonY));
    step();
    // The press was on "yes" but the release is far from it, so the press alone must not answer
    // the dialog.
    director->queueTouch(eng::Director::TouchPhase::Ended, 0, eng::Vec2(640.f, 600.f));
    step(2);
    EXPECT_FALSE(director->isEnding());
    tap(DesktopHost::kYesX, DesktopHost::kDialogButtonY);
    step();
    EXPECT_TRUE(director->isEnding());
}

// The keyboard's (and the pad's) way through the dialogs: Esc is "取消" or "关闭", Enter is
// "确定"; the screen below does not see those two keys while a dialog is up.
TEST_F(DesktopHostTest, EscAndEnterAnswerTheDialogs) {
    int backsBelow = 0;
    auto* below = eng::EventListenerKeyboard::create();
    below->onKeyPressed = [&backsBelow](eng::KeyCode key, eng::Event*) {
        // Only presses of the two dialog keys count; the releases that press() queues do not.
        backsBelow += key == eng::KeyCode::ESCAPE || key == eng::KeyCode::ENTER;
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(below, scene);
    auto press = [this](eng::KeyCode key) {
        director->queueKey(key, true);
        step();
        director->queueKey(key, false);
        step();
    };

    host.exitGame();
    step();
    press(eng::KeyCode::ESCAPE);
    EXPECT_EQ(DesktopHost::shown(DesktopHost::kExitDialogName), nullptr);
    EXPECT_FALSE(director->isEnding());
    EXPECT_EQ(backsBelow, 0);
    step(2);
    press(eng::KeyCode::ESCAPE);  // no dialog: the screen has it
    EXPECT_EQ(backsBelow, 1);

    host.SDKshipin();
    step(60);
    press(eng::KeyCode::ENTER);  // the video has no "yes": Enter goes on to the screen
    EXPECT_NE(DesktopHost::shown(DesktopHost::kVideoName), nullptr);
    press(eng::KeyCode::ESCAPE);
    EXPECT_EQ(DesktopHost::shown(DesktopHost::kVideoName), nullptr);
    // 400 frames are 6.67 s, longer than the whole countdown, so a closed video that still paid
    // later would be caught.
    step(400);
    EXPECT_EQ(Global::getInstance()->coin, 0);
    // One Esc with no dialog up plus the Enter during the video; the Esc that closed the video is
    // not among them.
    EXPECT_EQ(backsBelow, 2);

    host.exitGame();
    step();
    press(eng::KeyCode::ENTER);
    step();
    EXPECT_TRUE(director->isEnding());
    EXPECT_EQ(backsBelow, 2);
}

TEST_F(DesktopHostTest, VideoWatchedToTheEndPaysOnce) {
    Global* hub = Global::getInstance();
    // The exact totals below hold only if the hub starts with no coins.
    ASSERT_EQ(hub->coin, 0);
    MyJniClass jni;
    jni.SDKshipin();
    jni.SDKshipin();  // already playing
    EXPECT_EQ(overlayPieces(DesktopHost::kVideoName), 1u);
    if (fontAvailable()) {
        EXPECT_NE(findLabel(DesktopHost::shown(DesktopHost::kVideoName), "奖励倒计时 5 秒"), nullptr);
    }
    step(60);
    if (fontAvailable()) {
        EXPECT_NE(findLabel(DesktopHost::shown(DesktopHost::kVideoName), "奖励倒计时 4 秒"), nullptr);
    }
    tap(640.f, 360.f);  // not the close button: keeps playing
    EXPECT_EQ(touchesBelow, 0);
    // 60 frames, 2 for the tap and 230 here make 292, just short of the 300 frames of a 5 s video.
    // The next 10 bring it to 302.
    step(230);  // 4.87 s in all
    EXPECT_NE(DesktopHost::shown(DesktopHost::kVideoName), nullptr);
    EXPECT_EQ(hub->coin, 0);
    step(10);
    EXPECT_EQ(DesktopHost::shown(DesktopHost::kVideoName), nullptr);
    step(2);
    EXPECT_EQ(hub->coin, 1000);
    EXPECT_EQ(hubtest::counterValue(savePath, "coin"), "1000");
    // Ten more seconds: neither the finished video nor the second request made while it played may
    // pay again.
    step(600);
    EXPECT_EQ(hub->coin, 1000);

    jni.SDKshipin();
    // A new video can start after the first has ended, and 320 frames, 5.33 s, cover its full
    // length and the payment.
    step(320);
    EXPECT_EQ(hub->coin, 2000);
    EXPECT_EQ(hubtest::counterValue(savePath, "coin"), "2000");
}

TEST_F(DesktopHostTest, VideoClosedEarlyPaysNothing) {
    Global* hub = Global::getInstance();
    host.SDKshipin();
    step(120);
    tap(DesktopHost::kVideoCloseX, DesktopHost::kVideoCloseY);
    EXPECT_EQ(DesktopHost::shown(DesktopHost::kVideoName), nullptr);
    // Runs far past the 5 s at which an unclosed video would have paid.
    step(600);
    EXPECT_EQ(hub->coin, 0);
    EXPECT_EQ(hubtest::counterValue(savePath, "coin"), "0");
}

TEST_F(DesktopHostTest, InterstitialsAreLoggedOnly) {
    // The capture has to exist before the call whose log line it checks.
    testenv::LogCapture log;
    host.SDKchaping(2);
    EXPECT_TRUE(log.contains("interstitial advert for place 2"));
    // The overlay node may not exist at all if nothing was shown; that counts as empty too.
    EXPECT_EQ(director->getOverlayNode() ? director->getOverlayNode()->getChildrenCount() : 0u, 0u);
}

}  // namespace

// The desktop platform with a real (hidden) window: a gamepad plugged in and out in the middle
// of a level, a machine without a display, and F12-style screenshot names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/GameApplication.h"
#include "core/Global.h"
#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/platform/sdl/VirtualGamepad.h"
#include "game/GameLayer.h"
#include "game/GamePlayer.h"
#include "game/GameScene.h"
#include "game/PlayerManager.h"
#include "tests/game/core/HubTestSupport.h"
#include "tests/support/TestEnv.h"

namespace {

using Pad = eng::VirtualGamepad::Button;

// Puts back exactly what was there before: an empty old_ means the variable was unset, so it is
// removed again and not left as an empty string. Only the pointer to the name is kept, so the name
// must outlive the object, as a string literal does.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string because the setenv() or unsetenv() below may invalidate the pointer
        // getenv() returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Only the presence of either variable counts: one set to an empty string passes too.
bool haveDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// With a fixed step the game time depends on the frame count alone: 150 frames are 2.5 s of play
// on a fast machine and on a slow one.
eng::SdlPlatformOptions hiddenWindow(unsigned frames) {
    eng::SdlPlatformOptions o;
    o.hidden = true;
    o.vsync = false;
    o.frameLimit = frames;
    o.fixedFrameTime = 1.f / 60.f;
    return o;
}

// The environment variable is a member, so it is set before SetUp() and restored only after
// TearDown(), which covers the whole life of the platform in a test body.
class HotPlugTest : public hubtest::HubFixture {
protected:
    // The hidden test window never has the focus, and SDL drops pad events of unfocused
    // windows unless asked not to.
    ScopedEnv background{"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"};
    // The factory is static and would otherwise reach the next test, whose application would then
    // start in this level.
    void TearDown() override {
        GameApplication::setFirstSceneFactory(nullptr);
        HubFixture::TearDown();
    }
    // Looked up afresh at each call and null until the level has a layer with a player, so the
    // frame callbacks can ask at any time.
    GamePlayer* player() {
        GameLayer* layer = Global::getInstance()->gameLayer;
        if (!layer || !layer->getPlayerManager() || layer->getPlayerManager()->getPlayerVector().empty())
            return nullptr;
        return layer->getPlayerManager()->getPlayerVector().front();
    }
};

// Plugging a pad in mid-level neither stops nor pauses the level; the new pad steers at once,
// and pulling it out while a direction is held lets go of it.
TEST_F(HotPlugTest, APadPluggedInMidLevelSteersAndTheLevelRunsOn) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (the render tests run under Xvfb)";
    // Has to be set before run(). The level index goes into the hub first, because
    // GameScene::scene() takes no argument.
    GameApplication::setFirstSceneFactory([] {
        Global::getInstance()->setPassIndex(1);
        return GameScene::scene();
    });
    GameApplication app;
    eng::SdlPlatform platform(hiddenWindow(150));
    eng::VirtualGamepad pad;
    eng::Director* director = eng::Director::getInstance();
    float xPlugged = 0.f, xHeld = 0.f, xUnplugged = 0.f;
    bool pausedAnywhere = false;
    eng::Scene* levelScene = nullptr;
    // The timetable: scene noted at 20, pad in at 30, right pressed at 40, pad out at 90, position
    // noted at 140, end at 150. The gaps give each change time to take effect.
    platform.setBeforeFrame([&](unsigned frame) {
        // Gathered over all frames, so a pause that has ended again before the last frame still
        // fails the test.
        pausedAnywhere |= !director->isAnimating();
        if (frame == 20) levelScene = director->getRunningScene();
        if (frame == 30) {
            // A failed ASSERT here leaves only this callback: the failure is recorded, but the run
            // goes on.
            ASSERT_TRUE(pad.plug());
            if (GamePlayer* p = player()) xPlugged = p->getPixelPosition().x;
        }
        if (frame == 40) pad.setButton(Pad::DpadRight, true);
        if (frame == 90) {
            if (GamePlayer* p = player()) xHeld = p->getPixelPosition().x;
            pad.unplug();  // still held down
        }
        // Fifty frames after the unplugging the player should be at rest, so this position is
        // compared with the one after the last frame.
        if (frame == 140)
            if (GamePlayer* p = player()) xUnplugged = p->getPixelPosition().x;
    });
    ASSERT_EQ(platform.run(app), 0);
    EXPECT_EQ(director->getTotalFrames(), 150u) << "every frame ran";
    EXPECT_FALSE(pausedAnywhere);
    ASSERT_NE(levelScene, nullptr);
    EXPECT_EQ(director->getRunningScene(), levelScene) << "the same level is still running";
    ASSERT_NE(player(), nullptr);
    // The direction is held for 50 frames, about 0.83 s. A player at x = 100 when the pad came in
    // must be past 130 by then.
    EXPECT_GT(xHeld, xPlugged + 30.f) << "the new pad's d-pad walks the player right";
    EXPECT_NEAR(player()->getPixelPosition().x, xUnplugged, 1.f) << "unplugging released the direction";
}

TEST_F(HotPlugTest, ShoulderButtonsReachTheGameAsKeys) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    GameApplication app;
    eng::SdlPlatform platform(hiddenWindow(30));
    eng::VirtualGamepad pad;
    std::vector<eng::KeyCode> keys;
    eng::Director* director = eng::Director::getInstance();
    platform.setBeforeFrame([&](unsigned frame) {
        // The listener is bound to the running scene, so it can only be added once run() has
        // started one.
        if (frame == 2) {
            ASSERT_TRUE(pad.plug());
            auto* listener = eng::EventListenerKeyboard::create();
            listener->onKeyPressed = [&keys](eng::KeyCode k, eng::Event*) { keys.push_back(k); };
            director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                   director->getRunningScene());
        }
        if (frame == 10) pad.setButton(Pad::LeftShoulder, true);
        // Adds nothing to keys, since the listener handles presses only.
        if (frame == 12) pad.setButton(Pad::LeftShoulder, false);
        if (frame == 14) pad.setButton(Pad::RightShoulder, true);
    });
    ASSERT_EQ(platform.run(app), 0);
    // Comparing whole vectors also catches a wrong order, a repeated press or a stray key.
    EXPECT_EQ(keys, (std::vector<eng::KeyCode>{eng::KeyCode::PAD_LEFT_SHOULDER, eng::KeyCode::PAD_RIGHT_SHOULDER}));
}

TEST(SdlPlatformTest, NoDisplayIsSaidAndNothingRuns) {
    // SDL_VIDEODRIVER goes too, because it can name a driver that needs no display. Declared
    // before the platform, the three stay removed until it is gone.
    ScopedEnv x("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr);
    testenv::LogCapture logs;
    eng::SdlPlatform platform(hiddenWindow(5));
    EXPECT_FALSE(platform.open());
    EXPECT_EQ(platform.failure(), eng::SdlPlatform::Failure::NoDisplay);
    EXPECT_EQ(logs.count("no display"), 1u);
}

TEST(SdlPlatformTest, AnUnreadableControllerFileIsSaidAndTheWindowStillOpens) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    const std::string dir = testenv::freshWritableDir();
    std::filesystem::create_directory(dir + "/gamecontrollerdb.txt");  // a folder: unreadable to anyone
    eng::SdlPlatformOptions o = hiddenWindow(1);
    o.controllerMappingsPath = dir + "/gamecontrollerdb.txt";
    testenv::LogCapture logs;
    eng::SdlPlatform platform(o);
    EXPECT_TRUE(platform.open());
    EXPECT_EQ(logs.count("cannot read the controller mappings " + o.controllerMappingsPath), 1u);
}

TEST(SdlPlatformTest, ControllerMappingsAreReadFromTheFile) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    const std::string dir = testenv::freshWritableDir();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // open() reads it. SDL takes a mapping only on the platform it names, and the "#" line is no
    // mapping: hence the count of 1.
    std::ofstream(dir + "/gamecontrollerdb.txt")
        << "# a made-up pad\n"
           "03000000aaaa0000bbbb000000000000,Made-up Pad,a:b0,b:b1,back:b6,leftx:a0,lefty:a1,platform:Linux,\n";
    eng::SdlPlatformOptions o = hiddenWindow(1);
    o.controllerMappingsPath = dir + "/gamecontrollerdb.txt";
    testenv::LogCapture logs;
    eng::SdlPlatform platform(o);
    EXPECT_TRUE(platform.open());
    EXPECT_EQ(logs.count("1 controller mappings from " + o.controllerMappingsPath), 1u);
}

TEST(SdlPlatformTest, ScreenshotNamesNeverOverwrite) {
    const std::string dir = testenv::freshWritableDir();
    const std::string first = eng::SdlPlatform::screenshotFileIn(dir);
    // rfind() from position 0 can match only at the very start, which makes this a prefix check.
    EXPECT_EQ(first.rfind(dir + "/screenshot-", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 4), ".png");
    // The test makes the file itself, so that the second call finds the first name taken.
    std::ofstream(first) << "taken";
    const std::string second = eng::SdlPlatform::screenshotFileIn(dir);
    EXPECT_NE(second, first);
    EXPECT_EQ(second.substr(second.size() - 6), "-2.png") << second;
}

}  // namespace

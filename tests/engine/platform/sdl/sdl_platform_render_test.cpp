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
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/platform/sdl/VirtualGamepad.h"
#include "engine/render/Image.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "game/GameLayer.h"
#include "game/GamePlayer.h"
#include "game/GameScene.h"
#include "game/PlayerManager.h"
#include "tests/game/core/HubTestSupport.h"
#include "tests/support/TestEnv.h"

namespace {

using Pad = eng::VirtualGamepad::Button;

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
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

bool haveDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

eng::SdlPlatformOptions hiddenWindow(unsigned frames) {
    eng::SdlPlatformOptions o;
    o.hidden = true;
    o.vsync = false;
    o.frameLimit = frames;
    o.fixedFrameTime = 1.f / 60.f;
    return o;
}

class HotPlugTest : public hubtest::HubFixture {
protected:
    // The hidden test window never has the focus, and SDL drops pad events of unfocused
    // windows unless asked not to.
    ScopedEnv background{"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"};
    void TearDown() override {
        GameApplication::setFirstSceneFactory(nullptr);
        HubFixture::TearDown();
    }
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
    platform.setBeforeFrame([&](unsigned frame) {
        pausedAnywhere |= !director->isAnimating();
        if (frame == 20) levelScene = director->getRunningScene();
        if (frame == 30) {
            ASSERT_TRUE(pad.plug());
            if (GamePlayer* p = player()) xPlugged = p->getPixelPosition().x;
        }
        if (frame == 40) pad.setButton(Pad::DpadRight, true);
        if (frame == 90) {
            if (GamePlayer* p = player()) xHeld = p->getPixelPosition().x;
            pad.unplug();  // still held down
        }
        if (frame == 140)
            if (GamePlayer* p = player()) xUnplugged = p->getPixelPosition().x;
    });
    ASSERT_EQ(platform.run(app), 0);
    EXPECT_EQ(director->getTotalFrames(), 150u) << "every frame ran";
    EXPECT_FALSE(pausedAnywhere);
    ASSERT_NE(levelScene, nullptr);
    EXPECT_EQ(director->getRunningScene(), levelScene) << "the same level is still running";
    ASSERT_NE(player(), nullptr);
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
        if (frame == 2) {
            ASSERT_TRUE(pad.plug());
            auto* listener = eng::EventListenerKeyboard::create();
            listener->onKeyPressed = [&keys](eng::KeyCode k, eng::Event*) { keys.push_back(k); };
            director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
                listener, director->getRunningScene());
        }
        if (frame == 10) pad.setButton(Pad::LeftShoulder, true);
        if (frame == 12) pad.setButton(Pad::LeftShoulder, false);
        if (frame == 14) pad.setButton(Pad::RightShoulder, true);
    });
    ASSERT_EQ(platform.run(app), 0);
    EXPECT_EQ(keys,
              (std::vector<eng::KeyCode>{eng::KeyCode::PAD_LEFT_SHOULDER, eng::KeyCode::PAD_RIGHT_SHOULDER}));
}

// Every button the game knows reaches it as the key it stands for: A jumps, B and Back are the
// back key, Start confirms as Enter does, the d-pad steers.
TEST_F(HotPlugTest, PadButtonsReachTheGameAsTheirKeys) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    struct Case {
        Pad button;
        eng::KeyCode key;
    };
    const Case cases[] = {
        {Pad::South, eng::KeyCode::UP_ARROW},      {Pad::East, eng::KeyCode::ESCAPE},
        {Pad::Back, eng::KeyCode::ESCAPE},         {Pad::Start, eng::KeyCode::ENTER},
        {Pad::DpadLeft, eng::KeyCode::LEFT_ARROW}, {Pad::DpadRight, eng::KeyCode::RIGHT_ARROW},
    };
    GameApplication app;
    const unsigned kFramesPerCase = 6;
    eng::SdlPlatform platform(hiddenWindow(4 + kFramesPerCase * std::size(cases) + 4));
    eng::VirtualGamepad pad;
    std::vector<std::pair<eng::KeyCode, bool>> keys;
    eng::Director* director = eng::Director::getInstance();
    platform.setBeforeFrame([&](unsigned frame) {
        if (frame == 2) {
            ASSERT_TRUE(pad.plug());
            auto* listener = eng::EventListenerKeyboard::create();
            listener->onKeyPressed = [&keys](eng::KeyCode k, eng::Event*) { keys.push_back({k, true}); };
            listener->onKeyReleased = [&keys](eng::KeyCode k, eng::Event*) { keys.push_back({k, false}); };
            director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
                listener, director->getRunningScene());
        }
        if (frame < 4) return;
        const unsigned i = (frame - 4) / kFramesPerCase;
        const unsigned step = (frame - 4) % kFramesPerCase;
        if (i >= std::size(cases)) return;
        if (step == 0) pad.setButton(cases[i].button, true);
        if (step == 2) pad.setButton(cases[i].button, false);
    });
    ASSERT_EQ(platform.run(app), 0);
    std::vector<std::pair<eng::KeyCode, bool>> expected;
    for (const Case& c : cases) {
        expected.push_back({c.key, true});
        expected.push_back({c.key, false});
    }
    EXPECT_EQ(keys, expected);
}

// The design area painted red from corner to corner.
class RedScreenTest : public HotPlugTest {
protected:
    void SetUp() override {
        HotPlugTest::SetUp();
        GameApplication::setFirstSceneFactory([] {
            eng::Scene* scene = eng::Scene::create();
            scene->addChild(eng::LayerColor::create(eng::Color4B{255, 0, 0, 255}, 1280.f, 720.f));
            return scene;
        });
    }
    // The framebuffer pixel near the top-right corner of what the renderer thinks it draws.
    static uint32_t farCorner(int& width, int& height) {
        auto* gl = static_cast<eng::GLES2Renderer*>(eng::Director::getInstance()->getRenderer());
        width = gl->getWindowPixelWidth();
        height = gl->getWindowPixelHeight();
        std::vector<uint8_t> px;
        if (!gl->readPixels(0, width - 3, height - 3, 1, 1, px) || px.size() < 4) return 0;
        return uint32_t(px[0]) << 24 | uint32_t(px[1]) << 16 | uint32_t(px[2]) << 8 | px[3];
    }
};

// Full screen stretches the whole design area over the whole screen (on an X display without a
// window manager too, where nothing else resizes the window), and going back restores the
// window's size.
TEST_F(RedScreenTest, FullScreenFillsTheScreenAndComesBack) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    eng::SdlPlatformOptions o = hiddenWindow(40);
    o.hidden = false;  // a hidden window is never resized by anyone
    o.width = 640;
    o.height = 360;
    GameApplication app;
    eng::SdlPlatform platform(o);
    int fullW = 0, fullH = 0, backW = 0, backH = 0;
    uint32_t fullCorner = 0, backCorner = 0;
    platform.setBeforeFrame([&](unsigned frame) {
        if (frame == 5) platform.setFullscreen(true);
        if (frame == 25) platform.setFullscreen(false);
    });
    platform.setAfterFrame([&](unsigned frame) {
        if (frame == 20) fullCorner = farCorner(fullW, fullH);
        if (frame == 38) backCorner = farCorner(backW, backH);
    });
    ASSERT_EQ(platform.run(app), 0);
    EXPECT_GT(fullW, 640);
    EXPECT_GT(fullH, 360);
    EXPECT_EQ(fullCorner, 0xFF0000FFu)
        << "the picture reaches the screen's corner at " << fullW << "x" << fullH;
    EXPECT_EQ(backW, 640);
    EXPECT_EQ(backH, 360);
    EXPECT_EQ(backCorner, 0xFF0000FFu);
    eng::WindowGeometry g = platform.windowGeometry();
    EXPECT_FALSE(g.fullscreen);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 360);
}

// A replay in a window plays only its own input: a pad held down in the window moves nobody,
// while the keys the caller lets through (the volume's) still arrive.
TEST_F(HotPlugTest, WithoutLiveInputThePadReachesNothingButThePassedKeys) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (the render tests run under Xvfb)";
    GameApplication::setFirstSceneFactory([] {
        Global::getInstance()->setPassIndex(5);
        return GameScene::scene();
    });
    GameApplication app;
    eng::SdlPlatformOptions o = hiddenWindow(120);
    o.liveInput = false;
    o.passKey = [](eng::KeyCode key) { return key == eng::KeyCode::PAD_RIGHT_SHOULDER; };
    eng::SdlPlatform platform(o);
    eng::VirtualGamepad pad;
    eng::Director* director = eng::Director::getInstance();
    std::vector<eng::KeyCode> keys;
    eng::EventListenerKeyboard* listener = nullptr;
    float xStart = 0.f;
    platform.setBeforeFrame([&](unsigned frame) {
        if (frame == 5) {
            listener = eng::EventListenerKeyboard::create();
            listener->onKeyPressed = [&keys](eng::KeyCode key, eng::Event*) { keys.push_back(key); };
            director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1);
            ASSERT_TRUE(pad.plug());
            if (GamePlayer* p = player()) xStart = p->getPixelPosition().x;
        }
        if (frame == 15) {
            pad.setButton(Pad::DpadRight, true);
            pad.setButton(Pad::South, true);
            pad.setButton(Pad::East, true);
        }
        if (frame == 20) pad.setButton(Pad::RightShoulder, true);
    });
    ASSERT_EQ(platform.run(app), 0);
    director->getEventDispatcher()->removeEventListener(listener);
    ASSERT_NE(player(), nullptr);
    EXPECT_NEAR(player()->getPixelPosition().x, xStart, 0.5f) << "the held d-pad walked the player";
    EXPECT_FALSE(Global::getInstance()->gameLayer->isPaused()) << "East (pause) reached the level";
    EXPECT_EQ(keys, std::vector<eng::KeyCode>{eng::KeyCode::PAD_RIGHT_SHOULDER});
}

TEST_F(RedScreenTest, F12SavesTheFrameIntoTheDataFolderAndSaysWhere) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    eng::SdlPlatformOptions o = hiddenWindow(6);
    o.screenshotDir = dir;
    std::vector<std::string> told;
    o.onScreenshot = [&told](const std::string& path) { told.push_back(path); };
    GameApplication app;
    eng::SdlPlatform platform(o);
    platform.setBeforeFrame([&](unsigned frame) {
        if (frame == 3) platform.requestScreenshot();
    });
    ASSERT_EQ(platform.run(app), 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind(eng::FileUtils::getInstance()->getWritablePath(), 0), 0u) << told[0];
    std::unique_ptr<eng::Image> shot = eng::Image::fromPath(told[0]);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->getWidth(), 1280);
    EXPECT_EQ(shot->pixelAt(5, 5), 0xFF0000FFu);
}

TEST(SdlPlatformTest, NoDisplayIsSaidAndNothingRuns) {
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
    std::ofstream(dir + "/gamecontrollerdb.txt")
        << "# a made-up pad\n"
           "03000000aaaa0000bbbb000000000000,Made-up "
           "Pad,a:b0,b:b1,back:b6,leftx:a0,lefty:a1,platform:Linux,\n";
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
    EXPECT_EQ(first.rfind(dir + "/screenshot-", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 4), ".png");
    std::ofstream(first) << "taken";
    const std::string second = eng::SdlPlatform::screenshotFileIn(dir);
    EXPECT_NE(second, first);
    EXPECT_EQ(second.substr(second.size() - 6), "-2.png") << second;
}

}  // namespace

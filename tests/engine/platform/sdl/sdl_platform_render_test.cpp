// The desktop platform with a real (hidden) window: a gamepad plugged in and out in the middle
// of a level, a machine without a display, and F12-style screenshot names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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
#include "menu/ConfirmEnterPass.h"
#include "menu/SelectPassRotate.h"
#include "tests/game/core/HubTestSupport.h"
#include "tests/support/NodeSearch.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnv.h"

namespace {

using Pad = eng::VirtualGamepad::Button;

using testenv::findNode;
using testenv::ScopedEnv;

bool haveDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

eng::WindowOptions hiddenWindow(unsigned frames) {
    eng::WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    o.frameLimit = frames;
    o.fixedFrameTime = 1.f / 60.f;
    return o;
}

// A windowed run driven by what has happened, not by frame numbers: before every frame the
// next step's condition is checked, and once it holds its action runs. A busy machine may take
// more frames to deliver a pad's events or resize a window, never another path. The run ends
// when the last step has acted, or at the frame cap, which only guards against a condition
// that never comes.
class Script {
public:
    static constexpr unsigned kFrameCap = 1800;

    Script& then(std::function<bool()> when, std::function<void()> act) {
        steps_.push_back({std::move(when), std::move(act)});
        return *this;
    }
    // The next step waits this many frames after the previous one acted (frames are fixed
    // at 1/60 s, so a wait in frames is the same on every machine).
    Script& wait(unsigned frames) {
        return then([this, frames] { return frame_ >= acted_ + frames; }, [] {});
    }
    // Installs the script; the platform's frame limit must be the cap.
    void attach(eng::SdlPlatform& platform) {
        platform.setBeforeFrame([this](unsigned frame) {
            frame_ = frame;
            while (next_ < steps_.size() && steps_[next_].when()) {
                steps_[next_].act();
                acted_ = frame;
                ++next_;
            }
            if (next_ == steps_.size()) eng::Director::getInstance()->end();
        });
    }
    bool finished() const { return next_ == steps_.size(); }
    size_t stepsDone() const { return next_; }
    unsigned frame() const { return frame_; }

private:
    struct Step {
        std::function<bool()> when;
        std::function<void()> act;
    };
    std::vector<Step> steps_;
    size_t next_ = 0;
    unsigned frame_ = 0;
    unsigned acted_ = 0;
};

// Every key press and release the director hands out, seen before any scene's listener (and
// whichever scene runs).
class KeyLog {
public:
    KeyLog() {
        listener_ = eng::EventListenerKeyboard::create();
        listener_->onKeyPressed = [this](eng::KeyCode k, eng::Event*) { keys.push_back({k, true}); };
        listener_->onKeyReleased = [this](eng::KeyCode k, eng::Event*) { keys.push_back({k, false}); };
        eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener_, -1);
    }
    ~KeyLog() {
        if (eng::Director* d = eng::Director::getInstanceIfExists())
            d->getEventDispatcher()->removeEventListener(listener_);
    }
    bool saw(eng::KeyCode key, bool pressed) const {
        return std::find(keys.begin(), keys.end(), std::pair{key, pressed}) != keys.end();
    }
    std::vector<eng::KeyCode> presses() const {
        std::vector<eng::KeyCode> out;
        for (const auto& [key, pressed] : keys)
            if (pressed) out.push_back(key);
        return out;
    }
    std::vector<std::pair<eng::KeyCode, bool>> keys;

private:
    eng::EventListenerKeyboard* listener_ = nullptr;
};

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
    eng::SdlPlatform platform(hiddenWindow(Script::kFrameCap));
    eng::VirtualGamepad pad;
    eng::Director* director = eng::Director::getInstance();
    KeyLog log;
    float xPlugged = 0.f, xHeld = 0.f, xUnplugged = 0.f;
    bool pausedAnywhere = false;
    eng::Scene* levelScene = nullptr;
    Script script;
    script
        .then([&] { return player() != nullptr; },
              [&] {
                  levelScene = director->getRunningScene();
                  ASSERT_TRUE(pad.plug());
              })
        .then([&] { return platform.controllerCount() == 1; },
              [&] {
                  xPlugged = player()->getPixelPosition().x;
                  pad.setButton(Pad::DpadRight, true);
              })
        .then([&] { return log.saw(eng::KeyCode::RIGHT_ARROW, true); }, [] {})
        .wait(50)
        .then([] { return true; },
              [&] {
                  xHeld = player()->getPixelPosition().x;
                  pad.unplug();  // still held down
              })
        .then([&] { return log.saw(eng::KeyCode::RIGHT_ARROW, false); }, [] {})
        .wait(50)
        .then([] { return true; }, [&] { xUnplugged = player()->getPixelPosition().x; })
        .wait(10);
    script.attach(platform);
    platform.setAfterFrame([&](unsigned) { pausedAnywhere |= !director->isAnimating(); });
    ASSERT_EQ(platform.run(app), 0);
    ASSERT_TRUE(script.finished()) << "stopped at step " << script.stepsDone() << " of the script";
    EXPECT_FALSE(pausedAnywhere);
    ASSERT_NE(levelScene, nullptr);
    EXPECT_EQ(director->getRunningScene(), levelScene) << "the same level is still running";
    ASSERT_NE(player(), nullptr);
    EXPECT_GT(xHeld, xPlugged + 30.f) << "the new pad's d-pad walks the player right";
    EXPECT_NEAR(player()->getPixelPosition().x, xUnplugged, 1.f) << "unplugging released the direction";
}

// A script that plugs the pad in, waits for the platform to take it, then presses and
// releases each button in turn, each once the game has seen what the one before sent.
void pressInTurn(Script& script, eng::SdlPlatform& platform, eng::VirtualGamepad& pad, const KeyLog& log,
                 const std::vector<Pad>& buttons) {
    auto seen = std::make_shared<size_t>(0);
    script.then([] { return true; }, [&pad] { ASSERT_TRUE(pad.plug()); })
        .then([&platform] { return platform.controllerCount() == 1; }, [] {});
    for (Pad button : buttons) {
        for (bool down : {true, false}) {
            script
                .then([] { return true; },
                      [&pad, &log, seen, button, down] {
                          *seen = log.keys.size();
                          pad.setButton(button, down);
                      })
                .then([&log, seen] { return log.keys.size() > *seen; }, [] {});
        }
    }
}

TEST_F(HotPlugTest, ShoulderButtonsReachTheGameAsKeys) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    GameApplication app;
    eng::SdlPlatform platform(hiddenWindow(Script::kFrameCap));
    eng::VirtualGamepad pad;
    KeyLog log;
    Script script;
    pressInTurn(script, platform, pad, log, {Pad::LeftShoulder, Pad::RightShoulder});
    script.attach(platform);
    ASSERT_EQ(platform.run(app), 0);
    ASSERT_TRUE(script.finished()) << "stopped at step " << script.stepsDone() << " of the script";
    EXPECT_EQ(log.presses(),
              (std::vector<eng::KeyCode>{eng::KeyCode::PAD_LEFT_SHOULDER, eng::KeyCode::PAD_RIGHT_SHOULDER}));
}

// Every button the game knows reaches it as the key it stands for: A is Space (it jumps, and
// presses a menu's highlighted button), B and Back are the back key, Start confirms as Enter
// does, the d-pad steers, and its up and down move a menu's highlight between rows.
TEST_F(HotPlugTest, PadButtonsReachTheGameAsTheirKeys) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    const std::vector<std::pair<Pad, eng::KeyCode>> cases = {
        {Pad::South, eng::KeyCode::SPACE},         {Pad::East, eng::KeyCode::ESCAPE},
        {Pad::Back, eng::KeyCode::ESCAPE},         {Pad::Start, eng::KeyCode::ENTER},
        {Pad::DpadLeft, eng::KeyCode::LEFT_ARROW}, {Pad::DpadRight, eng::KeyCode::RIGHT_ARROW},
        {Pad::DpadUp, eng::KeyCode::PAD_UP},       {Pad::DpadDown, eng::KeyCode::PAD_DOWN},
    };
    GameApplication app;
    eng::SdlPlatform platform(hiddenWindow(Script::kFrameCap));
    eng::VirtualGamepad pad;
    KeyLog log;
    Script script;
    std::vector<Pad> buttons;
    std::vector<std::pair<eng::KeyCode, bool>> expected;
    for (const auto& [button, key] : cases) {
        buttons.push_back(button);
        expected.push_back({key, true});
        expected.push_back({key, false});
    }
    pressInTurn(script, platform, pad, log, buttons);
    script.attach(platform);
    ASSERT_EQ(platform.run(app), 0);
    ASSERT_TRUE(script.finished()) << "stopped at step " << script.stepsDone() << " of the script";
    EXPECT_EQ(log.keys, expected);
}

// With a gamepad alone a level can be chosen and started: on the chapter wheel the d-pad shows
// the highlight on a level, A opens its confirmation and A again starts it.
TEST_F(HotPlugTest, AGamepadAloneChoosesAndStartsALevel) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (the render tests run under Xvfb)";
    GameApplication::setFirstSceneFactory([] { return SelectPassRotate::scene(); });
    GameApplication app;
    eng::SdlPlatform platform(hiddenWindow(Script::kFrameCap));
    eng::VirtualGamepad pad;
    KeyLog log;
    auto running = [] { return eng::Director::getInstance()->getRunningScene(); };
    Script script;
    // A button pressed and released once the game is ready for it, each half once the game has
    // seen the one before (a pad's state is read between frames: a press and release in one
    // would never arrive).
    auto tap = [&](std::function<bool()> ready, Pad button) {
        auto seen = std::make_shared<size_t>(0);
        script
            .then(std::move(ready),
                  [&pad, &log, seen, button] {
                      *seen = log.keys.size();
                      pad.setButton(button, true);
                  })
            .then([&log, seen] { return log.keys.size() > *seen; },
                  [&pad, &log, seen, button] {
                      *seen = log.keys.size();
                      pad.setButton(button, false);
                  })
            .then([&log, seen] { return log.keys.size() > *seen; }, [] {});
    };
    script.then([&] { return findNode<SelectPassRotate>(running()) != nullptr; },
                [&] { ASSERT_TRUE(pad.plug()); });
    tap([&] { return platform.controllerCount() == 1; }, Pad::DpadRight);  // shows the highlight
    tap([] { return true; }, Pad::South);                                  // opens the confirmation
    tap([&] { return findNode<ConfirmEnterPass>(running()) != nullptr; }, Pad::South);  // starts
    script.then([] { return Global::getInstance()->gameScene != nullptr; }, [] {}).wait(2);
    script.attach(platform);
    ASSERT_EQ(platform.run(app), 0);
    ASSERT_TRUE(script.finished()) << "stopped at step " << script.stepsDone() << " of the script";
    EXPECT_EQ(Global::getInstance()->getPassIndex(), 1);
    EXPECT_NE(findNode<GameScene>(running()), nullptr) << "level 1 runs";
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
    eng::WindowOptions o = hiddenWindow(Script::kFrameCap);
    o.hidden = false;  // a hidden window is never resized by anyone
    o.width = 640;
    o.height = 360;
    GameApplication app;
    eng::SdlPlatform platform(o);
    int fullW = 0, fullH = 0, backW = 0, backH = 0;
    uint32_t fullCorner = 0, backCorner = 0;
    // The X server resizes the window when it gets to it; the corner is read two frames after
    // the renderer has the new size.
    auto size = [] {
        auto* gl = static_cast<eng::GLES2Renderer*>(eng::Director::getInstance()->getRenderer());
        return std::pair{gl->getWindowPixelWidth(), gl->getWindowPixelHeight()};
    };
    bool readFull = false, readBack = false;
    Script script;
    script.wait(4)
        .then([] { return true; }, [&] { platform.setFullscreen(true); })
        .then([&] { return size().first > 640 && size().second > 360; }, [] {})
        .wait(2)
        .then([] { return true; }, [&] { readFull = true; })
        .then([&] { return fullCorner != 0; }, [&] { platform.setFullscreen(false); })
        .then(
            [&] {
                return size() == std::pair{640, 360};
            },
            [] {})
        .wait(2)
        .then([] { return true; }, [&] { readBack = true; })
        .then([&] { return backCorner != 0; }, [] {});
    script.attach(platform);
    platform.setAfterFrame([&](unsigned) {
        if (readFull && !fullCorner) fullCorner = farCorner(fullW, fullH);
        if (readBack && !backCorner) backCorner = farCorner(backW, backH);
    });
    ASSERT_EQ(platform.run(app), 0);
    ASSERT_TRUE(script.finished()) << "stopped at step " << script.stepsDone() << " of the script";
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
    eng::WindowOptions o = hiddenWindow(Script::kFrameCap);
    o.liveInput = false;
    o.passKey = [](eng::KeyCode key) { return key == eng::KeyCode::PAD_RIGHT_SHOULDER; };
    eng::SdlPlatform platform(o);
    eng::VirtualGamepad pad;
    KeyLog log;
    float xStart = 0.f;
    Script script;
    script
        .then([&] { return player() != nullptr; },
              [&] {
                  ASSERT_TRUE(pad.plug());
                  xStart = player()->getPixelPosition().x;
              })
        .then([&] { return platform.controllerCount() == 1; },
              [&] {
                  pad.setButton(Pad::DpadRight, true);
                  pad.setButton(Pad::South, true);
                  pad.setButton(Pad::East, true);
              })
        .wait(1)
        .then([] { return true; }, [&] { pad.setButton(Pad::RightShoulder, true); })
        // The passed key came through, so the buttons pressed before it were handled too; a
        // held d-pad that reached the level would have walked the player by now.
        .then([&] { return log.saw(eng::KeyCode::PAD_RIGHT_SHOULDER, true); }, [] {})
        .wait(30);
    script.attach(platform);
    ASSERT_EQ(platform.run(app), 0);
    ASSERT_TRUE(script.finished()) << "stopped at step " << script.stepsDone() << " of the script";
    ASSERT_NE(player(), nullptr);
    EXPECT_NEAR(player()->getPixelPosition().x, xStart, 0.5f) << "the held d-pad walked the player";
    EXPECT_FALSE(Global::getInstance()->gameLayer->isPaused()) << "East (pause) reached the level";
    EXPECT_EQ(log.presses(), std::vector<eng::KeyCode>{eng::KeyCode::PAD_RIGHT_SHOULDER});
}

TEST_F(RedScreenTest, F12SavesTheFrameIntoTheDataFolderAndSaysWhere) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    eng::WindowOptions o = hiddenWindow(6);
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
    eng::WindowOptions o = hiddenWindow(1);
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
    eng::WindowOptions o = hiddenWindow(1);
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

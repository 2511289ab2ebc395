// jumpgame: parses the command line, picks the backends (window or headless, sound device or
// silence) and runs the application.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "AssetFolders.h"
#include "Autoplay.h"
#include "CommandLine.h"
#include "DesktopFolders.h"
#include "HeadlessText.h"
#include "MemoryTuning.h"
#include "Monkey.h"
#include "WindowBackends.h"
#include "WindowSettings.h"
#include "core/GameApplication.h"
#include "core/Global.h"
#include "core/MyJniClass.h"
#include "core/MySqilteObjec.h"
#include "economy/BodyPowerTimeCheck.h"
#include "economy/TopUI.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/null/NullAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/JobQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/FontRasterizer.h"
#include "engine/render/SceneNodeTypes.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/SceneNodeTypes.h"
#include "game/GameScene.h"
#include "game/MapManager.h"
#include "game/check/LevelCheck.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayRecorder.h"
#include "host/DesktopControls.h"
#include "host/DesktopHost.h"
#include "menu/MainMenu.h"
#include "menu/SelectPass/SelectPassScene.h"
#include "menu/SelectPassRotate.h"
#include "menu/ShanPingLayer.h"

namespace {

// Generated with the other art; the same picture is the installed 256-pixel icon.
constexpr const char* kWindowIcon = "icons/jumpgame-256.png";

// Asset folders in the order of --help; false (with the message on stderr) when none will do.
bool setUpAssets(const CommandLine& options) {
    AssetSearch search;
    search.option = options.assetsDir;
    if (const char* env = std::getenv("JUMPGAME_ASSETS")) search.environment = env;
    search.executableDir = runningExecutableDir();
    search.buildTree = {JUMPGAME_ASSET_DIR, JUMPGAME_SOURCE_ASSET_DIR};
    AssetFolders found = findAssetFolders(search);
    if (!found.found()) {
        std::fprintf(stderr, "jumpgame: %s\n", found.error.c_str());
        return false;
    }
    if (!found.warning.empty()) eng::log("jumpgame: %s", found.warning.c_str());
    eng::FileUtils::getInstance()->setSearchPaths(found.searchPaths);
    return true;
}

bool onMenu() {
    return !dynamic_cast<GameScene*>(eng::Director::getInstance()->getRunningScene());
}

// The scene the game opens with: the level (with the lives of an attempt, unless it plays a
// replay: a replay is one attempt, so a lost level ends on the fail screen instead of starting
// over under the replay's remaining input), the cave select or the chapter wheel (a replay
// that starts there) asked for, else the splash, which leaves the hub to be built by the
// loading screen. `built` tells whether it could be made.
eng::Scene* firstScene(int level, bool cave, bool atWheel, bool lives, bool& built) {
    eng::Scene* scene = nullptr;
    if (cave) {
        scene = SelectPassScene::createScene();
        if (!scene)
            std::fprintf(stderr, "jumpgame: the cave level select cannot be built (the log says why)\n");
    } else if (atWheel) {
        scene = SelectPassRotate::scene();
        if (!scene) std::fprintf(stderr, "jumpgame: the chapter wheel cannot be built (the log says why)\n");
    } else if (level <= 0) {
        scene = ShanPingLayer::scene();
        if (!scene) std::fprintf(stderr, "jumpgame: the splash cannot be built (the log says why)\n");
    } else {
        Global* hub = Global::getInstance();
        hub->setPassIndex(level);
        if (lives) hub->initRestartChance();
        scene = GameScene::scene();
        if (!scene) std::fprintf(stderr, "jumpgame: level %d cannot be built (the log says why)\n", level);
    }
    built = scene != nullptr;
    return scene;
}

// --record FILE: the file is made before the window opens, so a run is never played into a
// path that cannot take it.
bool writeRecording(const std::string& path, const ReplayRecorder& recorder) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << recorder.text();
    out.close();
    return bool(out);
}

LevelOutcome runningOutcome() {
    GameScene* scene = Global::getInstance()->gameScene;
    return scene ? scene->getLevelOutcome() : LevelOutcome{};
}

// --check-level: each file is loaded and built as a level; one line per fault on stdout. The
// check keeps its save database in a folder of its own, so the player's progress is never
// touched.
int checkLevels(const CommandLine& options) {
    int faulty = 0;
    for (const std::string& file : options.checkLevels) {
        const std::vector<std::string> faults = levelcheck::checkLevelFile(file);
        for (const std::string& fault : faults) std::printf("%s: %s\n", file.c_str(), fault.c_str());
        if (faults.empty()) std::printf("%s: no faults\n", file.c_str());
        faulty += !faults.empty();
    }
    std::fflush(stdout);
    if (faulty)
        std::fprintf(stderr, "jumpgame: %d of %zu level files have faults\n", faulty,
                     options.checkLevels.size());
    eng::Director::destroyInstance();
    return faulty ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // First, before any worker thread has an arena, and before anything uses SQLite.
    keepBigBlocksReturnable();
    MySqilteObjec::tuneLibrary();
    CommandLine options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "jumpgame: %s\n%s", error.c_str(), commandLineHelp().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(commandLineHelp().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("jumpgame %s\n", JUMPGAME_VERSION);
        return 0;
    }

    // Opened before anything is made, so that a file that cannot be written stops the run at once.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> saveStates(nullptr, &std::fclose);
    if (!options.saveStatesPath.empty()) {
        saveStates.reset(std::fopen(options.saveStatesPath.c_str(), "w"));
        if (!saveStates) {
            std::fprintf(stderr, "jumpgame: cannot write the save states to %s: %s\n",
                         options.saveStatesPath.c_str(), std::strerror(errno));
            return 2;
        }
    }

    // A monkey plays on a save of its own unless it is given one.
    std::string monkeyFolder;
    if (options.monkeySeed && options.dataDir.empty()) {
        monkeyFolder = makeMonkeyDataFolder(error);
        if (monkeyFolder.empty()) {
            std::fprintf(stderr, "jumpgame: %s\n", error.c_str());
            return 1;
        }
        options.dataDir = monkeyFolder;
    }

    eng::FileUtils::setApplicationName("jumpgame");
    std::string checkDataDir;
    if (!options.checkLevels.empty() && options.dataDir.empty()) {
        char folderTemplate[] = "/tmp/jumpgame-check-data-XXXXXX";
        if (const char* made = mkdtemp(folderTemplate)) checkDataDir = made;
        if (checkDataDir.empty()) {
            std::fprintf(stderr, "jumpgame: no temporary folder for the check's save database\n");
            return 1;
        }
        options.dataDir = checkDataDir;
    }
    DesktopFolders folders;
    if (!setUpDesktopFolders(options.dataDir, folders, error)) {
        std::fprintf(stderr, "jumpgame: %s\n", error.c_str());
        return 1;
    }
    if (!setUpAssets(options)) return 1;
    if (options.seed) eng::fixRandomSeed(*options.seed);

    std::optional<ReplayRecorder> recorder;
    if (!options.recordPath.empty()) {
        recorder.emplace(options.level);
        if (!writeRecording(options.recordPath, *recorder)) {
            std::fprintf(stderr, "jumpgame: cannot write the recording to %s\n", options.recordPath.c_str());
            return 1;
        }
    }

    std::optional<Replay> replay;
    if (!options.replayPath.empty()) {
        // Paths on the command line are relative to the working directory, not to the assets.
        replay = Replay::load(std::filesystem::absolute(options.replayPath).string());
        if (!replay) {
            std::fprintf(stderr, "jumpgame: cannot play the replay %s (the log line above says why)\n",
                         options.replayPath.c_str());
            return 1;
        }
        if (replay->startsAtWheel() && (options.level != 0 || options.cave)) {
            std::fprintf(
                stderr,
                "jumpgame: the replay %s starts at the chapter wheel; it takes no --level or --cave\n",
                options.replayPath.c_str());
            return 2;
        }
        if (replay->startsAtSplash() && (options.level != 0 || options.cave)) {
            std::fprintf(stderr,
                         "jumpgame: the replay %s starts at the splash; it takes no --level or --cave\n",
                         options.replayPath.c_str());
            return 2;
        }
        if (options.level == 0 && !replay->startsAtWheel() && !replay->startsAtSplash())
            options.level = replay->level();
    }
    if (options.level > 0 &&
        !eng::FileUtils::getInstance()->isFileExist(MapManager::levelFileName(options.level))) {
        std::fprintf(stderr, "jumpgame: level %d does not exist (no %s among the assets)\n", options.level,
                     MapManager::levelFileName(options.level).c_str());
        return 1;
    }

    // The window's libraries are loaded only for a window. Headless runs lay text out too (hit
    // areas and layouts follow the labels' sizes), with FreeType: the same sizes as SDL_ttf's.
    // Its library is loaded with the first text, so a run that shows none never maps it.
    const WindowBackends* window = nullptr;
    if (!options.headless && options.checkLevels.empty()) {
        window = loadWindowBackends(runningExecutableDir(), error);
        if (!window) {
            std::fprintf(stderr,
                         "jumpgame: cannot open a window: the window library does not load (%s).\n"
                         "Run jumpgame --headless to play without a window.\n",
                         error.c_str());
            return 1;
        }
    }
    eng::FontRasterizer::setInstance(window ? window->createFontRasterizer()
                                            : makeHeadlessText(runningExecutableDir()));
    eng::registerRenderSceneNodeTypes("font/HKYuanMini.ttf");
    eng::ui::registerSceneNodeTypes();

    if (!options.checkLevels.empty()) {
        eng::AudioEngine::setInstance(std::make_unique<eng::NullAudioEngine>());
        const int checked = checkLevels(options);
        eng::TextureCache::destroyInstance();
        eng::AudioEngine::destroyInstance();
        eng::FontRasterizer::destroyInstance();
        eng::setLogFile("");
        if (!checkDataDir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(checkDataDir, ignored);
        }
        return checked;
    }

    DesktopHost host;
    MyJniClass::setHostBridge(&host);

    // The top bar's back button leads to the main menu, a screen above its own layer.
    TopUI::setMainMenuFactory([] { return MainMenu::scene(); });
    const int level = options.level;
    const bool cave = options.cave;
    const bool atWheel = replay && replay->startsAtWheel();
    bool levelBuilt = false;
    // A recorded run is one attempt too, so that it plays back as the replay it becomes.
    const bool lives = !replay && !recorder;
    GameApplication::setFirstSceneFactory([level, cave, atWheel, lives, &levelBuilt] {
        return firstScene(level, cave, atWheel, lives, levelBuilt);
    });
    GameApplication app;

    // Before each frame of a replay the background work of the frames before it has finished,
    // so its results arrive in the same frame on every machine (the loading screen's last step
    // and with it every later frame of a replay from the splash).
    auto replayFrame = [&replay](unsigned frame) {
        eng::JobQueue::getInstance()->waitUntilIdle();
        replay->queueFrame(frame);
    };

    int rc = 0;
    // Headless, pictures matter only for their sizes (layouts, hit rectangles): their headers
    // are read, their pixels never decoded.
    if (options.headless) eng::TextureCache::getInstance()->setSizeOnly(true);
    if (options.autoplayFirst > 0) {
        eng::AudioEngine::setInstance(std::make_unique<eng::NullAudioEngine>());
        const std::string replays = options.replaysDir.empty()
                                        ? std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels"
                                        : std::filesystem::absolute(options.replaysDir).string();
        rc = runAutoplay(
            options.autoplayFirst, options.autoplayLast, replays,
            [&app](int autoLevel, const Replay& autoReplay) {
                // Each level starts as a `--headless --replay` run does (one attempt: no restart
                // chances): a new director, the level as the first scene, the replay's frames
                // from 1; the hub, the save database and the pictures' sizes carry over.
                eng::Director::destroyInstance();
                bool built = false;
                GameApplication::setFirstSceneFactory(
                    [autoLevel, &built] { return firstScene(autoLevel, false, false, false, built); });
                eng::HeadlessPlatform platform(autoReplay.lastFrame() + 1);
                platform.setBeforeFrame([&autoReplay](unsigned frame) { autoReplay.queueFrame(frame); });
                return platform.run(app) == 0 && built;
            },
            stdout);
    } else if (options.monkeySeed) {
        eng::AudioEngine::setInstance(std::make_unique<eng::NullAudioEngine>());
        MonkeyOptions monkey;
        monkey.seed = *options.monkeySeed;
        monkey.gameSeed = options.seed;
        monkey.frames = options.frames ? options.frames : kMonkeyFrames;
        monkey.savePath = eng::FileUtils::getInstance()->getWritablePath() + MySqilteObjec::kFileName;
        monkey.replaysDir = options.replaysDir.empty()
                                ? std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels"
                                : std::filesystem::absolute(options.replaysDir).string();
        monkey.saveStates = saveStates.get();
        rc = runMonkeyAndReport(monkey, app, stdout, stderr, folders.data + "jumpgame.log");
    } else if (options.headless) {
        eng::AudioEngine::setInstance(std::make_unique<eng::NullAudioEngine>());
        // A replay runs one frame past its last one; lastFrame() is capped, so this cannot wrap.
        unsigned frames = options.frames;
        if (replay && frames == 0) frames = replay->lastFrame() + 1;
        if (frames == 0) frames = 1;
        eng::HeadlessPlatform platform(frames);
        if (replay) platform.setBeforeFrame(replayFrame);
        rc = platform.run(app);
    } else {
        eng::WindowOptions windowOptions;
        windowOptions.fullscreen = options.fullscreen;
        // A run stopped by --frames or played from a replay is scripted (a screenshot, a
        // check): it neither uses nor changes the window the player left.
        const bool rememberWindow = options.frames == 0 && !replay;
        if (rememberWindow) loadWindowSettings(windowOptions);
        windowOptions.frameLimit = options.frames;
        windowOptions.screenshotPath = options.screenshot;
        if (recorder) {
            // Played as a replay plays: 1/60 s a frame, paced in real time.
            windowOptions.fixedFrameTime = 1.f / 60.f;
        }
        if (replay) {
            // The same frames as headless: 1/60 s each whatever the display does, ending where
            // the replay ends.
            windowOptions.fixedFrameTime = 1.f / 60.f;
            if (windowOptions.frameLimit == 0) windowOptions.frameLimit = replay->lastFrame() + 1;
            // Only the replay's input plays: a key or click in the window would change the run.
            windowOptions.liveInput = false;
            windowOptions.passKey = DesktopControls::isOwnKey;
        }
        windowOptions.iconPath = kWindowIcon;
        windowOptions.windowClass = JUMPGAME_APP_ID;
        windowOptions.controllerMappingsPath = folders.data + "gamecontrollerdb.txt";
        windowOptions.screenshotDir = folders.data;
        windowOptions.onScreenshot = [&host](const std::string& path) {
            host.showToast(path.empty() ? "截图没有保存成功" : "截图已保存：" + path);
        };
        std::unique_ptr<eng::WindowPlatform> platform = window->createPlatform(windowOptions);
        if (!platform->open()) {
            if (platform->failure() == eng::WindowPlatform::Failure::NoDisplay)
                std::fprintf(
                    stderr,
                    "jumpgame: cannot open a window: there is no display (DISPLAY and WAYLAND_DISPLAY "
                    "are not set or not reachable).\nRun jumpgame --headless to play without a window.\n");
            else
                std::fprintf(stderr,
                             "jumpgame: cannot open a window with OpenGL ES 2.0 (see the log above)\n");
            MyJniClass::setHostBridge(nullptr);
            return 1;
        }
        eng::AudioEngine::setInstance(window->createAudioEngine());
        DesktopControls::applySavedVolume();
        DesktopControls::install(onMenu);
        if (replay) platform->setBeforeFrame(replayFrame);
        bool recordingWritten = false;
        if (recorder) {
            eng::Director::getInstance()->setInputObserver(
                [&recorder](const eng::Director::DispatchedInput& input) { recorder->record(input); });
            platform->setBeforeFrame([&recorder](unsigned frame) { recorder->beginFrame(frame); });
            size_t eventsWritten = 0;
            unsigned writtenAt = 0;
            platform->setAfterFrame([&, eventsWritten, writtenAt](unsigned frame) mutable {
                recorder->endFrame(frame, runningOutcome());
                if (recordingWritten) return;
                if (!recorder->isComplete()) {
                    // The run so far, twice a second while it grows: a crash or a killed game
                    // keeps what was played, and a script driving the window sees its input
                    // arrive.
                    if (recorder->eventCount() != eventsWritten && frame >= writtenAt + 30) {
                        if (writeRecording(options.recordPath, *recorder))
                            eventsWritten = recorder->eventCount();
                        writtenAt = frame;
                    }
                    return;
                }
                // Written as soon as the level is decided: the player may play on.
                recordingWritten = writeRecording(options.recordPath, *recorder);
                host.showToast(recordingWritten ? "录像已保存：" + options.recordPath : "录像没有保存成功");
            });
        }
        rc = platform->run(app);
        if (recorder) {
            eng::Director::getInstance()->setInputObserver(nullptr);
            if (!recordingWritten) recordingWritten = writeRecording(options.recordPath, *recorder);
            if (recordingWritten) {
                // As a replay run ends: the players and the result, to compare a playback with.
                std::fputs(Replay::describePlayers().c_str(), stdout);
                std::printf("%s\n%s\n", Replay::levelLine().c_str(), Replay::resultLine().c_str());
                std::printf("recorded %zu events of level %d to %s\n", recorder->eventCount(), options.level,
                            options.recordPath.c_str());
            } else {
                std::fprintf(stderr, "jumpgame: cannot write the recording to %s\n",
                             options.recordPath.c_str());
                rc = 1;
            }
        }
        if (rememberWindow) saveWindowSettings(platform->windowGeometry());
        DesktopControls::uninstall();
    }
    if (replay) {
        if (!levelBuilt) {
            if (replay->startsAtSplash())
                std::fprintf(stderr,
                             "jumpgame: the replay's first screen could not be built (the log says why)\n");
            else if (!atWheel)
                std::fprintf(stderr,
                             "jumpgame: the replay's level %d could not be built (the log says why)\n",
                             Global::getInstance()->getPassIndex());
            rc = 1;
        } else {
            std::fputs(Replay::describePlayers().c_str(), stdout);
            std::printf("%s\n%s\n", Replay::levelLine().c_str(), Replay::resultLine().c_str());
            if (replay->expectation()) {
                const std::string mismatch = Replay::checkExpectation(*replay->expectation());
                if (!mismatch.empty()) {
                    std::fprintf(stderr, "jumpgame: replay %s: %s\n", options.replayPath.c_str(),
                                 mismatch.c_str());
                    rc = 1;
                }
            }
        }
    }

    MyJniClass::setHostBridge(nullptr);
    // The stamina clock writes the save database through the hub: it ends before anything
    // goes. Background work ends next: its results go to the director.
    if (Global::hasInstance()) Global::getInstance()->getBodyPowerTime()->stopWorkers();
    eng::JobQueue::destroyInstance();
    eng::Director::destroyInstance();
    eng::TextureCache::destroyInstance();
    eng::AudioEngine::destroyInstance();
    eng::FontRasterizer::destroyInstance();
    if (!monkeyFolder.empty()) {
        std::error_code ec;
        if (rc == 0)
            std::filesystem::remove_all(monkeyFolder, ec);
        else
            std::fprintf(stderr, "jumpgame: the monkey's save and log are kept in %s\n",
                         monkeyFolder.c_str());
    }
    return rc;
}

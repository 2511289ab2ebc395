// jumpgame: parses the command line, picks the backends (window or headless, sound device or
// silence) and runs the application.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "CommandLine.h"
#include "core/GameApplication.h"
#include "core/Global.h"
#include "core/MyJniClass.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/null/NullAudioEngine.h"
#include "engine/audio/sdl/SdlAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/FontRasterizer.h"
#include "engine/render/SceneNodeTypes.h"
#include "engine/render/TextureCache.h"
#include "engine/render/ttf/TtfFontRasterizer.h"
#include "engine/ui/SceneNodeTypes.h"
#include "game/GameScene.h"
#include "game/replay/Replay.h"
#include "host/DesktopHost.h"

namespace {

void setUpFiles(const CommandLine& options) {
    eng::FileUtils::setApplicationName("jumpgame");
    auto* files = eng::FileUtils::getInstance();
    files->setSearchPaths({JUMPGAME_ASSET_DIR, JUMPGAME_SOURCE_ASSET_DIR});
    files->setWritablePath(options.dataDir.empty() ? eng::FileUtils::defaultWritablePath()
                                                   : std::filesystem::absolute(options.dataDir).string());
    eng::setLogFile(files->getWritablePath() + "jumpgame.log");
}

// The scene the game opens with: the level asked for, or the highest level unlocked so far.
eng::Scene* firstScene(int level) {
    Global* hub = Global::getInstance();
    if (level > 0) hub->setPassIndex(level);
    if (hub->getPassIndex() < 1) hub->setPassIndex(1);
    return GameScene::scene();
}

}  // namespace

int main(int argc, char** argv) {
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

    setUpFiles(options);
    if (options.seed) eng::fixRandomSeed(*options.seed);

    std::optional<Replay> replay;
    if (!options.replayPath.empty()) {
        // Paths on the command line are relative to the working directory, not to the assets.
        replay = Replay::load(std::filesystem::absolute(options.replayPath).string());
        if (!replay) return 1;
        if (options.level == 0) options.level = replay->level();
    }

    if (options.headless)
        eng::AudioEngine::setInstance(std::make_unique<eng::NullAudioEngine>());
    else
        eng::AudioEngine::setInstance(eng::SdlAudioEngine::create());

    // Headless runs lay text out too: hit areas and layouts follow the labels' sizes.
    eng::FontRasterizer::setInstance(eng::TtfFontRasterizer::create());
    eng::registerRenderSceneNodeTypes("font/HKYuanMini.ttf");
    eng::ui::registerSceneNodeTypes();

    DesktopHost host;
    MyJniClass::setHostBridge(&host);

    const int level = options.level;
    GameApplication::setFirstSceneFactory([level] { return firstScene(level); });
    GameApplication app;

    int rc = 0;
    if (options.headless) {
        unsigned frames = options.frames;
        if (replay && frames == 0) frames = replay->lastFrame() + 1;
        if (frames == 0) frames = 1;
        eng::HeadlessPlatform platform(frames);
        if (replay) platform.setBeforeFrame([&replay](unsigned frame) { replay->queueFrame(frame); });
        rc = platform.run(app);
    } else {
        eng::SdlPlatformOptions windowOptions;
        windowOptions.fullscreen = options.fullscreen;
        windowOptions.frameLimit = options.frames;
        windowOptions.screenshotPath = options.screenshot;
        eng::SdlPlatform platform(windowOptions);
        if (replay) platform.setBeforeFrame([&replay](unsigned frame) { replay->queueFrame(frame); });
        rc = platform.run(app);
    }
    if (replay) std::fputs(Replay::describePlayers().c_str(), stdout);

    MyJniClass::setHostBridge(nullptr);
    // Decodes still running would hand their textures to a director that is gone.
    eng::TextureCache::getInstance()->waitForAsyncDecodes();
    eng::Director::destroyInstance();
    eng::TextureCache::destroyInstance();
    eng::AudioEngine::destroyInstance();
    eng::FontRasterizer::destroyInstance();
    return rc;
}

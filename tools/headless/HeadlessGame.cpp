/*
 * Points the engine at a private data folder, the asset folders, a log sink and a silent sound
 * engine, and takes the set-up down again with the Game object. A Game has to be made first and
 * outlive the levels played; startLevel() may then be called again and again, each time on a new
 * director. hiddenWindow() is independent of both and keeps its one window.
 */
#include "tools/headless/HeadlessGame.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/Global.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/null/NullAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/FontRasterizer.h"
#include "engine/render/SceneNodeTypes.h"
#include "engine/render/TextureCache.h"
#include "engine/render/ttf/TtfFontRasterizer.h"
#include "engine/ui/SceneNodeTypes.h"
#include "game/GameScene.h"

namespace headless {

Game::Game(const std::string& name, unsigned features, const std::string& assets)
    : text_((features & kText) != 0) {
    std::string dir = "/tmp/" + name + "-XXXXXX";
    if (!mkdtemp(dir.data())) {
        std::fprintf(stderr, "%s: cannot make a data folder in /tmp\n", name.c_str());
        // dataDir_ stays empty, which is how ready() and the destructor know that nothing was set
        // up.
        return;
    }
    dataDir_ = dir;
    eng::FileUtils::setApplicationName("jumpgame");
    eng::FileUtils* files = eng::FileUtils::getInstance();
    if (assets.empty())
        files->setSearchPaths({JUMPGAME_ASSET_DIR, JUMPGAME_SOURCE_ASSET_DIR});
    else
        files->setSearchPaths({assets, JUMPGAME_ASSET_DIR, JUMPGAME_SOURCE_ASSET_DIR});
    files->setWritablePath(dataDir_);
    if (features & kLog)
        eng::setLogSink([](const std::string& line, void*) { std::fprintf(stderr, "%s\n", line.c_str()); },
                        nullptr);
    else
        eng::setLogSink([](const std::string&, void*) {}, nullptr);
    eng::AudioEngine::setInstance(std::make_unique<eng::NullAudioEngine>());
    if (text_) {
        eng::FontRasterizer::setInstance(eng::TtfFontRasterizer::create());
        eng::registerRenderSceneNodeTypes("font/HKYuanMini.ttf");
        eng::ui::registerSceneNodeTypes();
    }
}

Game::~Game() {
    if (dataDir_.empty()) return;
    // The director goes first, and its scene with it, while the hub, sound engine and textures
    // that the scene may use still exist.
    eng::Director::destroyInstance();
    Global::destroyInstanceForTests();
    eng::AudioEngine::destroyInstance();
    eng::TextureCache::destroyInstance();
    if (text_) eng::FontRasterizer::destroyInstance();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

bool startLevel(int level) {
    // Ends the level still running before the hub gets the new index. When the new one cannot be
    // built, the old one is therefore gone too.
    eng::Director::destroyInstance();
    Global::getInstance()->setPassIndex(level);
    eng::Scene* scene = GameScene::scene();
    if (!scene) return false;
    eng::Director::getInstance()->runWithScene(scene);
    return true;
}

eng::SdlGLContext* hiddenWindow() {
    // Never destroyed: the benchmarks that share it run until main() returns.
    static eng::SdlGLContext* window = [] {
        auto made = std::make_unique<eng::SdlGLContext>();
        // The initializer runs once, so a failed attempt is kept as null and not repeated.
        return made->create(1280, 720, true, false) ? made.release() : nullptr;
    }();
    return window;
}

}  // namespace headless

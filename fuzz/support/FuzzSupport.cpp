/*
 * Prepares one process for repeated engine runs and provides the helpers the runs share. setUp()
 * must come first: it makes the temporary root below which writeAsset() and scratchDir() put their
 * files, then readies the engine and starts an empty scene. The root and asset paths are shared
 * strings filled in there once, and the root is deleted when the process exits.
 */
#include "fuzz/support/FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/render/FontRasterizer.h"
#include "engine/render/SceneNodeTypes.h"
#include "engine/render/ttf/TtfFontRasterizer.h"
#include "engine/ui/SceneNodeTypes.h"

namespace fuzz {

namespace {

std::string g_root;
std::string g_assets;

// The error code overload keeps a failed delete from throwing out of an exit handler, which would
// terminate the process.
void removeRoot() {
    std::error_code ec;
    if (!g_root.empty()) std::filesystem::remove_all(g_root, ec);
}

}  // namespace

void setUp() {
    static const bool done = [] {
        if (!std::getenv("FUZZ_LOG")) eng::setLogSink([](const std::string&, void*) {}, nullptr);
        // In memory where there is such a folder: the settings and the save database sync
        // every write to the disk, which would be most of a run's time.
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        // mkdtemp() replaces the six X characters in place, so it needs this writable string.
        std::string tmpl = (base / "jumpgame-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        g_root = tmpl;
        // Registered after g_root was constructed, so at exit this runs before that string is
        // destroyed.
        std::atexit(removeRoot);
        g_assets = g_root + "/assets";
        std::filesystem::create_directories(g_assets);

        eng::FileUtils::setApplicationName("jumpgame");
        eng::FileUtils* files = eng::FileUtils::getInstance();
        files->setSearchPaths({g_assets, JUMPGAME_ASSET_DIR, JUMPGAME_SOURCE_ASSET_DIR});
        files->setWritablePath(g_root + "/data");
        eng::FontRasterizer::setInstance(eng::TtfFontRasterizer::create());
        eng::registerRenderSceneNodeTypes("font/HKYuanMini.ttf");
        eng::ui::registerSceneNodeTypes();
        eng::fixRandomSeed(1);
        eng::Director* director = eng::Director::getInstance();
        director->setRenderer(&renderer());
        director->runWithScene(eng::Scene::create());
        return true;
    }();
    (void)done;
}

const std::string& assetRoot() {
    return g_assets;
}

// The name must be relative, since joining an absolute path would drop g_assets. "map/fuzz.tmx"
// first makes the map folder. The stream closes on return, so a reader can open the file straight
// away.
void writeAsset(const std::string& name, const uint8_t* data, size_t size) {
    const std::filesystem::path path = std::filesystem::path(g_assets) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string scratchDir(const std::string& name) {
    const std::string dir = g_root + "/" + name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

DiscardRenderer& renderer() {
    // Allocated and not deleted, so the pointer given to the director stays valid through static
    // destruction.
    static DiscardRenderer* r = new DiscardRenderer();
    return *r;
}

void stepFrames(int frames) {
    for (int i = 0; i < frames; ++i) eng::Director::getInstance()->stepFrame(1.f / 60.f);
}

void endRun() {
    eng::Director* director = eng::Director::getInstance();
    director->replaceScene(eng::Scene::create());
    director->stepFrame(1.f / 60.f);
    eng::AutoreleasePool::instance().drain();
}

}  // namespace fuzz

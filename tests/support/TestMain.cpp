/*
 * Sets the engine up once per test binary, runs the tests inside a temporary root folder and
 * removes that folder at the end. main() must fill g_root before anything asks for a writable
 * folder, since each one is made below it. A LogCapture registers itself as the engine's log sink,
 * and one mutex guards its lines while they are added and counted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/JobQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/FontRasterizer.h"
#include "engine/render/SceneNodeTypes.h"
#include "engine/render/ttf/TtfFontRasterizer.h"
#include "engine/ui/SceneNodeTypes.h"
#include "tests/support/TestEnv.h"

namespace testenv {

namespace {
std::string g_root;
int g_counter = 0;
std::mutex g_logMutex;
}  // namespace

const std::string& rootDir() {
    return g_root;
}

std::string freshWritableDir() {
    // main() takes w1, so the first call from a test gets w2.
    std::string dir = g_root + "/w" + std::to_string(++g_counter);
    std::filesystem::create_directories(dir);
    eng::FileUtils::getInstance()->setWritablePath(dir);
    eng::FileUtils::getInstance()->setConfigPath("");  // settings beside the save again
    // Dropped after the paths have changed, so the next use reads from the new folder.
    eng::SettingsStore::destroyInstance();
    return dir;
}

std::string fixturesDir() {
    return std::string(JUMPGAME_SOURCE_DIR) + "/tests/fixtures";
}

LogCapture::LogCapture() {
    eng::setLogSink(&LogCapture::sink, this);
}
LogCapture::~LogCapture() {
    // Clears the sink and restores no earlier one, so two captures must not overlap.
    eng::setLogSink(nullptr, nullptr);
}

void LogCapture::sink(const std::string& line, void* self) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    static_cast<LogCapture*>(self)->lines_.push_back(line);
}

bool LogCapture::contains(const std::string& fragment) const {
    return count(fragment) > 0;
}

// Counts lines, not occurrences: a line holding the fragment twice adds one.
size_t LogCapture::count(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(g_logMutex);
    size_t n = 0;
    for (const auto& l : lines_)
        if (l.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace testenv

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string tmpl = (std::filesystem::temp_directory_path() / "jumpgame-test-XXXXXX").string();
    // mkdtemp() replaces the X's in place, so tmpl holds the real path afterwards.
    if (!mkdtemp(tmpl.data())) return 2;
    testenv::g_root = tmpl;
    // What the game's executable sets up at start.
    eng::FileUtils::setApplicationName("jumpgame");
    eng::FontRasterizer::setInstance(eng::TtfFontRasterizer::create());
    eng::registerRenderSceneNodeTypes("font/HKYuanMini.ttf");
    eng::ui::registerSceneNodeTypes();
    eng::FileUtils::getInstance()->setSearchPaths(
        {JUMPGAME_ASSET_DIR, JUMPGAME_SOURCE_ASSET_DIR, testenv::fixturesDir()});
    testenv::freshWritableDir();
    eng::fixRandomSeed(testenv::kRandomSeed);
    int rc = RUN_ALL_TESTS();
    eng::JobQueue::destroyInstance();
    eng::FontRasterizer::destroyInstance();
    std::error_code ec;
    // With an error code remove_all() reports failure without throwing, so the tests' result is
    // still returned.
    std::filesystem::remove_all(testenv::g_root, ec);
    return rc;
}

// The pictures of a level asked for ahead: the list holds every picture a level shows while it
// is built and played (its committed replays, won and lost), names only files that exist, and a
// prefetch puts them in the texture cache without changing how the level plays. Headless runs
// that read only picture sizes ask for nothing ahead.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/io/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "game/GameBgLayer.h"
#include "game/GamePlayer.h"
#include "game/LevelPictures.h"
#include "game/MapManager.h"
#include "tests/game/game/LevelTestSupport.h"
#include "tests/support/BusyWorkers.h"

namespace {

std::string replayPath(const std::string& name) {
    return std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels/" + name + ".replay";
}

// Every committed replay of a level: "level7", "level7-lose".
std::vector<std::string> committedReplays() {
    std::vector<std::string> names;
    for (int n = 1; n <= 76; ++n)
        for (const std::string suffix : {"", "-lose"}) {
            const std::string name = "level" + std::to_string(n) + suffix;
            if (std::filesystem::exists(replayPath(name))) names.push_back(name);
        }
    return names;
}

std::vector<int> levelsWithAFile() {
    std::vector<int> levels;
    for (int n = 1; n <= 76; ++n)
        if (eng::FileUtils::getInstance()->isFileExist(MapManager::levelFileName(n))) levels.push_back(n);
    return levels;
}

std::set<std::string> fullPaths(const std::vector<std::string>& files) {
    std::set<std::string> paths;
    for (const std::string& file : files)
        paths.insert(eng::FileUtils::getInstance()->fullPathForFilename(file));
    return paths;
}

// Each test starts and ends with a new texture cache: nothing cached, nothing in flight (a
// hand-over still queued when a director goes would otherwise leave its request behind).
class LevelPicturesTest : public leveltest::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        eng::TextureCache::destroyInstance();
    }
    void TearDown() override {
        LevelFixture::TearDown();
        eng::TextureCache::destroyInstance();
    }
    static eng::TextureCache* cache() { return eng::TextureCache::getInstance(); }
};

class PlayedLevelPictures : public LevelPicturesTest, public ::testing::WithParamInterface<std::string> {};

// Played to its end without the result screens (their pictures are not the level's) and
// without chance restarts (the same level again).
TEST_P(PlayedLevelPictures, EveryPictureTheLevelShowsIsListed) {
    auto replay = Replay::load(replayPath(GetParam()));
    ASSERT_TRUE(replay);
    const std::set<std::string> listed = fullPaths(LevelPictures::forLevel(replay->level()));
    ASSERT_FALSE(listed.empty());
    ASSERT_NE(startLevel(replay->level()), nullptr);
    Global::getInstance()->levelOutcomeListener = nullptr;
    play(*replay);
    for (const std::string& key : cache()->getCachedKeys())
        EXPECT_TRUE(listed.count(key)) << key << " is shown but not in the level's pictures";
}

INSTANTIATE_TEST_SUITE_P(Committed, PlayedLevelPictures, ::testing::ValuesIn(committedReplays()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(LevelPicturesTest, ListsOnlyFilesThatExistEachOnce) {
    const std::vector<int> levels = levelsWithAFile();
    ASSERT_FALSE(levels.empty());
    testenv::LogCapture log;
    for (int n : levels) {
        const std::vector<std::string> files = LevelPictures::forLevel(n);
        ASSERT_FALSE(files.empty()) << "level " << n;
        EXPECT_EQ(files.front(), GameBgLayer::backgroundFileName(n)) << "the build's first picture";
        EXPECT_NE(std::find(files.begin(), files.end(),
                            "map/tiles/chapter" + std::to_string((n - 1) / 19) + ".png"),
                  files.end())
            << "level " << n << " without its tileset";
        EXPECT_EQ(fullPaths(files).size(), files.size()) << "level " << n << " lists a picture twice";
        for (const std::string& file : files)
            EXPECT_TRUE(eng::FileUtils::getInstance()->isFileExist(file)) << "level " << n << ": " << file;
    }
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

// A caller that already read the equipped character (a level being played) gets the same list
// as one that leaves the reading to the list; another name shows in the players' frames.
TEST_F(LevelPicturesTest, TheEquippedCharacterGivenByTheCallerNamesThePlayersFrames) {
    const std::string equipped = GamePlayer::equippedCharacterName();
    const std::string other = "someoneElse";
    for (int n : {1, 5}) {
        EXPECT_EQ(LevelPictures::forLevel(n, &equipped), LevelPictures::forLevel(n)) << n;
        const std::vector<std::string> files = LevelPictures::forLevel(n, &other);
        EXPECT_NE(std::find(files.begin(), files.end(), "player/someoneElse/stay0.png"), files.end()) << n;
    }
}

TEST_F(LevelPicturesTest, ALevelWithoutAFileHasNoPicturesAndIsNotLogged) {
    testenv::LogCapture log;
    for (int n : {0, -3, 77, 100000}) {  // (the levels tests write are numbered from 901)
        EXPECT_TRUE(LevelPictures::forLevel(n).empty()) << n;
        LevelPictures::prefetch(n);
    }
    EXPECT_EQ(cache()->pendingAsyncCount(), 0u);
    EXPECT_EQ(cache()->getTextureCount(), 0u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

// What the build asks for, it finds cached: it loads nothing of its own.
TEST_F(LevelPicturesTest, APrefetchedLevelBuildsFromTheCache) {
    for (int n : {1, 5}) {
        LevelPictures::prefetch(n);
        cache()->waitForAsyncDecodes();
        step();  // the decodes are handed over
        const std::vector<std::string> before = cache()->getCachedKeys();
        EXPECT_EQ(before.size(), LevelPictures::forLevel(n).size());
        ASSERT_NE(startLevel(n), nullptr);
        EXPECT_EQ(cache()->getCachedKeys(), before) << "level " << n;
        TearDown();
        SetUp();
    }
}

// How far the prefetch has come when the level starts: not asked for, still queued (every worker
// held), decoded but not handed over, or handed over. The build finds or takes over each picture
// without waiting for a held worker, the hand-overs that follow replace no texture the scene
// already shows, and the level plays exactly as from a cold cache.
enum class Prefetch { None, Queued, Decoded, HandedOver };

class LevelPicturesThreadTest : public LevelPicturesTest, public ::testing::WithParamInterface<Prefetch> {};

TEST_P(LevelPicturesThreadTest, TheBuildTakesOverThePrefetchAndPlaysTheSame) {
    auto replay = Replay::load(replayPath("level1"));
    ASSERT_TRUE(replay);
    const std::vector<std::string> listed = LevelPictures::forLevel(1);
    testenv::LogCapture log;
    std::map<std::string, eng::Texture2D*> built;
    {
        std::optional<testenv::BusyWorkers> busy;
        if (GetParam() == Prefetch::Queued) busy.emplace();
        if (GetParam() != Prefetch::None) LevelPictures::prefetch(1);
        // Held workers: every picture is still waiting for one.
        if (GetParam() == Prefetch::Queued) {
            EXPECT_EQ(cache()->pendingAsyncCount(), listed.size());
        } else if (GetParam() == Prefetch::None) {
            EXPECT_EQ(cache()->pendingAsyncCount(), 0u);
        }
        if (GetParam() == Prefetch::Decoded || GetParam() == Prefetch::HandedOver)
            cache()->waitForAsyncDecodes();
        if (GetParam() == Prefetch::HandedOver) eng::Director::getInstance()->stepFrame(leveltest::kDt);
        ASSERT_NE(startLevel(1), nullptr);
        Global::getInstance()->levelOutcomeListener = nullptr;  // the win screen's pictures are its own
        for (const std::string& key : cache()->getCachedKeys()) built[key] = cache()->getTextureForKey(key);
    }  // the held workers go on
    cache()->waitForAsyncDecodes();
    play(*replay);
    EXPECT_EQ(Replay::resultLine().rfind("result won stars 3", 0), 0u) << Replay::resultLine();
    EXPECT_EQ(cache()->pendingAsyncCount(), 0u);
    for (const auto& [key, texture] : built)
        EXPECT_EQ(cache()->getTextureForKey(key), texture) << key << " was replaced by a later hand-over";
    if (GetParam() != Prefetch::None) {
        // Every prefetched picture arrived, the ones the build did not need too.
        EXPECT_EQ(cache()->getCachedKeys().size(), listed.size());
        for (const std::string& file : listed) EXPECT_NE(cache()->getTextureForKey(file), nullptr) << file;
    }
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

std::string prefetchName(const ::testing::TestParamInfo<Prefetch>& param) {
    static const char* const names[] = {"None", "Queued", "Decoded", "HandedOver"};
    return names[int(param.param)];
}

INSTANTIATE_TEST_SUITE_P(Stages, LevelPicturesThreadTest,
                         ::testing::Values(Prefetch::None, Prefetch::Queued, Prefetch::Decoded,
                                           Prefetch::HandedOver),
                         prefetchName);

// Headless with size-only pictures, a header is read when the build needs it: nothing ahead.
TEST_F(LevelPicturesTest, SizeOnlyPicturesAreNotAskedForAhead) {
    cache()->setSizeOnly(true);
    LevelPictures::prefetch(1);
    EXPECT_EQ(cache()->pendingAsyncCount(), 0u);
    step();
    EXPECT_EQ(cache()->getTextureCount(), 0u);
}

}  // namespace

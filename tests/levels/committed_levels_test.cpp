// The committed levels: each opens as a proper level file that the level checker finds no
// fault in, and its committed replay (with a "level N" line and "expect won stars 3") wins it
// with all three stars, headless at 1/60 s.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/FileUtils.h"
#include "engine/io/TMXMapInfo.h"
#include "game/MapManager.h"
#include "game/check/LevelCheck.h"
#include "tests/game/game/LevelTestSupport.h"

namespace {

std::string replayPath(int level) {
    return std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels/level" + std::to_string(level) + ".replay";
}

// A level's losing replay (a fall, a spike, a wrong door), where the level has a way to lose.
std::string losingReplayPath(int level) {
    return std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels/level" + std::to_string(level) + "-lose.replay";
}

// The levels that exist so far, in play order: every level with a committed winning replay.
// Chapters are written by several authors at once, so the set has gaps until all 76 are in.
std::vector<int> committedLevels() {
    std::vector<int> levels;
    for (int n = 1; n <= 76; ++n)
        if (std::filesystem::exists(replayPath(n))) levels.push_back(n);
    return levels;
}

std::vector<int> levelsWithALosingReplay() {
    std::vector<int> levels;
    for (int n = 1; n <= 76; ++n)
        if (std::filesystem::exists(losingReplayPath(n))) levels.push_back(n);
    return levels;
}

class CommittedLevels : public leveltest::LevelFixture, public ::testing::WithParamInterface<int> {};

TEST_P(CommittedLevels, FileIsAProperLevel) {
    const int n = GetParam();
    const std::string file = MapManager::levelFileName(n);
    auto map = eng::TMXMapInfo::parse(file);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getMapWidth(), 32);
    EXPECT_EQ(map->getMapHeight(), 18);
    EXPECT_EQ(map->getTileSize(), eng::Size(40.f, 40.f));
    for (const char* group : {"physics", "player", "obstacle"})
        EXPECT_NE(map->getObjectGroup(group), nullptr) << group;
    ASSERT_EQ(map->getTilesets().size(), 1u);
    // The chapter's tileset, relative to the map: resolves in the build's asset folder, where the
    // tilesets are generated.
    const int chapter = (n - 1) / 19;
    EXPECT_EQ(map->getTilesets()[0].imageSource, "map/tiles/chapter" + std::to_string(chapter) + ".png");
    EXPECT_FALSE(map->getLayers().empty());
    const std::string xml = eng::FileUtils::getInstance()->getStringFromFile(file);
    EXPECT_NE(xml.find("encoding=\"csv\""), std::string::npos);
    EXPECT_EQ(xml.find("encoding=\"base64\""), std::string::npos);
    // Three stars to take and at least one door to win by.
    int stars = 0, doors = 0;
    for (const auto& object : map->getObjectGroup("obstacle")->getObjects()) {
        const std::string name = eng::valueForKey(object, "name").asString();
        stars += name == "star";
        doors += name == "door";
    }
    EXPECT_EQ(stars, 3);
    EXPECT_GE(doors, 1);
}

// Nobody walks off the screen: a player running and jumping towards either side stays on it
// (a pit may still let it fall out at the bottom).
TEST_P(CommittedLevels, NobodyLeavesTheScreenSideways) {
    const int n = GetParam();
    for (eng::KeyCode way : {eng::KeyCode::LEFT_ARROW, eng::KeyCode::RIGHT_ARROW}) {
        ASSERT_NE(startLevel(n), nullptr);
        key(way, true);
        key(eng::KeyCode::UP_ARROW, true);
        for (int frame = 0; frame < 300; ++frame) {
            step();
            for (GamePlayer* p : manager()->getPlayerVector()) {
                if (p->getStatus() != PLAYER_ALIVE) continue;
                const float x = p->getPixelPosition().x;
                ASSERT_GE(x, 0.f) << "level " << n << ", frame " << frame;
                ASSERT_LE(x, 1280.f) << "level " << n << ", frame " << frame;
            }
        }
        TearDown();
        SetUp();
    }
}

TEST_P(CommittedLevels, CheckerFindsNoFault) {
    const std::string file =
        std::string(JUMPGAME_SOURCE_DIR) + "/assets/map/level" + std::to_string(GetParam()) + ".tmx";
    EXPECT_EQ(levelcheck::checkLevelFile(file), std::vector<std::string>{});
}

TEST_P(CommittedLevels, ReplayWinsWithThreeStars) {
    const int n = GetParam();
    auto replay = Replay::load(replayPath(n));
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->level(), n);
    ASSERT_TRUE(replay->expectation());
    EXPECT_EQ(Replay::describe(*replay->expectation()), "won stars 3");
    ASSERT_NE(startLevel(n), nullptr);
    play(*replay);
    EXPECT_EQ(Replay::resultLine(), "result won stars 3") << Replay::describePlayers();
    EXPECT_EQ(Replay::checkExpectation(*replay->expectation()), "");
}

INSTANTIATE_TEST_SUITE_P(Committed, CommittedLevels, ::testing::ValuesIn(committedLevels()),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "level" + std::to_string(param.param);
                         });

class LosingReplays : public leveltest::LevelFixture, public ::testing::WithParamInterface<int> {};

TEST_P(LosingReplays, ReplayLosesTheLevel) {
    const int n = GetParam();
    auto replay = Replay::load(losingReplayPath(n));
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->level(), n);
    ASSERT_TRUE(replay->expectation());
    EXPECT_EQ(Replay::describe(*replay->expectation()), "failed");
    ASSERT_NE(startLevel(n), nullptr);
    play(*replay);
    EXPECT_EQ(Replay::resultLine(), "result failed") << Replay::describePlayers();
}

INSTANTIATE_TEST_SUITE_P(Committed, LosingReplays, ::testing::ValuesIn(levelsWithALosingReplay()),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "level" + std::to_string(param.param);
                         });

}  // namespace

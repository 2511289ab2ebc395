// The committed levels: each opens as a proper level file, and its committed replay (with a
// "level N" line and "expect won stars 3") wins it with all three stars, headless at 1/60 s.
#include <string>

#include "engine/io/FileUtils.h"
#include "engine/io/TMXMapInfo.h"
#include "game/MapManager.h"
#include "tests/game/game/LevelTestSupport.h"

namespace {

// The levels that exist so far, in play order.
constexpr int kLevelCount = 10;

std::string replayPath(int level) {
    return std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels/level" + std::to_string(level) + ".replay";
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
    // Relative to the map: resolves in the build's asset folder, where the tileset is generated.
    EXPECT_EQ(map->getTilesets()[0].imageSource, "map/tiles/chapter0.png");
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

INSTANTIATE_TEST_SUITE_P(Committed, CommittedLevels, ::testing::Range(1, kLevelCount + 1),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "level" + std::to_string(param.param);
                         });

}  // namespace

// The committed levels: each opens as a proper level file and its committed replay walks
// every player to the end of the level, headless at 1/60 s.
#include <cstdio>
#include <string>

#include "engine/io/FileUtils.h"
#include "engine/io/TMXMapInfo.h"
#include "game/MapManager.h"
#include "tests/game/level/LevelTestSupport.h"

namespace {

// Where a player must end: standing on a surface (body centre 30 pixels above it, give or
// take Box2D's skin) and short of the exit door, whose rectangle starts 30 pixels left of its
// centre, by more than half a player (the body is 26 pixels wide on each side of its centre).
struct EndZone {
    float surfaceY;
    float minX;
    float maxX;
};

struct DemoLevel {
    int number;
    std::vector<EndZone> players;  // in spawn order
};

const DemoLevel kDemoLevels[] = {
    {1, {{160.f, 900.f, 1140.f - 30.f - 30.f}}},
    {2, {{160.f, 900.f, 1140.f - 30.f - 30.f}}},
    {3, {{440.f, 900.f, 1140.f - 30.f - 30.f}, {120.f, 900.f, 1140.f - 30.f - 30.f}}},
};

std::string replayPath(int level) {
    return std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels/level" + std::to_string(level) + ".replay";
}

class DemoLevels : public leveltest::LevelFixture, public ::testing::WithParamInterface<DemoLevel> {};

TEST_P(DemoLevels, FileIsAProperLevel) {
    const int n = GetParam().number;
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
    EXPECT_EQ(map->getObjectGroup("player")->getObjects().size(), GetParam().players.size());
}

TEST_P(DemoLevels, ReplayWalksEveryPlayerToTheEnd) {
    const DemoLevel& level = GetParam();
    auto replay = Replay::load(replayPath(level.number));
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->level(), level.number);
    ASSERT_NE(startLevel(level.number), nullptr);
    play(*replay);

    const auto& players = manager()->getPlayerVector();
    ASSERT_EQ(players.size(), level.players.size()) << Replay::describePlayers();
    for (size_t i = 0; i < players.size(); ++i) {
        const EndZone& zone = level.players[i];
        const eng::Vec2 at = players[i]->getPixelPosition();
        SCOPED_TRACE(Replay::describePlayers());
        EXPECT_EQ(players[i]->getStatus(), PLAYER_ALIVE) << i;
        EXPECT_TRUE(players[i]->isOnGround()) << i;
        EXPECT_NEAR(at.y, zone.surfaceY + 30.f, 1.f) << i;
        EXPECT_GE(at.x, zone.minX) << i;
        EXPECT_LE(at.x, zone.maxX) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Committed, DemoLevels, ::testing::ValuesIn(kDemoLevels),
                         [](const ::testing::TestParamInfo<DemoLevel>& param) {
                             return "level" + std::to_string(param.param.number);
                         });

}  // namespace

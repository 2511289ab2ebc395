// The level scene and its terrain: what a level file's "physics" group becomes in the world,
// how the scene and its layers are put together, and what a level without objects does.
#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "engine/io/SettingsStore.h"
#include "engine/io/TMXTiledMap.h"
#include "engine/render/Sprite.h"
#include "game/GameBgLayer.h"
#include "game/GamePhysics.h"
#include "game/MapManager.h"
#include "hud/GameUILayer.h"
#include "menu/QX_NEW_HuoDong.h"
#include "tests/game/game/LevelTestSupport.h"

namespace {

using leveltest::LevelFixture;

// The terrain body's fixtures in the order they were made (Box2D lists the newest first).
std::vector<b2Fixture*> fixturesInOrder(b2Body* body) {
    std::vector<b2Fixture*> out;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) out.push_back(f);
    std::reverse(out.begin(), out.end());
    return out;
}

std::set<std::pair<float, float>> polygonCorners(const b2Fixture* f) {
    auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
    std::set<std::pair<float, float>> corners;
    for (int i = 0; i < poly->m_count; ++i) corners.insert({poly->m_vertices[i].x, poly->m_vertices[i].y});
    return corners;
}

class Terrain : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        ASSERT_NE(startFixture("terrain_kinds.tmx"), nullptr);
        fixtures = fixturesInOrder(layer()->getMapManager()->getTerrainBody());
    }
    std::vector<b2Fixture*> fixtures;
};

// Floor, chain and its twin, loop and its twin, ice, lava, untyped, polygon; the unknown
// object is skipped.
TEST_F(Terrain, OneStaticBodyAtTheOriginHoldsEveryKnownObject) {
    b2Body* body = layer()->getMapManager()->getTerrainBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), b2_staticBody);
    EXPECT_EQ(body->GetPosition(), b2Vec2(0.f, 0.f));
    EXPECT_EQ(body->GetUserData().pointer, 0u);
    ASSERT_EQ(fixtures.size(), 9u);
    for (b2Fixture* f : fixtures) {
        EXPECT_EQ(f->GetFriction(), 0.f);
        EXPECT_EQ(f->GetRestitution(), 0.f);
        EXPECT_EQ(f->GetDensity(), 1.f);
        EXPECT_FALSE(f->IsSensor());
        EXPECT_EQ(f->GetFilterData().categoryBits, 1u);
        EXPECT_EQ(f->GetFilterData().maskBits, 0xFFFFu);
        EXPECT_EQ(f->GetFilterData().groupIndex, 0);
    }
}

TEST_F(Terrain, FloorRectangleBecomesMetres) {
    // TMX (0, 688), 1280 x 32, in a 720-pixel map: the floor from (0, 0) to (40, 1) m.
    ASSERT_EQ(fixtures[0]->GetType(), b2Shape::e_polygon);
    const std::set<std::pair<float, float>> expected{{0.f, 0.f}, {40.f, 0.f}, {40.f, 1.f}, {0.f, 1.f}};
    EXPECT_EQ(polygonCorners(fixtures[0]), expected);
    EXPECT_EQ(gamephysics::fixtureRole(fixtures[0]), nullptr);
}

TEST_F(Terrain, ChainPointsLieAboveTheOriginAndTheLoopCloses) {
    // Origin TMX (100, 400) → (100, 320) from the bottom; points (0,0) (100,-50) (200,0).
    const b2Vec2 open[3] = {{100.f / 32, 320.f / 32}, {200.f / 32, 370.f / 32}, {300.f / 32, 320.f / 32}};
    ASSERT_EQ(fixtures[1]->GetType(), b2Shape::e_chain);
    auto* chain = static_cast<const b2ChainShape*>(fixtures[1]->GetShape());
    ASSERT_EQ(chain->m_count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chain->m_vertices[i], open[i]) << i;
    // Box2D 2.4 chains are one-sided, so the chain has a twin running backwards.
    auto* twin = static_cast<const b2ChainShape*>(fixtures[2]->GetShape());
    ASSERT_EQ(twin->m_count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(twin->m_vertices[i], open[2 - i]) << i;

    // The "loop" chain (origin x 400) joins its last point back to the first.
    auto* loop = static_cast<const b2ChainShape*>(fixtures[3]->GetShape());
    ASSERT_EQ(loop->m_count, 4);
    EXPECT_EQ(loop->m_vertices[0], b2Vec2(400.f / 32, 320.f / 32));
    EXPECT_EQ(loop->m_vertices[1], b2Vec2(500.f / 32, 370.f / 32));
    EXPECT_EQ(loop->m_vertices[2], b2Vec2(600.f / 32, 320.f / 32));
    EXPECT_EQ(loop->m_vertices[3], loop->m_vertices[0]);
    EXPECT_EQ(loop->GetChildCount(), 3);
    EXPECT_EQ(chain->GetChildCount(), 2);
}

TEST_F(Terrain, TypedRectanglesKeepTheirOwnTextsAndUntypedOnesHaveNone) {
    EXPECT_STREQ(gamephysics::fixtureRole(fixtures[5]), "ice");
    EXPECT_STREQ(gamephysics::fixtureRole(fixtures[6]), "lava");
    EXPECT_NE(gamephysics::fixtureRole(fixtures[5]), gamephysics::fixtureRole(fixtures[6]));
    EXPECT_TRUE(gamephysics::fixtureHasRole(fixtures[5], "ice"));
    EXPECT_FALSE(gamephysics::fixtureHasRole(fixtures[5], "lava"));
    EXPECT_EQ(gamephysics::fixtureRole(fixtures[7]), nullptr);
    EXPECT_EQ(fixtures[7]->GetUserData().pointer, 0u);
    // The texts stay put while the level runs.
    step(30);
    EXPECT_STREQ(gamephysics::fixtureRole(fixtures[5]), "ice");
    EXPECT_STREQ(gamephysics::fixtureRole(fixtures[6]), "lava");
}

TEST_F(Terrain, PolygonFromPolylinePoints) {
    ASSERT_EQ(fixtures[8]->GetType(), b2Shape::e_polygon);
    // Origin TMX (1000, 500) → (1000, 220); points (0,0) (60,0) (30,-40).
    const std::set<std::pair<float, float>> expected{
        {1000.f / 32, 220.f / 32}, {1060.f / 32, 220.f / 32}, {1030.f / 32, 260.f / 32}};
    EXPECT_EQ(polygonCorners(fixtures[8]), expected);
}

// Box2D 2.4 chains stop bodies from one side only; the level files draw chains either way and
// expect them solid from above.
TEST_F(LevelFixture, ChainsHoldPlayersWhicheverWayTheyAreDrawn) {
    ASSERT_NE(startFixture("chain_floors.tmx"), nullptr);
    step(90);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_NE(player(i), nullptr) << i;
        // The body rests on the chain (the feet are an edge, which chains do not touch).
        EXPECT_NEAR(player(i)->getPixelPosition().y, 100.f + 29.7f, 1.5f) << i;
        EXPECT_FALSE(player(i)->isOnGround()) << i;
    }
}

TEST_F(LevelFixture, UnknownAndUnbuildableTerrainIsSkippedWithALogLine) {
    testenv::LogCapture log;
    ASSERT_NE(startFixture("terrain_kinds.tmx"), nullptr);
    EXPECT_EQ(log.count("unknown name \"terraBlob\""), 1u);
}

// A terrain object at y="1e30" used to stop the game on a Box2D assertion: whatever lies
// far outside the level is skipped with a line, the rest of the level is built and plays.
TEST_F(LevelFixture, TerrainFarOutsideTheLevelIsSkippedBeforeItReachesBox2D) {
    testenv::LogCapture log;
    ASSERT_NE(startFixture("terrain_out_of_world.tmx"), nullptr);
    EXPECT_EQ(log.count("outside the level's world; skipped"), 5u);
    // Named in its line at the position it was given, which no int holds.
    EXPECT_EQ(log.count("\"star\" at (2147483648, 2147483648)"), 1u);
    EXPECT_EQ(fixturesInOrder(layer()->getMapManager()->getTerrainBody()).size(), 1u);
    step(60);
    ASSERT_EQ(manager()->getPlayerVector().size(), 1u);
    EXPECT_TRUE(player(0)->isOnGround());
}

TEST_F(LevelFixture, LevelWithOnlyTerrainBuildsAndSteps) {
    ASSERT_NE(startFixture("terrain_only.tmx"), nullptr);
    EXPECT_TRUE(manager()->getPlayerVector().empty());
    EXPECT_EQ(world()->GetBodyCount(), 1);
    step(120);
    EXPECT_EQ(eng::Director::getInstance()->getTotalFrames(), 120u);
    EXPECT_TRUE(manager()->getPlayerVector().empty());
}

TEST_F(LevelFixture, MissingLevelFileGivesNoSceneAndSaysWhichLevel) {
    testenv::LogCapture log;
    Global::getInstance()->setPassIndex(899);
    EXPECT_EQ(GameScene::scene(), nullptr);
    EXPECT_TRUE(log.contains("map/level899.tmx"));
    EXPECT_TRUE(log.contains("level 899 cannot be built"));
}

TEST_F(LevelFixture, SceneLayersManagersAndHubAreWiredUp) {
    Global* hub = Global::getInstance();
    hub->passStarNum = 5;
    hub->sceneChangeMark = 0;
    GameScene* game = startFixture("flat_floor.tmx");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(hub->gameScene, game);
    EXPECT_EQ(hub->gameLayer, game->getGameLayer());
    EXPECT_EQ(hub->gameBgLayer, game->getGameBgLayer());
    EXPECT_EQ(hub->passStarNum, 0);
    EXPECT_EQ(hub->sceneChangeMark, 3);
    EXPECT_EQ(game->getGameBgLayer()->getLocalZOrder(), 1);
    EXPECT_EQ(game->getGameLayer()->getLocalZOrder(), 2);
    EXPECT_EQ(game->getGameLayer()->getMapManager()->getLocalZOrder(), 3);
    EXPECT_EQ(game->getGameLayer()->getPlayerManager()->getLocalZOrder(), 7);
    EXPECT_EQ(game->getGameLayer()->getMapManager()->getTiledMapInfo()->getParent(),
              game->getGameLayer()->getMapManager());
    ASSERT_NE(game->getGameUILayer(), nullptr);
    EXPECT_EQ(game->getGameUILayer()->getLocalZOrder(), GameScene::kZControlLayer);
    EXPECT_EQ(Global::getInstance()->gameUILayer, game->getGameUILayer());
    EXPECT_EQ(audio->music, "sound/music/game.ogg");
    EXPECT_TRUE(audio->musicLoops);

    b2World* w = world();
    EXPECT_EQ(w->GetGravity(), b2Vec2(0.f, -10.f));
    EXPECT_TRUE(w->GetAllowSleeping());
    EXPECT_TRUE(w->GetContinuousPhysics());
}

// The online reward's countdown goes on while a level is played, and is stored every second.
TEST_F(LevelFixture, TheOnlineRewardCountdownTicksInTheLevel) {
    eng::SettingsStore* settings = eng::SettingsStore::getInstance();
    settings->setIntegerForKey("LingQu_Type", 1);
    settings->setIntegerForKey("QX_NEW_HuoDong_TimeFen", 3);
    settings->setIntegerForKey("QX_NEW_HuoDong_TimeMiao", 0);
    GameScene* game = startFixture("flat_floor.tmx");
    ASSERT_NE(game, nullptr);
    const auto& children = game->getGameLayer()->getChildren();
    ASSERT_FALSE(children.empty());
    EXPECT_NE(dynamic_cast<QX_NEW_HuoDong*>(children.back()), nullptr) << "the countdown is the last child";
    step(2 * 60 + 1);
    EXPECT_EQ(QX_NEW_HuoDong_TimeFen, 2);
    EXPECT_EQ(QX_NEW_HuoDong_TimeMiao, 58);
    EXPECT_EQ(settings->getIntegerForKey("QX_NEW_HuoDong_TimeFen"), 2);
    EXPECT_EQ(settings->getIntegerForKey("QX_NEW_HuoDong_TimeMiao"), 58);
    EXPECT_EQ(settings->getIntegerForKey("LingQu_Type"), 1);
}

TEST_F(LevelFixture, MusicStaysOffWhenSwitchedOff) {
    Global::getInstance()->isMusicOpen = false;
    ASSERT_NE(startFixture("terrain_only.tmx"), nullptr);
    EXPECT_TRUE(audio->music.empty());
}

TEST(GameBgLayerName, ChapterPictureByLevelNumber) {
    const std::pair<int, const char*> cases[] = {
        {1, "bg/backGround0.jpg"},  {19, "bg/backGround0.jpg"}, {20, "bg/backGround1.jpg"},
        {38, "bg/backGround1.jpg"}, {39, "bg/backGround2.jpg"}, {57, "bg/backGround2.jpg"},
        {58, "bg/backGround3.jpg"}, {76, "bg/backGround3.jpg"},
    };
    for (const auto& [level, file] : cases) EXPECT_EQ(GameBgLayer::backgroundFileName(level), file) << level;
}

TEST_F(LevelFixture, BackgroundSitsAtTheScreenCentre) {
    GameScene* game = startLevel(1);
    ASSERT_NE(game, nullptr);
    eng::Sprite* bg = game->getGameBgLayer()->getBackgroundSprite();
    if (!bg) GTEST_SKIP() << "backgrounds are not generated in this build";
    EXPECT_EQ(bg->getPosition(), eng::Vec2(640.f, 360.f));
}

// A long frame, e.g. after the app comes back from the background, is one world step of
// that length. Free fall at 80 m/s² for 0.2 s in one step would move 3.2 m, which Box2D caps
// at its largest movement per step (2 m, speed 10 m/s); twelve 1/60 s steps would have
// moved 1.73 m at 16 m/s.
TEST_F(LevelFixture, LongFrameIsOneStepOfThatLength) {
    ASSERT_NE(startFixture("pit.tmx"), nullptr);
    const b2Vec2 before = player()->getB2Body()->GetPosition();
    step(1, 0.2f);
    const b2Vec2 after = player()->getB2Body()->GetPosition();
    EXPECT_NEAR(before.y - after.y, b2_maxTranslation, 1e-3f);
    EXPECT_NEAR(player()->getB2Body()->GetLinearVelocity().y, -b2_maxTranslation / 0.2f, 1e-3f);
}

// The scene's time scale slows the whole frame, world step included; pausing the scene stops
// its frame tick too.
TEST_F(LevelFixture, TimeScaleAndPauseOfTheWholeScene) {
    GameScene* game = startFixture("pit.tmx");
    ASSERT_NE(game, nullptr);
    step();
    b2Body* body = player()->getB2Body();
    float vy = body->GetLinearVelocity().y;
    step();
    const float fullFrame = vy - body->GetLinearVelocity().y;
    EXPECT_NEAR(fullFrame, 80.f / 60.f, 1e-3f);

    game->gameTimeScale(0.5f);
    vy = body->GetLinearVelocity().y;
    step();
    EXPECT_NEAR(vy - body->GetLinearVelocity().y, fullFrame / 2.f, 1e-3f);
    game->gameTimeScale(1.f);

    game->pauseGameScene();
    const b2Vec2 at = body->GetPosition();
    step(10);
    EXPECT_EQ(body->GetPosition(), at);
    EXPECT_TRUE(player()->isPaused());
    game->resumeGameScene();
    step();
    EXPECT_LT(body->GetPosition().y, at.y);
    EXPECT_FALSE(player()->isPaused());
}

}  // namespace

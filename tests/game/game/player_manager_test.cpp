// The player manager: spawns from the level file, several players driven together, and the
// classification of contacts into bottom and head events.
#include "engine/render/Sprite.h"
#include "game/GamePhysics.h"
#include "tests/game/game/LevelTestSupport.h"

namespace {

using eng::KeyCode;
using leveltest::kDt;
using leveltest::LevelFixture;

TEST_F(LevelFixture, TwoSpawnsGiveTwoPlayersDrivenTogetherWithTheirOwnContacts) {
    ASSERT_NE(startFixture("two_spawns.tmx"), nullptr);
    const PLAYER_MANAGER_VIRTUE& spawns = manager()->getSpawnList();
    ASSERT_EQ(spawns.playerCount, 2);
    EXPECT_EQ(spawns.positions[0], eng::Vec2(200.f, 71.f));
    EXPECT_EQ(spawns.positions[1], eng::Vec2(600.f, 400.f));
    EXPECT_EQ(spawns.sizeTypes, (std::vector<int>{0, 1}));
    ASSERT_EQ(manager()->getPlayerVector().size(), 2u);
    GamePlayer* small = player(0);
    GamePlayer* large = player(1);
    EXPECT_EQ(small->getName(), "player0");
    EXPECT_EQ(large->getName(), "player1");
    EXPECT_EQ(small->getParent(), manager());
    EXPECT_FLOAT_EQ(large->getSizeScale(), 2.f);
    EXPECT_FLOAT_EQ(large->getBodySprite()->getScale(), 1.f);

    step(2);
    EXPECT_TRUE(small->isOnGround());
    EXPECT_FALSE(large->isOnGround());  // still dropping
    key(KeyCode::RIGHT_ARROW, true);
    step(10);
    EXPECT_GT(small->getB2Body()->GetLinearVelocity().x, 0.f);
    EXPECT_GT(large->getB2Body()->GetLinearVelocity().x, 0.f);
    step(40);
    EXPECT_TRUE(large->isOnGround());
    key(KeyCode::RIGHT_ARROW, false);
    EXPECT_EQ(small->getB2Body()->GetLinearVelocity().x, 0.f);
    EXPECT_EQ(large->getB2Body()->GetLinearVelocity().x, 0.f);
}

// The upper player lands on the lower one: its bottom edge touches a tagged fixture (the other
// player's body) and still counts; the lower one's top edge touches that tagged fixture and
// does not count, so it can still jump.
TEST_F(LevelFixture, TaggedFixturesGiveBottomEventsButNoHeadEvents) {
    ASSERT_NE(startFixture("stacked_players.tmx"), nullptr);
    step(60);
    GamePlayer* lower = player(0);
    GamePlayer* upper = player(1);
    ASSERT_GT(upper->getPixelPosition().y, lower->getPixelPosition().y + 55.f) << "resting on the lower one";
    EXPECT_TRUE(upper->isOnGround());
    EXPECT_FALSE(lower->isHeadContact());
    lower->setPlayerJumpStatus(true);
    layer()->updateManagers(kDt);
    EXPECT_GT(lower->getB2Body()->GetLinearVelocity().y, 10.f);
}

TEST_F(LevelFixture, BottomEdgeLandsOnTypedTerrain) {
    ASSERT_NE(startFixture("typed_floor.tmx"), nullptr);
    step(3);
    EXPECT_TRUE(player()->isOnGround());
}

// Players that are dying or gone are nobody's owner: their contacts change nothing. Only the
// world steps here, so the destroy sequence does not run.
TEST_F(LevelFixture, ContactsOfDyingAndGonePlayersAreIgnored) {
    const StatusEnum statuses[] = {PLAYER_ALIVE, PLAYER_DYING, PLAYER_GONE};
    for (StatusEnum status : statuses) {
        SCOPED_TRACE(int(status));
        ASSERT_NE(startFixture("two_spawns.tmx"), nullptr);
        GamePlayer* dropping = player(1);
        dropping->setStatus(status);
        for (int i = 0; i < 3; ++i) layer()->stepWorld(kDt);  // the other player settles (and puffs)
        const size_t children = manager()->getChildrenCount();
        for (int i = 0; i < 90; ++i) layer()->stepWorld(kDt);
        ASSERT_LT(dropping->getPixelPosition().y, 105.f) << "it rests on the floor (half height 60)";
        EXPECT_EQ(dropping->isOnGround(), status == PLAYER_ALIVE);
        // No landing puff either.
        EXPECT_EQ(manager()->getChildrenCount() > children, status == PLAYER_ALIVE);
        TearDown();
        SetUp();
    }
}

TEST_F(LevelFixture, CaveModeGivesOnePlayerOfSizeTypeThreeInTheGivenWorld) {
    eng::Director::getInstance();
    b2World cave(b2Vec2(0.f, -10.f));
    PlayerManager* players = PlayerManager::create(0, {400.f, 200.f}, &cave);
    ASSERT_NE(players, nullptr);
    eng::RefPtr<PlayerManager> keep(players);
    ASSERT_EQ(players->getPlayerVector().size(), 1u);
    GamePlayer* p = players->getPlayerVector()[0];
    EXPECT_EQ(p->getSizeType(), 3);
    EXPECT_FLOAT_EQ(p->getSizeScale(), 1.5f);
    EXPECT_EQ(p->getPixelPosition(), eng::Vec2(400.f, 200.f));
    EXPECT_EQ(p->getB2Body()->GetWorld(), &cave);
    EXPECT_FLOAT_EQ(p->getMaxHorizontalSpeed(), 10.2f);
    EXPECT_FLOAT_EQ(p->getWalkImpulse(), 0.8f);
    EXPECT_FLOAT_EQ(p->getB2Body()->GetMass(), 1.f);
    EXPECT_EQ(p->getB2Body()->GetGravityScale(), 8.f);
    EXPECT_TRUE(p->getB2Body()->IsFixedRotation());
}

TEST_F(LevelFixture, CaveModeWithoutAWorldMakesNoPlayer) {
    testenv::LogCapture log;
    PlayerManager* players = PlayerManager::create(0, {400.f, 200.f});
    ASSERT_NE(players, nullptr);
    eng::RefPtr<PlayerManager> keep(players);
    EXPECT_TRUE(players->getPlayerVector().empty());
    EXPECT_TRUE(log.contains("no physics world for world mode 0"));
}

// The body's fixtures, newest last: bottom edge, top edge, octagon.
TEST_F(LevelFixture, PlayerBodyFixtures) {
    ASSERT_NE(startFixture("flat_floor.tmx"), nullptr);
    b2Body* body = player()->getB2Body();
    std::vector<b2Fixture*> f;
    for (b2Fixture* x = body->GetFixtureList(); x; x = x->GetNext()) f.insert(f.begin(), x);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_STREQ(gamephysics::fixtureRole(f[0]), "contactPlayerBottom");
    EXPECT_STREQ(gamephysics::fixtureRole(f[1]), "contactPlayerTop");
    EXPECT_STREQ(gamephysics::fixtureRole(f[2]), "allPlayerBody");
    auto* bottom = static_cast<b2EdgeShape*>(f[0]->GetShape());
    EXPECT_EQ(bottom->m_vertex1, b2Vec2(-22.2f / 32, -30.f / 32));
    EXPECT_EQ(bottom->m_vertex2, b2Vec2(22.2f / 32, -30.f / 32));
    EXPECT_FLOAT_EQ(f[0]->GetFriction(), 0.2f);
    EXPECT_EQ(f[2]->GetFriction(), 0.f);
    b2AABB box = f[2]->GetAABB(0);
    const b2Vec2 centre = body->GetPosition();
    // The octagon spans x from -26 to 26 and y from -29.7 to 29.7 pixels (plus Box2D's skin).
    EXPECT_NEAR((box.upperBound.x - centre.x) * 32.f, 26.f + b2_polygonRadius * 32.f, 0.01f);
    EXPECT_NEAR((box.upperBound.y - centre.y) * 32.f, 29.7f + b2_polygonRadius * 32.f, 0.01f);
    EXPECT_FLOAT_EQ(body->GetMass(), 1.f);
}

TEST_F(LevelFixture, KeyboardLeavesPausedAndDeadPlayersAlone) {
    ASSERT_NE(startFixture("two_spawns.tmx"), nullptr);
    step(2);
    player(0)->pause();
    player(1)->setStatus(PLAYER_DYING);
    key(KeyCode::RIGHT_ARROW, true);
    EXPECT_EQ(player(0)->getPlayerHorizontalStatus(), 0);
    EXPECT_EQ(player(1)->getPlayerHorizontalStatus(), 0);
    player(0)->resume();
    key(KeyCode::UP_ARROW, true);
    EXPECT_TRUE(player(0)->isJumpHeld());
}

}  // namespace

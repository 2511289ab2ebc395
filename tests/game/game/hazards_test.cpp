// Spikes, moving terrain and control reversers, played: spikes of each side kill a player that
// walks or jumps into them, once; moving terrain keeps to its 60-pixel track whatever its
// "moveSpeed" says; a reverser swaps left and right at once and a second one swaps them back.
#include "engine/render/Sprite.h"
#include "game/GameLayer.h"
#include "game/GamePhysics.h"
#include "game/MoveObstacle.h"
#include "game/MoveReversed.h"
#include "game/NormalEffectFrame.h"
#include "game/ObstacleManager.h"
#include "game/StingObstacle.h"
#include "tests/game/game/LevelObjectsSupport.h"

namespace {

using eng::KeyCode;
using leveltest::kStandingY;
using leveltest::TestLevel;

constexpr const char* kDieSound = "sound/effect/playerDie.ogg";

class Hazards : public leveltest::ObjectsFixture {
protected:
    ObstacleManager* obstacles() const { return layer()->getObstacleManager(); }
};

// Spikes on the floor, under a ceiling, on a wall's right face (type "left": they stand on a
// surface to their left) and on a wall's left face (type "right"), each placed so its picture
// sits on that surface, and a player walking or jumping into them.
struct StingCase {
    const char* side;
    eng::Vec2 at;
    eng::Rect surface;  // the ceiling or wall they stand on; empty for the floor
    float spawnX;
    KeyCode key;
    float dieFrom, dieTo;  // where the player's centre is when it dies (x; y for "top")
};

const StingCase kStingCases[] = {
    {"bottom", {400, 40}, {}, 200, KeyCode::RIGHT_ARROW, 350, 375},
    {"top", {405, 140}, {300, 140, 200, 40}, 390, KeyCode::UP_ARROW, 100, 112},
    {"left", {333, 47}, {300, 40, 40, 160}, 500, KeyCode::LEFT_ARROW, 365, 385},
    {"right", {607, 73}, {600, 40, 40, 160}, 450, KeyCode::RIGHT_ARROW, 555, 575},
};

TEST_F(Hazards, SpikesOfEachSideKillOnce) {
    for (const StingCase& c : kStingCases) {
        SCOPED_TRACE(c.side);
        TestLevel level;
        level.spawns = {{c.spawnX, kStandingY}};
        level.objects = {{"sting", c.at.x, c.at.y, c.side}, {"door", 1200, 40, "", {{"enter", "1"}}}};
        if (c.surface.size.width > 0) level.terrain = {c.surface};
        ASSERT_NE(start(level), nullptr);
        GamePlayer* p = player();
        eng::RefPtr<GamePlayer> keep(p);
        step(5);
        EXPECT_EQ(p->getStatus(), PLAYER_ALIVE);
        press(c.key);
        ASSERT_GT(stepUntil([&] { return p->getStatus() != PLAYER_ALIVE; }, 120), 0);
        EXPECT_EQ(p->getStatus(), PLAYER_DYING);
        const eng::Vec2 at = p->getPixelPosition();
        const float where = std::string(c.side) == "top" ? at.y : at.x;
        EXPECT_GE(where, c.dieFrom);
        EXPECT_LE(where, c.dieTo);
        EXPECT_TRUE(obstacles()->getStingVec()[0]->getStingRect().intersectsRect(p->getPlayerImpactRect()));
        // The destroy sequence follows on the next update; the spikes stay for the level.
        step(60);
        EXPECT_EQ(p->getStatus(), PLAYER_GONE);
        EXPECT_EQ(audio->count(kDieSound), 1u);
        EXPECT_EQ(obstacles()->getStingVec()[0]->getStatus(), 1);
        EXPECT_EQ(result(), LevelResult::Failed);
        TearDown();
        SetUp();
    }
}

// Spikes piled on one spot, so that a player meets several in one frame, and two players
// walking into them: each player dies once, with one sound each.
TEST_F(Hazards, OverlappingSpikesKillEachPlayerOnce) {
    TestLevel level;
    level.spawns = {{250, kStandingY}, {330, kStandingY}};
    for (float x : {400.f, 402.f, 404.f}) level.objects.push_back({"sting", x, 40, "bottom"});
    level.objects.push_back({"door", 1200, 40, "", {{"enter", "2"}}});
    ASSERT_NE(start(level), nullptr);
    ASSERT_EQ(manager()->getPlayerVector().size(), 2u);
    std::vector<eng::RefPtr<GamePlayer>> keep(manager()->getPlayerVector().begin(),
                                              manager()->getPlayerVector().end());
    step(5);
    press(KeyCode::RIGHT_ARROW);
    ASSERT_GT(stepUntil([&] { return keep[1]->getStatus() != PLAYER_ALIVE; }, 120), 0);
    int meeting = 0;
    for (StingObstacle* sting : obstacles()->getStingVec())
        if (sting->getStingRect().intersectsRect(keep[1]->getPlayerImpactRect())) ++meeting;
    EXPECT_GE(meeting, 2);
    ASSERT_GT(stepUntil([&] { return keep[0]->getStatus() != PLAYER_ALIVE; }, 120), 0);
    step(60);
    EXPECT_EQ(keep[0]->getStatus(), PLAYER_GONE);
    EXPECT_EQ(keep[1]->getStatus(), PLAYER_GONE);
    EXPECT_EQ(audio->count(kDieSound), 2u);
}

// A platform that starts 147 pixels below its point and slides 30 pixels each way: whatever
// "moveSpeed" says, with or without a player riding it, it keeps to that track and turns at
// both ends.
TEST_F(Hazards, MovingTerrainStaysOnItsTrack) {
    std::vector<float> reference;
    for (const char* speed : {"1", "5", "fast", ""}) {
        for (bool rider : {false, true}) {
            SCOPED_TRACE(std::string(speed) + (rider ? " ridden" : ""));
            TestLevel level;
            // The platform (120 x 40) is centred at (600, 253); a rider stands on it.
            level.spawns = {rider ? eng::Vec2(600, 253 + 20 + 31) : eng::Vec2(100, kStandingY)};
            level.objects = {{"moveTerra", 600, 400, "", {{"moveSpeed", speed}}},
                             {"door", 1200, 40, "", {{"enter", "1"}}}};
            ASSERT_NE(start(level), nullptr);
            MoveObstacle* mover = obstacles()->getMoveObstacleVec()[0];
            EXPECT_EQ(mover->getStartPosition(), eng::Vec2(600, 253));
            b2Body* body = mover->getB2Body();
            float low = 1e9f, high = -1e9f;
            std::vector<float> xs;
            eng::Vec2 last = mover->getStartPosition();
            for (int i = 0; i < 900; ++i) {
                step();
                const float x = body->GetPosition().x * gamephysics::kPixelsPerMetre;
                const float y = body->GetPosition().y * gamephysics::kPixelsPerMetre;
                ASSERT_NEAR(y, 253.f, 0.5f) << "frame " << i;
                ASSERT_GT(x, 570.f - 0.5f) << "frame " << i;
                ASSERT_LT(x, 630.f + 0.5f) << "frame " << i;
                // The picture follows the body as the frame's update found it.
                ASSERT_EQ(mover->getSprite()->getPosition(), last) << "frame " << i;
                last = eng::Vec2(x, y);
                low = std::min(low, x);
                high = std::max(high, x);
                xs.push_back(x);
            }
            EXPECT_LT(low, 571.f);
            EXPECT_GT(high, 629.f);
            if (rider) {
                // Carried along, still on top.
                EXPECT_EQ(player()->getStatus(), PLAYER_ALIVE);
                EXPECT_NEAR(player()->getPixelPosition().y, 253.f + 20.f + 30.f, 2.f);
            } else if (reference.empty()) {
                reference = xs;
            } else {
                EXPECT_EQ(xs, reference) << "moveSpeed changes nothing";
            }
            TearDown();
            SetUp();
        }
    }
}

// Two reversers along the floor. Holding right, the player touches the first: at once it faces
// left, and from the next update it walks left. Holding left then walks it right, over where
// the first reverser was, into the second, which gives the arrows back their meaning.
TEST_F(Hazards, ReverserFlipsTheControlsAndASecondOneRestoresThem) {
    TestLevel level;
    level.spawns = {{100, kStandingY}};
    level.objects = {
        {"reversedMove", 300, 70}, {"reversedMove", 550, 70}, {"door", 1200, 40, "", {{"enter", "1"}}}};
    ASSERT_NE(start(level), nullptr);
    GamePlayer* p = player();
    auto vx = [&] { return p->getB2Body()->GetLinearVelocity().x; };
    const auto& reversers = obstacles()->getReversedVec();

    press(KeyCode::RIGHT_ARROW);
    EXPECT_FALSE(p->isFacingLeft());
    ASSERT_GT(stepUntil([&] { return p->getIsPlayerReversedMoveForHorizontal(); }, 60), 0);
    EXPECT_TRUE(p->isFacingLeft()) << "turned at once";
    EXPECT_EQ(reversers[0]->getStatus(), 2);
    // Right now pushes left: the walk slows, turns and runs left.
    float before = vx();
    step();
    EXPECT_LT(vx(), before);
    ASSERT_EQ(reversers.size(), 1u) << "used once, gone on the next update";
    step(25);
    EXPECT_LT(vx(), -8.f);

    release(KeyCode::RIGHT_ARROW);
    press(KeyCode::LEFT_ARROW);
    EXPECT_FALSE(p->isFacingLeft());
    step(25);
    EXPECT_GT(vx(), 8.f);
    ASSERT_GT(stepUntil([&] { return !p->getIsPlayerReversedMoveForHorizontal(); }, 120), 0);
    EXPECT_TRUE(p->isFacingLeft());
    before = vx();
    step();
    EXPECT_LT(vx(), before);
    step(25);
    EXPECT_LT(vx(), -8.f);
    EXPECT_TRUE(reversers.empty());
    int smokes = 0;
    for (eng::Node* n : obstacles()->getChildren()) smokes += dynamic_cast<NormalEffectFrame*>(n) != nullptr;
    EXPECT_GE(smokes, 1);  // the second one's smoke; the first has played out
}

TEST_F(Hazards, TwoPlayersOnOneReverserAreBothFlipped) {
    TestLevel level;
    level.spawns = {{100, kStandingY}, {160, kStandingY}};
    level.objects = {{"reversedMove", 130, 70}, {"door", 1200, 40, "", {{"enter", "2"}}}};
    ASSERT_NE(start(level), nullptr);
    step(2);
    EXPECT_TRUE(player(0)->getIsPlayerReversedMoveForHorizontal());
    EXPECT_TRUE(player(1)->getIsPlayerReversedMoveForHorizontal());
    EXPECT_TRUE(obstacles()->getReversedVec().empty());
}

}  // namespace

// Portals, played: a player entering a portal's open side comes out of its partner on the
// partner's open side, in each of the four push directions, and is not sent back by the
// partner it comes out of; once it has left, the partner sends it again.
#include "game/GamePhysics.h"
#include "game/ObstacleManager.h"
#include "game/PortalDoor.h"
#include "tests/game/game/LevelObjectsSupport.h"

namespace {

using eng::KeyCode;
using leveltest::kStandingY;
using leveltest::TestLevel;

// A jump of more than this between two frames is a teleport.
constexpr float kTeleportDistance = 100.f;

class Portals : public leveltest::ObjectsFixture {
protected:
    // Steps `frames` frames and returns where the player was after each teleport.
    std::vector<eng::Vec2> teleports(int frames) {
        std::vector<eng::Vec2> out;
        eng::Vec2 last = player()->getPixelPosition();
        for (int i = 0; i < frames && player() && player()->getStatus() == PLAYER_ALIVE; ++i) {
            step();
            const eng::Vec2 now = player()->getPixelPosition();
            if ((now - last).length() > kTeleportDistance) out.push_back(now);
            last = now;
        }
        return out;
    }
};

// The entry portal and how the player gets into its open side; the exit portal hangs in the
// air at (800, 400), or lies on the floor when the player comes out of its top.
struct PortalCase {
    const char* what;
    const char* entry;
    eng::Vec2 entryAt;
    eng::Vec2 spawn;
    KeyCode key;
    const char* exit;
    eng::Vec2 exitAt;
    eng::Vec2 comesOutAt;  // the body centre the teleport sets, before the frame's step
};

const PortalCase kPortalCases[] = {
    {"walk right into pushLeft, out of pushRight",
     "pushLeft",
     {400, 70},
     {200, kStandingY},
     KeyCode::RIGHT_ARROW,
     "pushRight",
     {800, 400},
     {850, 400}},
    {"walk left into pushRight, out of pushLeft",
     "pushRight",
     {400, 70},
     {600, kStandingY},
     KeyCode::LEFT_ARROW,
     "pushLeft",
     {800, 400},
     {750, 400}},
    {"drop into pushUp, out of pushDown",
     "pushUp",
     {400, 70},
     {400, 250},
     KeyCode::NONE,
     "pushDown",
     {800, 400},
     {800, 360}},
    {"jump into pushDown, out of pushUp",
     "pushDown",
     {400, 160},
     {400, kStandingY},
     KeyCode::UP_ARROW,
     "pushUp",
     {800, 70},
     {800, 105}},
};

class PortalDirections : public Portals, public ::testing::WithParamInterface<PortalCase> {};

TEST_P(PortalDirections, PlayerComesOutOfThePartnersOpenSideOnce) {
    const PortalCase& c = GetParam();
    TestLevel level;
    level.spawns = {c.spawn};
    // The door is out of reach: the level goes on whatever the player does.
    level.objects = {{"portal", c.entryAt.x, c.entryAt.y, c.entry, {{"value", "p"}}},
                     {"portal", c.exitAt.x, c.exitAt.y, c.exit, {{"value", "p"}}},
                     {"door", 640, 600, "", {{"enter", "1"}}}};
    ASSERT_NE(start(level), nullptr);
    if (c.key != KeyCode::NONE) press(c.key);
    std::vector<eng::Vec2> sent;
    eng::Vec2 last = player()->getPixelPosition();
    b2Vec2 velocity;
    for (int i = 0; i < 120 && sent.empty(); ++i) {
        step();
        const eng::Vec2 now = player()->getPixelPosition();
        if ((now - last).length() > kTeleportDistance) {
            sent.push_back(now);
            velocity = player()->getB2Body()->GetLinearVelocity();
        }
        last = now;
    }
    ASSERT_EQ(sent.size(), 1u) << "the player never reached the trigger";
    // One world step after the move: the push direction's kick, gravity and the held key, and
    // the trigger edge of the partner, which the body comes out overlapping and which pushes it
    // a few pixels further out.
    const eng::Vec2 moved = sent[0] - c.comesOutAt;
    const std::string exit = c.exit;
    if (exit == "pushUp") {
        EXPECT_NEAR(moved.x, 0.f, 1.f);
        EXPECT_GT(velocity.y, 30.f) << "kicked up";
        EXPECT_NEAR(moved.y, velocity.y / 60.f * 32.f, 1.f);
    } else if (exit == "pushDown") {
        EXPECT_NEAR(moved.x, 0.f, 1.f);
        EXPECT_LT(velocity.y, -5.f) << "kicked down";
        EXPECT_LT(moved.y, 0.f);
        EXPECT_GT(moved.y, -15.f);
    } else {
        EXPECT_NEAR(moved.x, 0.f, 8.f);
        EXPECT_GT(moved.x * (exit == "pushRight" ? 1.f : -1.f), 0.f) << "on the open side";
        EXPECT_NEAR(moved.y, 0.f, 1.f);
    }
    // Coming out overlaps the partner's trigger edge: that must not send the player back, now
    // or while it drops to the floor (drifting right off the cup it was thrown up out of).
    if (c.key != KeyCode::NONE) release(c.key);
    if (exit == "pushUp") press(KeyCode::RIGHT_ARROW);
    EXPECT_TRUE(teleports(90).empty());
    EXPECT_EQ(player()->getStatus(), PLAYER_ALIVE);
    EXPECT_FALSE(player()->isRepositionPending());
}

INSTANTIATE_TEST_SUITE_P(Table, PortalDirections, ::testing::ValuesIn(kPortalCases),
                         [](const ::testing::TestParamInfo<PortalCase>& param) {
                             std::string name;
                             for (const char* p = param.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Two portals on the floor facing each other's way: walking right into the first comes out
// right of the second; walking back left into the second comes out left of the first; and
// walking right again goes through once more. Each entry sends the player exactly once.
TEST_F(Portals, EveryNewEntrySendsThePlayerOnce) {
    TestLevel level;
    level.spawns = {{200, kStandingY}};
    level.objects = {{"portal", 400, 70, "pushLeft", {{"value", "p"}}},
                     {"portal", 800, 70, "pushRight", {{"value", "p"}}},
                     {"door", 1200, 40, "", {{"enter", "1"}}}};
    ASSERT_NE(start(level), nullptr);
    press(KeyCode::RIGHT_ARROW);
    auto out = teleports(60);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, 850.f, 8.f);
    step(10);  // out of the second portal's square
    release(KeyCode::RIGHT_ARROW);
    press(KeyCode::LEFT_ARROW);
    out = teleports(60);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, 350.f, 8.f);
    step(10);
    release(KeyCode::LEFT_ARROW);
    press(KeyCode::RIGHT_ARROW);
    out = teleports(60);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, 850.f, 8.f);
}

// Three portals of one key: each one's partner is the first other one in file order; a portal
// of a key of its own has none and sends nobody.
TEST_F(Portals, PartnerIsTheFirstOtherPortalOfTheSameKey) {
    TestLevel level;
    level.spawns = {{100, kStandingY}};
    level.objects = {{"portal", 300, 300, "pushUp", {{"value", "k"}}},
                     {"portal", 500, 300, "pushUp", {{"value", "k"}}},
                     {"portal", 700, 300, "pushUp", {{"value", "k"}}},
                     {"portal", 900, 300, "pushUp", {{"value", "alone"}}},
                     {"door", 1200, 40, "", {{"enter", "1"}}}};
    ASSERT_NE(start(level), nullptr);
    const auto& portals = layer()->getObstacleManager()->getPortalDoorVec();
    ASSERT_EQ(portals.size(), 4u);
    EXPECT_EQ(portals[0]->getSameTypePortalDoor(), portals[1]);
    EXPECT_EQ(portals[1]->getSameTypePortalDoor(), portals[0]);
    EXPECT_EQ(portals[2]->getSameTypePortalDoor(), portals[0]);
    EXPECT_EQ(portals[3]->getSameTypePortalDoor(), nullptr);
}

}  // namespace

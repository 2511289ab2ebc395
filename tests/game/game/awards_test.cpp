// Stars and keys, played: a star's hit area bobs with it, a key goes only to a player with empty
// hands (the first alive one in the list), and a carried key blocks no other key for longer than
// it is carried.
#include "engine/render/Sprite.h"
#include "game/AwardManager.h"
#include "game/DoorManager.h"
#include "game/KeyAward.h"
#include "game/NeedKeysDoor.h"
#include "game/StarAward.h"
#include "tests/game/game/LevelObjectsSupport.h"

namespace {

using eng::KeyCode;
using leveltest::kStandingY;
using leveltest::TestLevel;

class Awards : public leveltest::ObjectsFixture {
protected:
    AwardManager* awards() const { return layer()->getAwardManager(); }
};

// A star hanging just above a standing player's head: at rest it does not touch, but its box
// bobs 5 pixels down with it. One hung 3 pixels above the head is taken by the bob; one hung 7
// pixels above never is.
TEST_F(Awards, StarsHitAreaFollowsItsBob) {
    struct Case {
        float gap;  // from the head to the star's lower edge at rest
        bool taken;
    } cases[] = {{3.f, true}, {7.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        // The standing player's impact rectangle reaches 33 pixels above its centre (a 66-pixel
        // picture); the star's box is 42 high.
        const float head = kStandingY - 0.7f + 33.f;
        TestLevel level;
        level.spawns = {{300, kStandingY}};
        level.objects = {{"star", 300, head + c.gap + 21.f}, {"door", 1200, 40, "", {{"enter", "1"}}}};
        ASSERT_NE(start(level), nullptr);
        step(2);
        ASSERT_EQ(awards()->getStarAwardVec().size(), 1u);
        StarAward* star = awards()->getStarAwardVec()[0];
        const float gapAtRest = star->getStarRect().getMinY() - player()->getPlayerImpactRect().getMaxY();
        ASSERT_GT(gapAtRest, 0.f);
        ASSERT_LT(gapAtRest, 5.f + (c.taken ? 0.f : 3.f));
        // The bob goes down for a second and up for the next; three full bobs.
        const int frame = stepUntil([&] { return awards()->getStarAwardVec().empty(); }, 360);
        EXPECT_EQ(frame > 0, c.taken);
        EXPECT_EQ(Global::getInstance()->passStarNum, c.taken ? 1 : 0);
        if (c.taken) {
            // Not before the bob has covered the gap (5 pixels a second).
            EXPECT_GT(frame, int(gapAtRest / 5.f * 60.f) - 2);
            EXPECT_LT(frame, 62);
        }
        TearDown();
        SetUp();
    }
}

// Gold key, silver key, gold door, in this order along the floor: the player takes the gold
// key, walks over the silver one (its hands are full), opens the door with the gold key, and on
// its way back takes the silver key.
TEST_F(Awards, KeyCarrierPassesASecondKeyAndTakesItAfterUsingTheFirst) {
    TestLevel level;
    level.spawns = {{100, kStandingY}};
    level.objects = {{"key", 220, 70, "gold"},
                     {"key", 380, 70, "silver"},
                     {"keyDoor", 603, 80, "gold", {{"direction", "vertical"}}},
                     {"door", 1200, 40, "", {{"enter", "1"}}}};
    ASSERT_NE(start(level), nullptr);
    const auto& keys = awards()->getKeyAwardVec();
    press(KeyCode::RIGHT_ARROW);
    ASSERT_GT(stepUntil([&] { return player()->getPlayerKeyType() == "gold"; }, 60), 0);
    ASSERT_GT(stepUntil([&] { return player()->getPixelPosition().x > 430.f; }, 120), 0);
    // Over the silver key and past it: still gold, and the silver key still lies there.
    EXPECT_EQ(player()->getPlayerKeyType(), "gold");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->getKeyType(), "silver");
    EXPECT_EQ(keys[0]->getStatus(), 1);

    ASSERT_GT(stepUntil([&] { return layer()->getDoorManager()->getKeyDoorVec().empty(); }, 120), 0);
    EXPECT_EQ(player()->getPlayerKeyType(), "no");
    EXPECT_FALSE(player()->getBackHandSprite()->isVisible());
    release(KeyCode::RIGHT_ARROW);
    press(KeyCode::LEFT_ARROW);
    ASSERT_GT(stepUntil([&] { return player()->getPlayerKeyType() == "silver"; }, 120), 0);
    step();
    EXPECT_TRUE(keys.empty());
    EXPECT_NE(player()->getKeySprite(), nullptr);
}

// Two players touch one key in the same frame: the first alive player of the list takes it. A
// dying or gone player takes neither keys nor stars.
TEST_F(Awards, TwoPlayersOnOneKeyTheFirstAliveOneTakesIt) {
    struct Case {
        bool firstDying;
        const char* holder0;
        const char* holder1;
    } cases[] = {{false, "gold", "no"}, {true, "no", "gold"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstDying);
        TestLevel level;
        level.spawns = {{100, kStandingY}, {170, kStandingY}};
        // Both impact rectangles (50 wide) meet the key's (44 wide) between them.
        level.objects = {
            {"key", 135, 70, "gold"}, {"star", 110, 80}, {"door", 1200, 40, "", {{"enter", "2"}}}};
        ASSERT_NE(start(level), nullptr);
        GamePlayer* first = player(0);
        GamePlayer* second = player(1);
        eng::RefPtr<GamePlayer> keep(first);
        if (c.firstDying) first->setStatus(PLAYER_DYING);
        step(2);
        EXPECT_EQ(first->getPlayerKeyType(), c.holder0);
        EXPECT_EQ(second->getPlayerKeyType(), c.holder1);
        EXPECT_TRUE(awards()->getKeyAwardVec().empty());
        // The star lies on the first player only.
        EXPECT_EQ(Global::getInstance()->passStarNum, c.firstDying ? 0 : 1);
        TearDown();
        SetUp();
    }
}

}  // namespace

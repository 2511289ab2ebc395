// Blocks and switches, played: a block whose switch is not pressed holds against the player, and
// a switch of each press type drives the blocks of its link and press type, "once" for good,
// "repeat" and "continue" only while the player holds the plate down.
#include "game/GamePhysics.h"
#include "game/MoveableObstacle.h"
#include "game/MoveableObstacleManager.h"
#include "game/MoveableSwitch.h"
#include "game/MoveableSwitchManager.h"
#include "tests/game/game/LevelObjectsSupport.h"

namespace {

using eng::KeyCode;
using leveltest::kStandingY;
using leveltest::TestLevel;
using leveltest::TestObject;

class Blocks : public leveltest::ObjectsFixture {
protected:
    const std::vector<MoveableObstacle*>& blocks() const {
        return layer()->getMoveabaleObstacleMng()->getMoveObstacle();
    }
    MoveableSwitch* firstSwitch() const { return layer()->getMoveableSwitchManager()->getSwitchVec()[0]; }
    static eng::Vec2 pixels(b2Body* body) {
        const b2Vec2 p = body->GetPosition();
        return {p.x * gamephysics::kPixelsPerMetre, p.y * gamephysics::kPixelsPerMetre};
    }
};

// A block standing on the floor, its end point 100 pixels away, and the player pushing it the
// way its rail would let it go, or, for a lift held up, standing on it.
struct HeldCase {
    const char* direction;
    eng::Vec2 block, endPoint;
    const char* width;
    eng::Vec2 spawn;
    KeyCode key;  // what the player holds (NONE: it stands)
};

const HeldCase kHeldCases[] = {
    // Rail to the right, held at its left end: pushed from the left.
    {"pushLeft", {400, 80}, {300, 80}, "40", {200, kStandingY}, KeyCode::RIGHT_ARROW},
    // Rail to the left, held at its right end: pushed from the right.
    {"pushRight", {400, 80}, {500, 80}, "40", {600, kStandingY}, KeyCode::LEFT_ARROW},
    // Rail up from its start, held at the top: a player lands on it and stands.
    {"pushTop", {400, 80}, {400, 180}, "120", {400, 320}, KeyCode::NONE},
};

TEST_F(Blocks, HeldBlockDoesNotYieldToThePlayer) {
    for (const HeldCase& c : kHeldCases) {
        SCOPED_TRACE(c.direction);
        TestLevel level;
        level.spawns = {c.spawn};
        level.objects = {{"moveable",
                          c.endPoint.x,
                          c.endPoint.y,
                          "00",
                          {{"linkType", "a"}, {"presType", "once"}, {"pushDirection", c.direction}}},
                         {"moveable", c.block.x, c.block.y, "01", {{"width", c.width}, {"height", "80"}}},
                         {"door", 1200, 40, "", {{"enter", "1"}}}};
        ASSERT_NE(start(level), nullptr);
        ASSERT_EQ(blocks().size(), 1u);
        b2Body* block = blocks()[0]->getB2Body();
        step(90);  // a lift goes up to the top of its rail, and the player lands on it
        const eng::Vec2 held = pixels(block);
        if (std::string(c.direction) == "pushTop") {
            EXPECT_NEAR(held.y, c.endPoint.y, 0.5f);
            EXPECT_LT(std::fabs(player()->getPixelPosition().y - (held.y + 40.f + 30.f)), 2.f)
                << "standing on the block";
        } else {
            EXPECT_NEAR(held.x, c.block.x, 0.5f);
        }
        if (c.key != KeyCode::NONE) press(c.key);
        for (int i = 0; i < 40; ++i) {
            step();
            EXPECT_LT((pixels(block) - held).length(), 0.5f) << "frame " << i;
        }
        if (std::string(c.direction) != "pushTop") {
            EXPECT_LT(std::fabs(player()->getPixelPosition().x - c.block.x), 20.f + 26.f + 1.f)
                << "the player stands against the block";
        }
        TearDown();
        SetUp();
    }
}

// A plate the player walks into (pushed to the right onto its trigger at x 300), a gate linked
// to it of the same press type, and a second gate of the same link but another press type.
struct PressCase {
    const char* pressType;
    const char* otherPressType;
    bool staysPressed;  // after the player walks away
};

const PressCase kPressCases[] = {
    {"once", "repeat", true},
    {"repeat", "continue", false},
    {"continue", "once", false},
};

TEST_F(Blocks, EachPressTypesSwitchMovesItsBlocks) {
    int riseFrames[3] = {};
    for (size_t n = 0; n < std::size(kPressCases); ++n) {
        const PressCase& c = kPressCases[n];
        SCOPED_TRACE(c.pressType);
        auto gate = [](float x, const char* press, const char* index) {
            return std::vector<TestObject>{
                {"moveable",
                 x,
                 100,
                 std::string(index) + "0",
                 {{"linkType", "a"}, {"presType", press}, {"pushDirection", "pushBottom"}}},
                {"moveable", x, 160, std::string(index) + "1", {{"width", "40"}, {"height", "120"}}}};
        };
        TestLevel level;
        level.spawns = {{100, kStandingY}};
        level.objects = {{"moveableSwitch",
                          300,
                          51,
                          "",
                          {{"pushDirection", "pushToLeft"}, {"pressType", c.pressType}, {"linkType", "a"}}},
                         {"door", 1200, 40, "", {{"enter", "1"}}}};
        for (auto& o : gate(600, c.pressType, "0")) level.objects.push_back(o);
        for (auto& o : gate(800, c.otherPressType, "1")) level.objects.push_back(o);
        ASSERT_NE(start(level), nullptr);
        MoveableSwitch* button = firstSwitch();
        ASSERT_EQ(button->getLinkedBlocks().size(), 1u);
        b2Body* mine = blocks()[0]->getB2Body();
        b2Body* other = blocks()[1]->getB2Body();
        step(20);
        // Not pressed: both gates held down at the lower end of their rails.
        EXPECT_NEAR(pixels(mine).y, 100.f, 0.5f);
        EXPECT_NEAR(pixels(other).y, 100.f, 0.5f);

        press(KeyCode::RIGHT_ARROW);
        ASSERT_GT(stepUntil([&] { return button->isPressed(); }, 120), 0);
        EXPECT_TRUE(blocks()[0]->isObstacleMoving());
        riseFrames[n] = stepUntil([&] { return pixels(mine).y > 159.f; }, 240);
        ASSERT_GT(riseFrames[n], 0) << "the gate rises to its start";
        EXPECT_TRUE(button->isPressed());
        EXPECT_NEAR(pixels(other).y, 100.f, 0.5f) << "another press type is not driven";

        release(KeyCode::RIGHT_ARROW);
        press(KeyCode::LEFT_ARROW);
        step(60);
        release(KeyCode::LEFT_ARROW);
        step(30);
        EXPECT_LT(player()->getPixelPosition().x, 200.f);
        EXPECT_EQ(button->isPressed(), c.staysPressed);
        EXPECT_EQ(blocks()[0]->isObstacleMoving(), c.staysPressed);
        if (c.staysPressed) {
            EXPECT_GT(pixels(mine).y, 159.f);
        } else {
            EXPECT_NEAR(pixels(mine).y, 100.f, 0.5f) << "released, the gate drops back";
        }
        EXPECT_NEAR(pixels(other).y, 100.f, 0.5f);
        TearDown();
        SetUp();
    }
    // "repeat" drives its blocks ten times as hard as "once" and "continue".
    EXPECT_LT(riseFrames[1] * 2, riseFrames[0]);
    EXPECT_LT(riseFrames[1] * 2, riseFrames[2]);
}

}  // namespace

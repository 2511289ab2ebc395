// How a player moves: walking with its speed clamp, jumping (on-ground and head contact),
// teleports, reversed controls, animations and the landing puff.
#include <cmath>

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "game/NormalEffectFrame.h"
#include "tests/game/game/LevelTestSupport.h"

namespace {

using eng::KeyCode;
using leveltest::kDt;
using leveltest::LevelFixture;

class PlayerMovement : public LevelFixture {
protected:
    GamePlayer* startOn(const std::string& fixture, int settleFrames = 3) {
        if (!startFixture(fixture)) return nullptr;
        step(settleFrames);
        return player();
    }
    b2Vec2 velocity(const GamePlayer* p) const { return p->getB2Body()->GetLinearVelocity(); }
    void setVelocity(GamePlayer* p, float vx, float vy) { p->getB2Body()->SetLinearVelocity(b2Vec2(vx, vy)); }
};

// The clamp uses the input's sign, not the current motion's.
TEST_F(PlayerMovement, HorizontalSpeedIsClampedByTheInputSign) {
    struct Case {
        const char* name;
        bool reversed;
        int control;  // 1 left, 2 right
        float vxBefore;
        float vxAfter;
    };
    const Case cases[] = {
        {"pushed right fast, holding left", false, 1, 12.f, -9.f},
        {"pushed right fast, holding right", false, 2, 12.f, 9.f},
        {"pushed left fast, holding right", false, 2, -12.f, 9.f},
        {"just below the cap, holding right", false, 2, 8.5f, 9.f},
        {"standing, holding left: one walk impulse", false, 1, 0.f, -0.7f},
        {"reversed, pushed right fast, holding left", true, 1, 12.f, 9.f},
        {"reversed, standing, holding right", true, 2, 0.f, -0.7f},
    };
    GamePlayer* p = startOn("flat_floor.tmx");
    ASSERT_NE(p, nullptr);
    for (const Case& c : cases) {
        if (p->getIsPlayerReversedMoveForHorizontal() != c.reversed) p->setPlayerReversedMoveForHorizontal();
        setVelocity(p, c.vxBefore, 0.f);
        p->setPlayerHorizontalStatus(c.control);
        layer()->updateManagers(kDt);
        EXPECT_NEAR(velocity(p).x, c.vxAfter, 1e-4f) << c.name;
    }
}

TEST_F(PlayerMovement, ReleasingStopsAtOnceAndKeepsTheFall) {
    GamePlayer* p = startOn("flat_floor.tmx");
    ASSERT_NE(p, nullptr);
    p->setPlayerHorizontalStatus(0);
    setVelocity(p, 7.f, -3.f);
    layer()->updateManagers(kDt);
    EXPECT_EQ(velocity(p).x, 0.f);
    EXPECT_FLOAT_EQ(velocity(p).y, -3.f);
}

TEST_F(PlayerMovement, ArrowKeysWalkAndReleasingEitherStops) {
    GamePlayer* p = startOn("flat_floor.tmx");
    ASSERT_NE(p, nullptr);
    const float x0 = p->getPixelPosition().x;
    key(KeyCode::RIGHT_ARROW, true);
    step(30);
    EXPECT_GT(p->getPixelPosition().x, x0 + 80.f);
    EXPECT_NEAR(velocity(p).x, 9.f, 1e-4f);
    EXPECT_FALSE(p->isFacingLeft());
    key(KeyCode::LEFT_ARROW, true);
    EXPECT_TRUE(p->isFacingLeft());
    EXPECT_NEAR(velocity(p).x, 9.f - GamePlayer::kLevelWalkImpulse, 1e-4f);  // turning round
    step(15);
    EXPECT_LT(velocity(p).x, 0.f);
    // Releasing one direction while the other is still held stops the walk.
    key(KeyCode::RIGHT_ARROW, false);
    EXPECT_EQ(velocity(p).x, 0.f);
    EXPECT_EQ(p->getPlayerHorizontalStatus(), 0);
}

TEST_F(PlayerMovement, WalkingOffALedgeKeepsOneJump) {
    GamePlayer* p = startOn("ledge.tmx");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->isOnGround());
    key(KeyCode::RIGHT_ARROW, true);
    // Walk until the player has left the ledge and dropped a little below its top.
    int frames = 0;
    while (p->getPixelPosition().y > 328.f && frames++ < 120) step();
    ASSERT_LT(frames, 120);
    EXPECT_EQ(audio->count("sound/effect/playerJump.ogg"), 1u);  // the bottom contact ended
    EXPECT_LT(velocity(p).y, 0.f);
    EXPECT_TRUE(p->isOnGround());
    EXPECT_EQ(p->getCurrentAnimationIndex(), 1);  // still the walk

    const float falling = velocity(p).y;
    key(KeyCode::UP_ARROW, true);
    // 18 N·s on 1 kg, less one step of gravity (8 × 10 m/s² for 1/60 s).
    EXPECT_NEAR(velocity(p).y - falling, GamePlayer::kJumpImpulse - 80.f * kDt, 0.05f);
    EXPECT_FALSE(p->isOnGround());
    key(KeyCode::UP_ARROW, false);
    step(3);
    const float vy = velocity(p).y;
    key(KeyCode::UP_ARROW, true);  // a second attempt in the air does nothing
    EXPECT_LT(velocity(p).y, vy);
}

TEST_F(PlayerMovement, HoldingJumpJumpsAgainOnEveryLanding) {
    GamePlayer* p = startOn("flat_floor.tmx");
    ASSERT_NE(p, nullptr);
    key(KeyCode::UP_ARROW, true);
    int takeoffs = 1;  // the key frame itself
    float previous = velocity(p).y;
    EXPECT_GT(previous, 10.f);
    for (int i = 0; i < 150; ++i) {
        step();
        const float vy = velocity(p).y;
        if (previous <= 0.f && vy > 10.f) {
            ++takeoffs;
            EXPECT_LT(p->getPixelPosition().y, 90.f) << "took off near the floor";
        }
        previous = vy;
    }
    EXPECT_GE(takeoffs, 3);
}

// Two players under ceilings that touch their heads: an untagged one (left) and one with a
// type (right). Only the untagged one counts as a head contact and stops the jump.
TEST_F(PlayerMovement, NoJumpWhileTheHeadTouchesUntaggedTerrain) {
    ASSERT_NE(startOn("low_ceilings.tmx", 5), nullptr);
    GamePlayer* under = player(0);
    GamePlayer* underTyped = player(1);
    ASSERT_NE(underTyped, nullptr);
    ASSERT_TRUE(under->isOnGround());
    ASSERT_TRUE(underTyped->isOnGround());
    EXPECT_TRUE(under->isHeadContact());
    EXPECT_FALSE(underTyped->isHeadContact());

    under->setPlayerJumpStatus(true);
    underTyped->setPlayerJumpStatus(true);
    layer()->updateManagers(kDt);
    EXPECT_LT(velocity(under).y, 1.f);
    EXPECT_NEAR(velocity(underTyped).y, GamePlayer::kJumpImpulse, 1.f);
    EXPECT_FALSE(under->isOnGround());  // the attempt clears it either way
}

TEST_F(PlayerMovement, PushUpTeleportIsCappedOnTheNextUpdate) {
    GamePlayer* p = startOn("flat_floor.tmx");
    ASSERT_NE(p, nullptr);
    p->restPlayerBodyPostion({640.f, 300.f}, "pushUp");
    EXPECT_TRUE(p->isRepositionPending());
    layer()->updateManagers(kDt);
    EXPECT_FALSE(p->isRepositionPending());
    EXPECT_TRUE(p->getPixelPosition().fuzzyEquals({640.f, 335.f}, 1e-3f));
    EXPECT_FLOAT_EQ(velocity(p).y, 40.f);
    layer()->stepWorld(kDt);
    EXPECT_GT(velocity(p).y, 35.f);  // one step at 40 m/s, less gravity
    layer()->updateManagers(kDt);
    EXPECT_FLOAT_EQ(velocity(p).y, GamePlayer::kMaxUpwardSpeed);
}

TEST_F(PlayerMovement, TeleportDirections) {
    struct Case {
        const char* direction;
        eng::Vec2 position;
        float vy;
    };
    const Case cases[] = {
        {"pushDown", {640.f, 260.f}, -5.f},
        {"pushLeft", {590.f, 300.f}, 0.f},
        {"pushRight", {690.f, 300.f}, 0.f},
    };
    GamePlayer* p = startOn("flat_floor.tmx");
    ASSERT_NE(p, nullptr);
    for (const Case& c : cases) {
        setVelocity(p, 0.f, 3.f);
        p->restPlayerBodyPostion({640.f, 300.f}, c.direction);
        layer()->updateManagers(kDt);
        EXPECT_TRUE(p->getPixelPosition().fuzzyEquals(c.position, 1e-3f)) << c.direction;
        EXPECT_FLOAT_EQ(velocity(p).y, c.vy) << c.direction;
        EXPECT_EQ(velocity(p).x, 0.f) << c.direction;
    }
    // Any other direction moves nobody, and the request is used up.
    const eng::Vec2 before = p->getPixelPosition();
    p->restPlayerBodyPostion({100.f, 100.f}, "sideways");
    layer()->updateManagers(kDt);
    EXPECT_EQ(p->getPixelPosition(), before);
    EXPECT_FALSE(p->isRepositionPending());
}

// With reversed controls the left control moves right and faces right, and the spin in the
// air turns the other way.
TEST_F(PlayerMovement, ReversedControlsSwapDirectionFacingAndSpin) {
    struct Case {
        bool reversed;
        bool left;
        bool facesLeft;
        float vxSign;
        int airAnimation;
    };
    const Case cases[] = {
        {false, true, true, -1.f, 3},
        {false, false, false, 1.f, 2},
        {true, true, false, 1.f, 2},
        {true, false, true, -1.f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reversed ? "reversed " : "normal ") + (c.left ? "left" : "right"));
        GamePlayer* p = startOn("pit.tmx", 1);
        ASSERT_NE(p, nullptr);
        if (c.reversed) p->setPlayerReversedMoveForHorizontal();
        key(c.left ? KeyCode::LEFT_ARROW : KeyCode::RIGHT_ARROW, true);
        EXPECT_EQ(p->isFacingLeft(), c.facesLeft);
        EXPECT_EQ(p->getBodySprite()->isFlippedX(), c.facesLeft);
        EXPECT_GT(velocity(p).x * c.vxSign, 0.f);
        EXPECT_EQ(p->getCurrentAnimationIndex(), c.airAnimation);
        step(3);
        const float r = p->getBodySprite()->getRotation();
        EXPECT_NE(r, 0.f);
        EXPECT_EQ(r > 0.f, c.airAnimation == 2) << "clockwise for animation 2";
        TearDown();
        SetUp();
    }
}

TEST_F(PlayerMovement, FirstStandRequestKeepsTheStillPicture) {
    ASSERT_NE(startFixture("flat_floor.tmx"), nullptr);
    GamePlayer* p = player();
    eng::Sprite* sprite = p->getBodySprite();
    EXPECT_EQ(p->getCurrentAnimationIndex(), 0);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(sprite->getTexture(),
              eng::TextureCache::getInstance()->addImage(p->getImageFolder() + "stay0.png"));
    EXPECT_EQ(p->getImageFolder(), "player/player0/");

    step(5);  // drops the last pixel onto the floor
    key(KeyCode::RIGHT_ARROW, true);
    EXPECT_EQ(p->getCurrentAnimationIndex(), 1);
    step(20);
    key(KeyCode::RIGHT_ARROW, false);
    EXPECT_EQ(p->getCurrentAnimationIndex(), 0);
    step(30);
    // Now the standing loop runs: the frames change.
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(sprite->getRotation(), 0.f);
}

TEST_F(PlayerMovement, LandingPuffUnderTheFeet) {
    struct Case {
        size_t player;
        float scale;
        float divisor;  // the puff sits content height / 2 / divisor below the sprite's centre
    };
    const Case cases[] = {{0, 0.5f, 2.f}, {1, 1.0f, 1.f}};
    ASSERT_NE(startFixture("two_spawns.tmx"), nullptr);
    size_t puffsSeen = 0;
    for (int frame = 0; frame < 90 && puffsSeen < 2; ++frame) {
        std::vector<NormalEffectFrame*> before;
        for (eng::Node* n : manager()->getChildren())
            if (auto* e = dynamic_cast<NormalEffectFrame*>(n)) before.push_back(e);
        step();
        for (eng::Node* n : manager()->getChildren()) {
            auto* puff = dynamic_cast<NormalEffectFrame*>(n);
            if (!puff || std::find(before.begin(), before.end(), puff) != before.end()) continue;
            // Which player landed: the one whose sprite is right above the puff.
            for (const Case& c : cases) {
                GamePlayer* p = player(c.player);
                const float drop = p->getBodySprite()->getContentSize().height / 2.f / c.divisor;
                const eng::Vec2 feet = p->getBodySprite()->getPosition() - eng::Vec2(0.f, drop);
                if (std::fabs(feet.x - puff->getPositionX()) > 1.f) continue;
                EXPECT_NEAR(puff->getPositionY(), feet.y, 2.f) << c.player;
                EXPECT_FLOAT_EQ(puff->getScale(), c.scale) << c.player;
                EXPECT_EQ(puff->getLocalZOrder(), 7);
                EXPECT_EQ(puff->getFrameCount(), 4);
                ++puffsSeen;
            }
        }
    }
    EXPECT_EQ(puffsSeen, 2u);
}

}  // namespace

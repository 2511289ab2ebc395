// A player's life: falling out, the destroy sequence with its smoke and the level shake,
// pausing the play layer meanwhile, and carrying a key.
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "game/NormalEffectFrame.h"
#include "tests/game/game/LevelTestSupport.h"

namespace {

using leveltest::LevelFixture;

constexpr const char* kDieSound = "sound/effect/playerDie.ogg";
// The death smoke: 7 frames of 1/15 s, i.e. 28 frames at 1/60 s.
constexpr int kSmokeFrames = 28;

class PlayerLife : public LevelFixture {
protected:
    // Steps until the player's status leaves alive; the number of frames, or -1.
    int stepUntilNotAlive(GamePlayer* p, int limit) {
        for (int i = 1; i <= limit; ++i) {
            step();
            if (p->getStatus() != PLAYER_ALIVE) return i;
        }
        return -1;
    }
    bool inList(GamePlayer* p) const {
        const auto& v = manager()->getPlayerVector();
        return std::find(v.begin(), v.end(), p) != v.end();
    }
};

TEST_F(PlayerLife, FallingOutKillsOnceWithItsSound) {
    ASSERT_NE(startFixture("pit.tmx"), nullptr);
    GamePlayer* p = player();
    eng::RefPtr<GamePlayer> keep(p);  // to look at it after it is gone
    ASSERT_GT(stepUntilNotAlive(p, 300), 0);
    EXPECT_EQ(p->getStatus(), PLAYER_DYING);
    // Below minus the picture's unscaled height.
    EXPECT_LT(p->getBodySprite()->getPositionY(), -p->getBodySprite()->getContentSize().height);
    EXPECT_EQ(audio->count(kDieSound), 1u);
    EXPECT_NE(p->getB2Body(), nullptr);  // the destroy sequence runs on the next update

    step();
    EXPECT_EQ(p->getStatus(), PLAYER_GONE);
    step(100);
    EXPECT_EQ(audio->count(kDieSound), 1u);
}

TEST_F(PlayerLife, SoundEffectsSwitchedOffPlayNothing) {
    Global::getInstance()->isSoubdEffectOpen = false;
    ASSERT_NE(startFixture("ledge.tmx"), nullptr);
    key(eng::KeyCode::RIGHT_ARROW, true);  // off the ledge (jump sound) and out (death sound)
    ASSERT_GT(stepUntilNotAlive(player(), 300), 0);
    step(40);
    EXPECT_TRUE(audio->effects.empty());
}

TEST_F(PlayerLife, DestroySequenceShakesTheLevelAndRemovesThePlayerAfterTheSmoke) {
    ASSERT_NE(startFixture("flat_floor.tmx"), nullptr);
    step(3);
    GamePlayer* p = player();
    eng::RefPtr<GamePlayer> keep(p);
    const int bodies = world()->GetBodyCount();
    p->setStatus(PLAYER_DYING);
    step();  // the destroy sequence

    EXPECT_EQ(p->getStatus(), PLAYER_GONE);
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(p->getB2Body(), nullptr);
    EXPECT_EQ(world()->GetBodyCount(), bodies - 1);
    EXPECT_GT(layer()->getNumberOfRunningActions(), 0u);  // the shake
    NormalEffectFrame* smoke = nullptr;
    for (eng::Node* n : manager()->getChildren())
        if (auto* e = dynamic_cast<NormalEffectFrame*>(n); e && e->getFrameCount() == 7) smoke = e;
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->getLocalZOrder(), 7);
    EXPECT_EQ(smoke->getPosition(), p->getBodySprite()->getPosition());

    step(kSmokeFrames - 1);
    EXPECT_TRUE(inList(p));
    EXPECT_EQ(p->getParent(), manager());
    step();
    EXPECT_FALSE(inList(p));
    EXPECT_EQ(p->getParent(), nullptr);
    EXPECT_TRUE(manager()->getPlayerVector().empty());
    // 5 rounds of 4 moves of 0.01 s have ended back at the rest position.
    EXPECT_EQ(layer()->getPosition(), eng::Vec2::ZERO);
    EXPECT_EQ(layer()->getNumberOfRunningActions(), 0u);
}

// Once the body is gone the contact operations change nothing: no ground, no head contact
// cleared, no jump sound, no landing puff. The player dies in mid-air, before it ever lands.
TEST_F(PlayerLife, ContactOperationsDoNothingWithoutABody) {
    ASSERT_NE(startFixture("pit.tmx"), nullptr);
    GamePlayer* p = player();
    eng::RefPtr<GamePlayer> keep(p);
    p->setStatus(PLAYER_DYING);
    step();
    ASSERT_EQ(p->getB2Body(), nullptr);
    ASSERT_FALSE(p->isOnGround());
    const size_t children = manager()->getChildrenCount();

    p->playerContactBottom(nullptr);
    p->playerContactBottomStay(nullptr);
    p->playerExitContactBottom(nullptr);
    p->playerContactUp();
    EXPECT_FALSE(p->isOnGround());
    EXPECT_FALSE(p->isHeadContact());
    EXPECT_EQ(audio->count("sound/effect/playerJump.ogg"), 0u);
    EXPECT_EQ(manager()->getChildrenCount(), children);
}

// A dying player's smoke stands still while the play layer is paused; the other player keeps
// being updated and the world keeps stepping.
TEST_F(PlayerLife, PausedPlayLayerHoldsTheSmokeButNotTheFrame) {
    ASSERT_NE(startFixture("two_spawns.tmx"), nullptr);
    step(2);
    GamePlayer* dying = player(0);
    GamePlayer* falling = player(1);
    dying->setStatus(PLAYER_DYING);
    step();
    layer()->pauseGameLayer();
    const float y0 = falling->getPixelPosition().y;
    step(kSmokeFrames * 2);
    EXPECT_TRUE(inList(dying));
    EXPECT_LT(falling->getPixelPosition().y, y0);
    EXPECT_NEAR(falling->getBodySprite()->getPositionY(), falling->getPixelPosition().y, 30.f);
    layer()->resumeGameLayer();
    step(kSmokeFrames);
    EXPECT_FALSE(inList(dying));
    EXPECT_EQ(manager()->getPlayerVector().size(), 1u);
}

TEST_F(PlayerLife, KeysShowHandsAndFollowTheHead) {
    ASSERT_NE(startFixture("flat_floor.tmx"), nullptr);
    step(3);
    GamePlayer* p = player();
    EXPECT_EQ(p->getPlayerKeyType(), "no");
    p->setPlayerHaveKey("gold");
    EXPECT_EQ(p->getPlayerKeyType(), "gold");
    eng::Sprite* keySprite = p->getKeySprite();
    ASSERT_NE(keySprite, nullptr);
    EXPECT_EQ(keySprite->getTexture(), eng::TextureCache::getInstance()->addImage("obstacle/goldKey.png"));
    EXPECT_EQ(keySprite->getParent(), p);
    if (p->getBackHandSprite()) {
        EXPECT_TRUE(p->getBackHandSprite()->isVisible());
        EXPECT_TRUE(p->getFrontHandSprite()->isVisible());
    }
    // The key rides 38 pixels above the sprite and turns with it.
    p->pressLeft();
    step(10);
    EXPECT_EQ(keySprite->getPosition(), p->getBodySprite()->getPosition() + GamePlayer::kKeyOffset);
    EXPECT_TRUE(keySprite->isFlippedX());
    if (p->getBackHandSprite()) {
        EXPECT_EQ(p->getBackHandSprite()->getPosition(),
                  p->getBodySprite()->getPosition() + GamePlayer::kLeftHandOffset);
        EXPECT_EQ(p->getFrontHandSprite()->getPosition(),
                  p->getBodySprite()->getPosition() + GamePlayer::kRightHandOffset);
    }
    // One key at a time: a second one changes the type but not the picture.
    p->setPlayerHaveKey("silver");
    EXPECT_EQ(p->getKeySprite(), keySprite);

    p->destroyPlayerKey();
    EXPECT_EQ(p->getKeySprite(), nullptr);
    EXPECT_EQ(p->getPlayerKeyType(), "no");
    if (p->getBackHandSprite()) {
        EXPECT_FALSE(p->getBackHandSprite()->isVisible());
        EXPECT_FALSE(p->getFrontHandSprite()->isVisible());
    }
}

TEST_F(PlayerLife, UnknownKeyTypeMakesNoKeyPicture) {
    ASSERT_NE(startFixture("flat_floor.tmx"), nullptr);
    testenv::LogCapture log;
    player()->setPlayerHaveKey("wooden");
    EXPECT_EQ(player()->getKeySprite(), nullptr);
    EXPECT_EQ(log.count("no key picture for key type \"wooden\""), 1u);
}

TEST_F(PlayerLife, ImpactRectangleIsTheScaledPictureTenPixelsNarrower) {
    ASSERT_NE(startFixture("two_spawns.tmx"), nullptr);
    step(2);
    for (size_t i = 0; i < 2; ++i) {
        GamePlayer* p = player(i);
        const eng::Sprite* s = p->getBodySprite();
        const float k = GamePlayer::scaleForSizeType(p->getSizeType()) / 2.f;
        EXPECT_FLOAT_EQ(s->getScale(), k);
        const float w = s->getContentSize().width * k - 10.f;
        const float h = s->getContentSize().height * k;
        const eng::Rect r = p->getPlayerImpactRect();
        EXPECT_FLOAT_EQ(r.size.width, w) << i;
        EXPECT_FLOAT_EQ(r.size.height, h) << i;
        EXPECT_FLOAT_EQ(r.getMidX(), s->getPositionX()) << i;
        EXPECT_FLOAT_EQ(r.getMidY(), s->getPositionY()) << i;
    }
}

}  // namespace

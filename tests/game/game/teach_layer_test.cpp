// The help card over a level: it holds back every touch from what lies below until its confirm
// button is released, while the level plays on; only levels 1 to 4 have a card, each its own.
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "game/TeachLayer.h"
#include "hud/GameUILayer.h"
#include "tests/game/game/LevelTestSupport.h"

namespace {

using eng::Director;
using eng::KeyCode;

class TeachCard : public leveltest::LevelFixture {
protected:
    void touch(Director::TouchPhase phase, const eng::Vec2& at, int id = 0) {
        Director::getInstance()->queueTouch(phase, id, at);
        step();
    }
    void tapAt(const eng::Vec2& at, int id = 0) {
        touch(Director::TouchPhase::Began, at, id);
        touch(Director::TouchPhase::Ended, at, id);
    }
    // The cards over the running level.
    std::vector<TeachLayer*> cards() const {
        std::vector<TeachLayer*> out;
        for (eng::Node* n : Global::getInstance()->gameScene->getGameUILayer()->getChildren())
            if (auto* card = dynamic_cast<TeachLayer*>(n)) out.push_back(card);
        return out;
    }
    static eng::Vec2 middle(const eng::Node* node) {
        return node->convertToWorldSpace(
            eng::Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
    }
    // Holds a finger on the right-walk control for 20 frames; how far the player got.
    float walkByTouch() {
        const eng::Vec2 control =
            Global::getInstance()->gameScene->getGameUILayer()->getRightControl()->getPosition();
        const float x = player()->getPixelPosition().x;
        touch(Director::TouchPhase::Began, control, 3);
        step(20);
        touch(Director::TouchPhase::Ended, control, 3);
        return player()->getPixelPosition().x - x;
    }
};

TEST_F(TeachCard, ShowsAtTheStartOfLevelsOneToFourOnly) {
    for (int level = 1; level <= 6; ++level) {
        SCOPED_TRACE(level);
        ASSERT_NE(startLevel(level), nullptr);
        const auto shown = cards();
        if (level <= 4) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0]->getIndex(), level - 1);
            EXPECT_NE(Global::getInstance()->gameScene->getGameUILayer()->getTeachButton(), nullptr);
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(Global::getInstance()->gameScene->getGameUILayer()->getTeachButton(), nullptr);
        }
        TearDown();
        SetUp();
    }
}

// While the card is up, a finger on the walk control (or anywhere else, several at once) does
// nothing; the level plays on underneath, and the keys still walk. Releasing the confirm button
// closes it, and then the control walks.
TEST_F(TeachCard, SwallowsEveryTouchUntilItsButtonIsReleasedAndTheLevelPlaysOn) {
    ASSERT_NE(startLevel(1), nullptr);
    Global::getInstance()->levelOutcomeListener = nullptr;
    ASSERT_EQ(cards().size(), 1u);
    TeachLayer* card = cards()[0];
    eng::RefPtr<TeachLayer> keep(card);
    step(20);  // popped open
    EXPECT_FLOAT_EQ(card->getCard()->getScale(), 1.f);

    EXPECT_LT(std::fabs(walkByTouch()), 1.f) << "the touch reached the control under the card";
    for (const eng::Vec2& at :
         {eng::Vec2(60, 60), eng::Vec2(1200, 60), eng::Vec2(640, 400), eng::Vec2(640, 30)})
        tapAt(at);
    Director::getInstance()->queueTouch(Director::TouchPhase::Began, 1, {300, 100});
    Director::getInstance()->queueTouch(Director::TouchPhase::Began, 2, {1160, 100});
    step(10);
    EXPECT_LT(std::fabs(player()->getB2Body()->GetLinearVelocity().x), 0.01f);
    EXPECT_FALSE(player()->isJumpHeld());
    Director::getInstance()->queueTouch(Director::TouchPhase::Ended, 1, {300, 100});
    Director::getInstance()->queueTouch(Director::TouchPhase::Ended, 2, {1160, 100});
    step();
    EXPECT_EQ(card->getParent(), Global::getInstance()->gameScene->getGameUILayer());

    // The card does not pause the level: keys (fingers of their own) walk the player.
    const float x = player()->getPixelPosition().x;
    key(KeyCode::RIGHT_ARROW, true);
    step(20);
    key(KeyCode::RIGHT_ARROW, false);
    EXPECT_GT(player()->getPixelPosition().x, x + 40.f);

    // A touch that begins on the button and ends off it does not close the card.
    const eng::Vec2 button = middle(card->getConfirmButton());
    EXPECT_NEAR(button.x, 640.f, 1.f);
    EXPECT_NEAR(button.y, 140.f, 1.f);
    touch(Director::TouchPhase::Began, button);
    touch(Director::TouchPhase::Ended, {640, 400});
    EXPECT_NE(card->getParent(), nullptr);
    tapAt(button);
    EXPECT_EQ(card->getParent(), nullptr);
    EXPECT_TRUE(cards().empty());

    EXPECT_GT(walkByTouch(), 40.f) << "with the card gone the control walks";

    // The help button shows the same card again.
    tapAt(middle(Global::getInstance()->gameScene->getGameUILayer()->getTeachButton()));
    ASSERT_EQ(cards().size(), 1u);
    EXPECT_EQ(cards()[0]->getIndex(), 0);
    step(20);
    EXPECT_LT(std::fabs(walkByTouch()), 1.f);
}

// Like every button of the game, the confirm button sounds when a touch begins on it, not when
// it is released; a touch elsewhere on the card is silent.
TEST_F(TeachCard, ItsConfirmButtonSoundsWhenATouchBeginsOnIt) {
    ASSERT_NE(startLevel(1), nullptr);
    Global::getInstance()->levelOutcomeListener = nullptr;
    ASSERT_EQ(cards().size(), 1u);
    TeachLayer* card = cards()[0];
    eng::RefPtr<TeachLayer> keep(card);
    step(20);
    const char* kSound = "sound/effect/buttonTouch.ogg";
    tapAt({640, 400});
    EXPECT_EQ(audio->count(kSound), 0u);
    const eng::Vec2 button = middle(card->getConfirmButton());
    touch(Director::TouchPhase::Began, button);
    EXPECT_EQ(audio->count(kSound), 1u);
    EXPECT_NE(card->getParent(), nullptr);
    touch(Director::TouchPhase::Ended, button);
    EXPECT_EQ(audio->count(kSound), 1u);
    EXPECT_EQ(card->getParent(), nullptr);
}

TEST_F(TeachCard, OnlyLevelsOneToFourHaveACardEachItsOwnPicture) {
    for (int level = 0; level <= 77; ++level)
        EXPECT_EQ(TeachLayer::hasCardForLevel(level), level >= 1 && level <= 4) << level;
    ASSERT_NE(startLevel(5), nullptr);
    const eng::Texture2D* pictures[4] = {};
    for (int level = 1; level <= 4; ++level) {
        TeachLayer* card = TeachLayer::create(level - 1);
        ASSERT_NE(card, nullptr);
        eng::RefPtr<TeachLayer> keep(card);
        EXPECT_EQ(card->getIndex(), level - 1);
        // The board, then the level's picture.
        const auto& children = card->getCard()->getChildren();
        ASSERT_GE(children.size(), 2u);
        auto* picture = dynamic_cast<eng::Sprite*>(children[1]);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->getTexture(), nullptr) << "teachLayer/teachInfo" << level - 1 << ".png";
        EXPECT_GT(picture->getContentSize().width, 100.f);
        for (int other = 0; other < level - 1; ++other) EXPECT_NE(pictures[other], picture->getTexture());
        pictures[level - 1] = picture->getTexture();
    }
}

}  // namespace

// The help card over a level: it holds back every touch from what lies below until its confirm
// button is released, while the level plays on; only levels 1 to 4 have a card, each its own.
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "game/TeachLayer.h"
#include "tests/game/game/LevelTestSupport.h"

namespace {

using eng::Director;
using eng::KeyCode;

// Stands in for the controls under the card: one listener of each kind, counting what reaches
// it.
class TouchCounter : public eng::Node {
public:
    static TouchCounter* create() { return eng::createObject<TouchCounter>(); }
    bool init() override {
        if (!Node::init()) return false;
        auto* dispatcher = Director::getInstance()->getEventDispatcher();
        auto* one = eng::EventListenerTouchOneByOne::create();
        one->onTouchBegan = [this](eng::Touch*, eng::Event*) {
            ++began;
            return true;
        };
        one->onTouchEnded = [this](eng::Touch*, eng::Event*) { ++ended; };
        dispatcher->addEventListenerWithSceneGraphPriority(one, this);
        auto* all = eng::EventListenerTouchAllAtOnce::create();
        all->onTouchesBegan = [this](const std::vector<eng::Touch*>& t, eng::Event*) {
            batches += int(t.size());
        };
        dispatcher->addEventListenerWithSceneGraphPriority(all, this);
        return true;
    }
    int began = 0, ended = 0, batches = 0;
};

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
};

TEST_F(TeachCard, SwallowsEveryTouchUntilItsButtonIsReleasedAndTheLevelPlaysOn) {
    GameScene* scene = startLevel(1);
    ASSERT_NE(scene, nullptr);
    TouchCounter* controls = TouchCounter::create();
    scene->addChild(controls, GameScene::kZControlLayer);
    TeachLayer* card = TeachLayer::create(0);
    ASSERT_NE(card, nullptr);
    eng::RefPtr<TeachLayer> keep(card);
    controls->addChild(card);
    step(20);  // popped open
    EXPECT_FLOAT_EQ(card->getCard()->getScale(), 1.f);

    // Anywhere but the button, with two fingers at once too: nothing gets through.
    for (const eng::Vec2& at :
         {eng::Vec2(60, 60), eng::Vec2(1200, 60), eng::Vec2(640, 400), eng::Vec2(640, 30)})
        tapAt(at);
    Director::getInstance()->queueTouch(Director::TouchPhase::Began, 1, {100, 100});
    Director::getInstance()->queueTouch(Director::TouchPhase::Began, 2, {1180, 100});
    step();
    Director::getInstance()->queueTouch(Director::TouchPhase::Ended, 1, {100, 100});
    Director::getInstance()->queueTouch(Director::TouchPhase::Ended, 2, {1180, 100});
    step();
    EXPECT_EQ(controls->began + controls->ended + controls->batches, 0);
    EXPECT_EQ(card->getParent(), controls);

    // Keys are not touches: the player walks while the card is up.
    const float x = player()->getPixelPosition().x;
    key(KeyCode::RIGHT_ARROW, true);
    step(20);
    key(KeyCode::RIGHT_ARROW, false);
    EXPECT_GT(player()->getPixelPosition().x, x + 40.f);

    // A touch that begins on the button and ends off it does not close the card.
    const eng::Vec2 button = card->getConfirmButton()->convertToWorldSpace(
        eng::Vec2(card->getConfirmButton()->getContentSize().width / 2,
                  card->getConfirmButton()->getContentSize().height / 2));
    EXPECT_NEAR(button.x, 640.f, 1.f);
    EXPECT_NEAR(button.y, 140.f, 1.f);
    touch(Director::TouchPhase::Began, button);
    touch(Director::TouchPhase::Ended, {640, 400});
    EXPECT_EQ(card->getParent(), controls);
    tapAt(button);
    EXPECT_EQ(card->getParent(), nullptr);
    EXPECT_EQ(controls->began + controls->batches, 0);

    tapAt({60, 60});
    EXPECT_EQ(controls->began, 1);
    EXPECT_EQ(controls->ended, 1);
    EXPECT_EQ(controls->batches, 1);
}

TEST_F(TeachCard, OnlyLevelsOneToFourHaveACardEachItsOwnPicture) {
    for (int level = 0; level <= 77; ++level)
        EXPECT_EQ(TeachLayer::hasCardForLevel(level), level >= 1 && level <= 4) << level;
    ASSERT_NE(startLevel(1), nullptr);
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

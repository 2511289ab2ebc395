// The one-shot frame effect: frames, length, completion, removal.
#include <algorithm>
#include <string>
#include <vector>

#include "core/Global.h"
#include "engine/render/Animation.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"
#include "game/GameLayer.h"
#include "game/NormalEffectFrame.h"
#include "tests/game/game/LevelTestSupport.h"
#include "tests/support/DirectorFixture.h"
#include "tests/support/TestEnv.h"

namespace {

class EffectFrame : public testenv::DirectorFixture {};

TEST_F(EffectFrame, PlaysEachFrameForAFifteenthOfASecondThenFinishesOnce) {
    auto* cache = eng::TextureCache::getInstance();
    std::vector<eng::Texture2D*> frames;
    for (int i = 0; i < 7; ++i)
        frames.push_back(cache->addImage("effects/otherEffect/destroySmoke" + std::to_string(i) + ".png"));
    if (std::find(frames.begin(), frames.end(), nullptr) != frames.end()) {
        GTEST_SKIP() << "effect images are not generated in this build";
    }

    int finished = 0;
    NormalEffectFrame* effect = NormalEffectFrame::create("effects/otherEffect/destroySmoke0.png", 7, 1,
                                                          {100.f, 50.f}, [&finished] { ++finished; });
    ASSERT_NE(effect, nullptr);
    scene->addChild(effect);
    EXPECT_EQ(effect->getPosition(), eng::Vec2(100.f, 50.f));
    eng::Sprite* sprite = effect->getEffectSprite();
    EXPECT_EQ(sprite->getParent(), effect);
    EXPECT_EQ(sprite->getPosition(), eng::Vec2::ZERO);

    // 1/15 s is four frames at 1/60 s: after the k-th step (from 1) the effect has run k/60 s
    // and shows destroySmoke(k / 4); the seventh picture ends with the 28th step.
    for (int k = 0; k < 28; ++k) {
        ASSERT_EQ(effect->getParent(), scene) << k;
        step();
        if (k < 27) {
            EXPECT_EQ(sprite->getTexture(), frames[size_t((k + 1) / 4)]) << "step " << k + 1;
        }
    }
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(scene->getChildren().empty());
    step(30);
    EXPECT_EQ(finished, 1);
}

TEST_F(EffectFrame, WithoutCompletionItOnlyGoesAway) {
    NormalEffectFrame* effect =
        NormalEffectFrame::create("effects/playerEffect/dropSmoke0.png", 4, 1, {0.f, 0.f}, nullptr);
    ASSERT_NE(effect, nullptr);
    scene->addChild(effect);
    step(15);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    step();
    EXPECT_TRUE(scene->getChildren().empty());
}

// The exit door uses a hidden effect as a 7/15 s timer; hiding it, or a missing picture, must
// not change how long it lasts.
TEST_F(EffectFrame, HiddenOrWithoutPicturesItStillLastsItsLength) {
    struct Case {
        const char* name;
        const char* file;
        bool hidden;
    };
    const Case cases[] = {
        {"hidden", "effects/otherEffect/destroySmoke0.png", true},
        {"missing pictures", "effects/otherEffect/noSuchSmoke0.png", false},
    };
    for (const Case& c : cases) {
        testenv::LogCapture log;
        int finished = 0;
        NormalEffectFrame* effect = NormalEffectFrame::create(c.file, 7, 1, {}, [&finished] { ++finished; });
        ASSERT_NE(effect, nullptr) << c.name;
        effect->setVisible(!c.hidden);
        scene->addChild(effect);
        step(27);
        EXPECT_EQ(finished, 0) << c.name;
        step();
        EXPECT_EQ(finished, 1) << c.name;
        EXPECT_TRUE(scene->getChildren().empty()) << c.name;
    }
}

// In a level the effects share the frames the level built for the first of them, and each
// still plays them from its own start and goes away.
class EffectFrameInLevel : public leveltest::LevelFixture {};

TEST_F(EffectFrameInLevel, EffectsOfALevelShareItsFramesAndPlayFromTheirOwnStart) {
    ASSERT_NE(startLevel(1), nullptr);
    GameLayer* level = Global::getInstance()->gameLayer;
    ASSERT_NE(level, nullptr);
    const std::string first = "effects/otherEffect/destroySmoke0.png";
    eng::Animation* frames = level->effectFrames(first, 7, 1);
    if (!frames) GTEST_SKIP() << "effect images are not generated in this build";
    EXPECT_EQ(level->effectFrames(first, 7, 1), frames);
    EXPECT_NE(level->effectFrames(first, 4, 1), frames) << "another length is another animation";
    ASSERT_EQ(frames->getFrames().size(), 7u);

    // Held here too, so that they can be asked after they took themselves out.
    eng::RefPtr<NormalEffectFrame> early = NormalEffectFrame::create(first, 7, 1, {100.f, 50.f}, nullptr);
    ASSERT_NE(early.get(), nullptr);
    level->addChild(early.get());
    step(8);  // two pictures on
    eng::RefPtr<NormalEffectFrame> late = NormalEffectFrame::create(first, 7, 1, {200.f, 50.f}, nullptr);
    ASSERT_NE(late.get(), nullptr);
    level->addChild(late.get());
    step(1);
    EXPECT_EQ(early->getEffectSprite()->getTexture(), frames->getFrames()[2]->getTexture());
    EXPECT_EQ(late->getEffectSprite()->getTexture(), frames->getFrames()[0]->getTexture());
    step(19);  // the early one's 28th step
    EXPECT_EQ(early->getParent(), nullptr);
    EXPECT_EQ(late->getParent(), level);
    step(8);
    EXPECT_EQ(late->getParent(), nullptr);
}

}  // namespace

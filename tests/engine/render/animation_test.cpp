#include "engine/render/Animation.h"

#include <gtest/gtest.h>

#include "engine/core/Actions.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "tests/support/RenderTestUtil.h"

namespace {

class AnimateTest : public rendertest::HeadlessRenderTest {
protected:
    void SetUp() override {
        HeadlessRenderTest::SetUp();
        // frames of different widths so the shown one can be told from the content size
        for (int i = 0; i < 4; ++i)
            files.push_back(
                rendertest::solidPng(dir, "walk" + std::to_string(i) + ".png", 10 + i, 8, 0xFFFFFFFFu));
        sprite = eng::Sprite::create(rendertest::solidPng(dir, "stay.png", 30, 30, 0xFFFFFFFFu));
        scene->addChild(sprite);
    }
    // Width of the frame on show after each of n frames at dt 1/60.
    std::vector<int> widths(int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            director->stepFrame(1.f / 60.f);
            out.push_back(int(sprite->getContentSize().width));
        }
        return out;
    }
    std::vector<std::string> files;
    eng::Sprite* sprite = nullptr;
};

TEST_F(AnimateTest, EachFrameShowsForItsDelayAndTheLastStays) {
    eng::Animation* a = eng::Animation::createWithFiles(files, 0.1f, 2);
    ASSERT_NE(a, nullptr);
    eng::Animate* animate = eng::Animate::create(a);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);
    sprite->runAction(animate);
    std::vector<int> w = widths(50);
    // 0.1 s = 6 frames per picture; frame 6 (elapsed 0.1) already shows the second picture
    for (int f = 1; f <= 47; ++f) EXPECT_EQ(w[size_t(f - 1)], 10 + (f / 6) % 4) << "frame " << f;
    EXPECT_EQ(w[47], 13) << "the end shows the last picture";
    EXPECT_EQ(w[49], 13) << "and it stays";
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

TEST_F(AnimateTest, ForeverKeepsLoopingAndRestoreBringsBackTheOriginalFrame) {
    eng::Animation* forever = eng::Animation::createWithFiles(files, 0.1f, -1);
    sprite->runAction(eng::Animate::create(forever));
    std::vector<int> w = widths(600);
    EXPECT_EQ(w[599], 10 + (600 / 6) % 4);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
    sprite->stopAllActions();

    eng::Animation* once = eng::Animation::createWithFiles(files, 0.05f, 1);
    once->setRestoreOriginalFrame(true);
    sprite->setTexture(eng::TextureCache::getInstance()->addImage(dir + "/stay.png"));
    sprite->runAction(eng::Sequence::create(eng::Animate::create(once), eng::DelayTime::create(1.f)));
    w = widths(13);
    EXPECT_EQ(w[2], 11);
    EXPECT_EQ(w[12], 30) << "the sprite's own picture is back once the animation ends";
}

TEST_F(AnimateTest, FramesCutFromASheetPlayInOrder) {
    // 3 × 2 cells of 10 × 10; cell k has red = 40 * k
    std::string sheet = rendertest::writePng(dir, "sheet.png", 30, 20, [](int x, int y) {
        return uint32_t(40 * (y / 10 * 3 + x / 10)) << 24 | 0xFFu;
    });
    eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
    ASSERT_EQ(frames->addSpriteFramesFromGrid(sheet, 10, 10, "cell"), 6);
    EXPECT_EQ(frames->getSpriteFrameByName("cell4")->getRect(), eng::Rect(10, 10, 10, 10));
    std::vector<eng::SpriteFrame*> list;
    for (int i = 0; i < 6; ++i) list.push_back(frames->getSpriteFrameByName("cell" + std::to_string(i)));
    sprite->runAction(eng::Animate::create(eng::Animation::create(list, 1.f / 60.f, 1)));
    for (int i = 0; i < 6; ++i) {
        director->stepFrame(1.f / 60.f);
        EXPECT_TRUE(sprite->isFrameDisplayed(list[size_t(std::min(i + 1, 5))])) << "frame " << i + 1;
    }
    testenv::LogCapture logs;
    EXPECT_EQ(frames->getSpriteFrameByName("cell6"), nullptr);
    EXPECT_EQ(logs.lines().size(), 1u);
}

TEST_F(AnimateTest, MissingFramesAreLeftOutAndNoFramesGiveNull) {
    testenv::LogCapture logs;
    std::vector<std::string> some = {files[0], dir + "/gone.png", files[2]};
    eng::Animation* a = eng::Animation::createWithFiles(some, 0.1f, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getFrames().size(), 2u);
    EXPECT_EQ(eng::Animation::createWithFiles({dir + "/gone.png"}, 0.1f, 1), nullptr);
    EXPECT_EQ(eng::Animate::create(nullptr), nullptr);
    EXPECT_EQ(eng::Animate::create(eng::Animation::create()), nullptr);
}

}  // namespace

/*
 * Checks how textured nodes turn into draw calls and quads. Scenes are filled with sprites that
 * differ in one property at a time, and the number of draw calls shows where a batch had to break.
 * Other tests read a sprite's computed corners, a digit label's size, and the effect of a clipping
 * stencil on what is drawn. The fixture writes two small pictures for each test, so that switching
 * between them means switching textures.
 */
#include <gtest/gtest.h>

#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/GLProgram.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "tests/support/RenderTestUtil.h"

namespace {

class SpriteBatchTest : public rendertest::HeadlessRenderTest {
protected:
    void SetUp() override {
        // The base setup runs first; the pictures are then written into the fixture's dir.
        HeadlessRenderTest::SetUp();
        red = rendertest::solidPng(dir, "red.png", 16, 16, 0xFF0000FFu);
        blue = rendertest::solidPng(dir, "blue.png", 16, 16, 0x0000FFFFu);
    }
    std::string red, blue;
};

TEST_F(SpriteBatchTest, SpritesSharingTextureProgramAndBlendAreOneDrawCall) {
    for (int i = 0; i < 100; ++i) {
        eng::Sprite* s = eng::Sprite::create(red);
        s->setPosition(float(i * 10), 100.f);
        scene->addChild(s);
    }
    EXPECT_EQ(drawCalls(), 1u);
}

TEST_F(SpriteBatchTest, EveryChangeOfTextureBlendOrProgramStartsABatch) {
    struct Case {
        const char* what;
        std::function<void(eng::Sprite*, int)> setup;
        // Draw calls for 100 sprites, which is the number of unbroken runs in drawing order.
        unsigned expected;
    } cases[] = {
        {"alternating textures", [&](eng::Sprite* s, int i) { s->setTexture(i % 2 ? blue : red); }, 100},
        {"two runs of textures", [&](eng::Sprite* s, int i) { s->setTexture(i < 50 ? blue : red); }, 2},
        {"additive every third",
         [](eng::Sprite* s, int i) {
             // Indices 0, 3, ... 99 are 34 additive sprites standing alone, with 33 pairs of
             // normal ones between them: 34 + 33 = 67.
             if (i % 3 == 0) s->setBlendFunc(eng::BlendFunc::ADDITIVE);
         },
         67},
        {"the standard program set explicitly",
         [](eng::Sprite* s, int) {
             // Setting the program a sprite already uses by default must not split the batch.
             s->setGLProgram(eng::GLProgramCache::getInstance()->getGLProgram(
                 eng::GLProgram::SHADER_POSITION_TEXTURE_COLOR));
         },
         1},
        {"z-order interleaving",
         [&](eng::Sprite* s, int i) {
             s->setTexture(i < 50 ? blue : red);
             // Even sprites are drawn before odd ones, and each half goes from blue to red: blue,
             // red, blue, red makes 4 runs.
             s->setLocalZOrder(i % 2);
         },
         4},
    };
    for (const Case& c : cases) {
        // Sprites left over from the previous case would add to this count.
        scene->removeAllChildren();
        for (int i = 0; i < 100; ++i) {
            eng::Sprite* s = eng::Sprite::create(red);
            c.setup(s, i);
            // Passes back the order chosen in setup, so that adding the sprite does not replace
            // it.
            scene->addChild(s, s->getLocalZOrder());
        }
        EXPECT_EQ(drawCalls(), c.expected) << c.what;
    }
}

TEST_F(SpriteBatchTest, QuadFollowsRectFlipsAndTransform) {
    std::string sheet = rendertest::solidPng(dir, "sheet.png", 64, 32, 0xFFFFFFFFu);
    eng::Sprite* s = eng::Sprite::create(sheet, eng::Rect(16, 0, 16, 32));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), eng::Size(16, 32));
    s->setPosition(100, 50);
    s->setFlippedX(true);
    eng::QuadCommand q;
    // The sprite has no parent here, so its own transform alone places the quad. Corners run
    // bottom left, bottom right, top left, top right.
    s->computeQuad(s->getNodeToParentTransform(), q);
    // anchor in the middle: corners at ±8, ±16 around (100, 50)
    EXPECT_FLOAT_EQ(q.vertices[0].x, 92.f);
    EXPECT_FLOAT_EQ(q.vertices[0].y, 34.f);
    EXPECT_FLOAT_EQ(q.vertices[3].x, 108.f);
    EXPECT_FLOAT_EQ(q.vertices[3].y, 66.f);
    // flipped: the left corner samples the rectangle's right edge; bottom corners sample v = 1
    EXPECT_FLOAT_EQ(q.vertices[0].u, 0.5f);
    // The rectangle spans x 16 to 32 of a sheet 64 wide, so u runs from 0.25 to 0.5, and the flip
    // swaps the two ends.
    EXPECT_FLOAT_EQ(q.vertices[1].u, 0.25f);
    EXPECT_FLOAT_EQ(q.vertices[0].v, 1.f);
    EXPECT_FLOAT_EQ(q.vertices[2].v, 0.f);

    // A new frame brings its own size; the old 16 by 32 must not linger.
    s->setSpriteFrame(eng::SpriteFrame::create(sheet, eng::Rect(0, 0, 8, 8)));
    EXPECT_EQ(s->getContentSize(), eng::Size(8, 8));
}

TEST_F(SpriteBatchTest, LabelAtlasSizeFollowsTextAndCells) {
    // a 10-digit strip of 14 × 16 cells, "0" first
    std::string digits = rendertest::solidPng(dir, "digits.png", 140, 16, 0xFFFFFFFFu);
    eng::LabelAtlas* label = eng::LabelAtlas::create("123", digits, 14, 16, '0');
    ASSERT_NE(label, nullptr);
    // Width is characters times cell width: 3 * 14 = 42, and four digits below give 56.
    EXPECT_EQ(label->getContentSize(), eng::Size(42, 16));
    label->setString("4096");
    EXPECT_EQ(label->getContentSize(), eng::Size(56, 16));
    EXPECT_EQ(label->getString(), "4096");
    label->setString("");
    EXPECT_EQ(label->getContentSize().width, 0.f);
    label->setString("7x7");  // 'x' has no cell: it keeps its place, draws nothing
    EXPECT_EQ(label->getContentSize(), eng::Size(42, 16));
    scene->addChild(label);
    EXPECT_EQ(drawCalls(), 1u);
    // Unusable cells or a missing picture give null instead of an empty label.
    EXPECT_EQ(eng::LabelAtlas::create("1", digits, 0, 16, '0'), nullptr);
    EXPECT_EQ(eng::LabelAtlas::create("1", dir + "/none.png", 14, 16, '0'), nullptr);
}

TEST_F(SpriteBatchTest, ClippingNodeDrawsStencilAndContentAndCarriesTheStencilsLifecycle) {
    // This reference keeps the stencil alive after the clipping node drops it, so its state can
    // still be asked for.
    eng::RefPtr<eng::DrawNode> stencil(eng::DrawNode::create());
    stencil->drawDot({0, 0}, 10, eng::Color4F{1, 1, 1, 1});
    eng::ClippingNode* clip = eng::ClippingNode::create(stencil.get());
    clip->addChild(eng::Sprite::create(red));
    EXPECT_FALSE(stencil->isRunning());
    scene->addChild(clip);
    EXPECT_TRUE(stencil->isRunning()) << "actions on the stencil must run";
    // One call for the stencil and one for the red sprite.
    EXPECT_EQ(drawCalls(), 2u);

    clip->setStencil(nullptr);
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_EQ(drawCalls(), 0u) << "no stencil, not inverted: nothing shows";
    clip->setInverted(true);
    EXPECT_EQ(drawCalls(), 1u) << "no stencil, inverted: everything shows";
}

}  // namespace

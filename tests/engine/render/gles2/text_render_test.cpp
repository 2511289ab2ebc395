/*
 * Draws text labels and a progress timer through the GL renderer and checks the pixels that come
 * out. Each test builds one node, places it in a picture of known size and works out from its
 * position which pixels must be lit. The colours are chosen so that a pixel tells which cell, text
 * colour or half it belongs to.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/Sprite.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/RenderTestUtil.h"

namespace {

using rendertest::blue;
using rendertest::green;
using rendertest::red;

class RenderTextTest : public rendertest::GLRenderTest {};

TEST_F(RenderTextTest, AtlasLabelShowsTheCellsOfItsCharacters) {
    // Ten 8 × 8 cells; cell i has red = 20 * i.
    std::string digits = rendertest::writePng(
        dir, "digits.png", 80, 8, [](int x, int) { return uint32_t(20 * (x / 8)) << 24 | 0x0000FFu; });
    eng::Node* r = eng::Node::create();
    // The map starts at '0', so '2' is cell 2 with red 40 and '7' is cell 7 with red 140. Centred
    // on 16, 16, the two cells take x 8..16 and 16..24, and the points 12 and 20 are their
    // middles.
    eng::LabelAtlas* label = eng::LabelAtlas::create("27", digits, 8, 8, '0');
    label->setPosition(16, 16);
    r->addChild(label);
    auto img = render(r, 32, 32);
    EXPECT_EQ(red(at(*img, 12, 16)), 40) << "the '2' cell";
    EXPECT_EQ(red(at(*img, 20, 16)), 140) << "the '7' cell";
    EXPECT_EQ(at(*img, 2, 2), 0x000000FFu);
}

TEST_F(RenderTextTest, TtfLabelDrawsChineseInItsColour) {
    const char* font = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    RENDER_TEST_NEEDS(std::filesystem::exists(font), "no CJK font installed");
    eng::Node* r = eng::Node::create();
    eng::Label* label = eng::Label::createWithTTF("点击屏幕", font, 30);
    ASSERT_NE(label, nullptr);
    label->setTextColor(eng::Color4B{253, 234, 0, 255});
    label->setPosition(80, 32);
    r->addChild(label);
    auto img = render(r, 160, 64);
    int lit = 0, wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 160; ++x) {
            uint32_t c = at(*img, x, y);
            // Edge pixels of a stroke are blends with black, so only bright ones are judged.
            // Blending scales the channels alike: at red 201 the green is about 201 * 234 / 253 =
            // 186, still above the limit of 180.
            if (red(c) > 200) {
                ++lit;
                if (green(c) < 180 || blue(c) > 40) ++wrong;
            }
            // The label is centred on x 80. If it is 120 wide, its box starts at 20, and anything
            // red at x below 19 counts as wrong, which leaves one pixel of slack.
            if (red(c) > 0 && (x < 80 - int(label->getContentSize().width / 2) - 1)) ++wrong;
        }
    EXPECT_GT(lit, 150) << "strokes are drawn";
    EXPECT_EQ(wrong, 0) << "in the text colour, inside the label's box";
}

TEST_F(RenderTextTest, HalfARadialProgressFillsTheRightHalf) {
    eng::Node* r = eng::Node::create();
    eng::ProgressTimer* p = eng::ProgressTimer::create(
        eng::Sprite::create(rendertest::solidPng(dir, "w.png", 32, 32, 0xFFFFFFFFu)));
    // Half of the sweep, starting at the top and running clockwise, is the side with x above 16.
    // The four points sit one in each quarter, so a sweep with another start or direction fails at
    // least one of them.
    p->setPercentage(50.f);
    p->setPosition(16, 16);
    r->addChild(p);
    auto img = render(r, 32, 32);
    EXPECT_EQ(at(*img, 24, 8), 0xFFFFFFFFu);
    EXPECT_EQ(at(*img, 24, 24), 0xFFFFFFFFu);
    EXPECT_EQ(at(*img, 8, 8), 0x000000FFu);
    EXPECT_EQ(at(*img, 8, 24), 0x000000FFu);
}

}  // namespace

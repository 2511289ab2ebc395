// The shader sprites drawn with GL: the iris hole, grey and back, the blurred capture.
#include <gtest/gtest.h>

#include "Tools/ShaderProgramTest/ClippBlenkCustomShape.h"
#include "Tools/ShaderProgramTest/SpriteBlur.h"
#include "Tools/ShaderProgramTest/SpriteGray.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/RenderTestUtil.h"

namespace {

using rendertest::blue;
using rendertest::green;
using rendertest::red;

class ShaderSpritesRenderTest : public rendertest::GLRenderTest {
protected:
    eng::Node* root() { return eng::Node::create(); }
};

TEST_F(ShaderSpritesRenderTest, IrisOpensAHoleOfItsScaleInPixels) {
    scene->addChild(eng::LayerColor::create(eng::Color4B{255, 255, 255, 255}));
    ClippBlenkCustomShape* iris = ClippBlenkCustomShape::create();
    scene->addChild(iris);
    iris->runBlenkAction({640, 360}, 100.f, 100.f, 0.1f);
    eng::RenderTexture* rt = eng::RenderTexture::create(1280, 720);
    rt->captureRunningScene();
    auto img = rt->newImage();
    ASSERT_TRUE(img);
    EXPECT_EQ(at(*img, 640, 360), 0xFFFFFFFFu);
    EXPECT_EQ(at(*img, 640, 455), 0xFFFFFFFFu);
    EXPECT_EQ(at(*img, 640, 466), 0x000000FFu);
    EXPECT_EQ(at(*img, 100, 100), 0x000000FFu);
}

TEST_F(ShaderSpritesRenderTest, GreyThenReleaseDrawsTheSamePixelsAsBefore) {
    std::string file = rendertest::writePng(dir, "colours.png", 32, 32, [](int x, int y) {
        return uint32_t(x * 8) << 24 | uint32_t(y * 8) << 16 | 0x4000FFu;
    });
    eng::Node* r = root();
    SpriteGray* g = SpriteGray::create(file);
    ASSERT_NE(g, nullptr);
    g->setPosition(16, 16);
    r->addChild(g);
    auto before = render(r, 32, 32);
    g->setGray();
    auto grey = render(r, 32, 32);
    uint32_t c = at(*grey, 20, 10);
    EXPECT_EQ(red(c), green(c));
    EXPECT_EQ(green(c), blue(c));
    uint32_t orig = at(*before, 20, 10);
    EXPECT_NEAR(red(c), 0.299 * red(orig) + 0.587 * green(orig) + 0.114 * blue(orig), 2.0);
    g->releaseGray();
    auto after = render(r, 32, 32);
    EXPECT_EQ(after->pixels(), before->pixels());
}

TEST_F(ShaderSpritesRenderTest, BlurredCaptureSoftensEdgesAndKeepsTheLayout) {
    director->setDesignResolutionSize(64, 64);
    // white in the top-right quadrant only
    scene->addChild(eng::LayerColor::create(eng::Color4B{0, 0, 0, 255}, 64, 64));
    eng::LayerColor* white = eng::LayerColor::create(eng::Color4B{255, 255, 255, 255}, 32, 32);
    white->setPosition(32, 32);
    scene->addChild(white);

    EXPECT_EQ(SpriteBlur::create("", 2), nullptr);
    SpriteBlur* blur = SpriteBlur::create("", 1);
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->getContentSize(), eng::Size(64, 64));
    blur->setBlurRadius(8);
    blur->setBlurSampleNum(5);
    blur->setPosition(32, 32);
    blur->setRotation(180.f);
    blur->setFlippedX(true);
    eng::Node* r = root();
    r->addChild(blur);
    auto img = render(r, 64, 64);
    EXPECT_GT(red(at(*img, 56, 56)), 240) << "deep inside the white stays white";
    EXPECT_LT(red(at(*img, 8, 8)), 15) << "far from it stays black";
    int edge = red(at(*img, 32, 48));
    EXPECT_GT(edge, 60) << "the edge is soft";
    EXPECT_LT(edge, 200);
    EXPECT_GT(red(at(*img, 29, 48)), 10) << "white bleeds across the edge";

    blur->setBlurRadius(0);
    auto sharp = render(r, 64, 64);
    EXPECT_EQ(red(at(*sharp, 29, 48)), 0);
    EXPECT_EQ(red(at(*sharp, 34, 48)), 255);
}

}  // namespace

// The shader sprites drawn with GL: the iris hole, grey and back, the blurred capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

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
    // A new node without a parent each time, so a render shows what the test puts under it and not
    // the running scene.
    eng::Node* root() { return eng::Node::create(); }
};

TEST_F(ShaderSpritesRenderTest, IrisOpensAHoleOfItsScaleInPixels) {
    // White behind the iris tells the two apart: the open hole reads white, the black layer black.
    scene->addChild(eng::LayerColor::create(eng::Color4B{255, 255, 255, 255}));
    ClippBlenkCustomShape* iris = ClippBlenkCustomShape::create();
    scene->addChild(iris);
    // Start and end scale are equal, so the hole already has its radius of 100 and no frame has to
    // be stepped before the capture.
    iris->runBlenkAction({640, 360}, 100.f, 100.f, 0.1f);
    eng::RenderTexture* rt = eng::RenderTexture::create(1280, 720);
    rt->captureRunningScene();
    auto img = rt->newImage();
    ASSERT_TRUE(img);
    EXPECT_EQ(at(*img, 640, 360), 0xFFFFFFFFu);
    // 455 is 95 pixels from the centre, inside the radius of 100, and 466 on the next line is 106
    // away, outside it. The margin keeps the edge itself out of the test.
    EXPECT_EQ(at(*img, 640, 455), 0xFFFFFFFFu);
    EXPECT_EQ(at(*img, 640, 466), 0x000000FFu);
    EXPECT_EQ(at(*img, 100, 100), 0x000000FFu);
}

TEST_F(ShaderSpritesRenderTest, GreyThenReleaseDrawsTheSamePixelsAsBefore) {
    // Red rises by 8 per column and green with the row, with its 0x40 bit always set, while blue
    // stays 0. Column 20 has red 160 and blue 0, so equal channels later on can't come from the
    // picture itself.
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
    // The weights add up to 1, so brightness is kept; red 160 alone gives 47.84. The tolerance of
    // 2 absorbs rounding to whole channel values.
    EXPECT_NEAR(red(c), 0.299 * red(orig) + 0.587 * green(orig) + 0.114 * blue(orig), 2.0);
    g->releaseGray();
    auto after = render(r, 32, 32);
    // The whole picture is compared, so a release that left even a slight tint anywhere would
    // fail.
    EXPECT_EQ(after->pixels(), before->pixels());
}

TEST_F(ShaderSpritesRenderTest, BlurredCaptureSoftensEdgesAndKeepsTheLayout) {
    // Set before the capture, because the blur sprite takes the size of the screen, checked below
    // as 64 by 64.
    director->setDesignResolutionSize(64, 64);
    // white in the top-right quadrant only
    scene->addChild(eng::LayerColor::create(eng::Color4B{0, 0, 0, 255}, 64, 64));
    eng::LayerColor* white = eng::LayerColor::create(eng::Color4B{255, 255, 255, 255}, 32, 32);
    white->setPosition(32, 32);
    scene->addChild(white);

    EXPECT_EQ(SpriteBlur::create("", 2), nullptr);
    // Mode 1 takes its picture from the running scene, so the layers had to be added before this
    // call.
    SpriteBlur* blur = SpriteBlur::create("", 1);
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->getContentSize(), eng::Size(64, 64));
    blur->setBlurRadius(8);
    blur->setBlurSampleNum(5);
    blur->setPosition(32, 32);
    // Half a turn mirrors both axes and the x flip undoes one of them, which leaves the picture
    // mirrored in y alone. With that the white quadrant shows at the top right again, where (56,
    // 56) is read.
    blur->setRotation(180.f);
    blur->setFlippedX(true);
    eng::Node* r = root();
    r->addChild(blur);
    auto img = render(r, 64, 64);
    // (56, 56) is 24 pixels from both edges of the white, three times the radius, so the blur
    // can't reach it.
    EXPECT_GT(red(at(*img, 56, 56)), 240) << "deep inside the white stays white";
    EXPECT_LT(red(at(*img, 8, 8)), 15) << "far from it stays black";
    // x 32 lies on the white's left edge, and y 48 is 16 pixels above its lower edge, beyond the
    // radius of 8, so just the one edge counts here.
    int edge = red(at(*img, 32, 48));
    EXPECT_GT(edge, 60) << "the edge is soft";
    EXPECT_LT(edge, 200);
    // Three pixels to the black side of the edge, well within the radius.
    EXPECT_GT(red(at(*img, 29, 48)), 10) << "white bleeds across the edge";

    // The same sprite must turn sharp again, which shows that blurring doesn't alter the captured
    // picture.
    blur->setBlurRadius(0);
    auto sharp = render(r, 64, 64);
    EXPECT_EQ(red(at(*sharp, 29, 48)), 0);
    EXPECT_EQ(red(at(*sharp, 34, 48)), 255);
}

// The blur under a panel is drawn as a pass along x into a texture and one along y from it.
// The tent and the bilinear filter are both products of an x and a y part, so this must be the
// full blur's picture, give or take the texture's rounding of the x pass.
TEST_F(ShaderSpritesRenderTest, BlurInTwoPassesDrawsTheFullBlursPicture) {
    // Width and height differ, so passes with swapped axes would not match.
    constexpr int kW = 96, kH = 64;
    director->setDesignResolutionSize(kW, kH);
    scene->addChild(eng::LayerColor::create(eng::Color4B{0, 0, 0, 255}, kW, kH));
    std::string file = rendertest::writePng(dir, "stripes.png", 40, 30, [](int x, int y) {
        // Red is irregular from pixel to pixel, green alternates in stripes three pixels wide (at
        // x 4, 4 / 3 % 2 is 1, so 255) and blue rises with y. Detail along both axes makes an
        // error in either pass visible.
        return uint32_t((x * 37 + y * 11) % 256) << 24 | uint32_t((x / 3 % 2) * 255) << 16 |
               uint32_t(y * 8) << 8 | 0xFFu;
    });
    eng::Sprite* picture = eng::Sprite::create(file);
    ASSERT_NE(picture, nullptr);
    picture->setPosition(30, 40);
    scene->addChild(picture);
    eng::LayerColor* white = eng::LayerColor::create(eng::Color4B{255, 255, 255, 255}, 17, 9);
    white->setPosition(70, 3);  // near the edge: the taps beyond it are clamped
    scene->addChild(white);
    eng::LayerColor* red = eng::LayerColor::create(eng::Color4B{255, 0, 0, 255}, 5, 40);
    red->setPosition(60, 20);
    scene->addChild(red);

    struct Case {
        float radius, samples;
    };
    for (const Case c : {Case{8.f, 5.f}, Case{3.f, 2.f}, Case{12.f, 8.f}}) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", samples " << c.samples);
        // Builds a new blur of the same scene for each call. The blur goes under a root of its own
        // and never into the scene, or the next capture would contain it.
        auto drawn = [&](bool split) {
            SpriteBlur* blur = SpriteBlur::create("", 1);
            // ASSERT_NE can't be used here, since it returns void and this lambda returns an
            // image; hence the check and the null result, caught by the ASSERT_TRUE after both
            // calls.
            EXPECT_NE(blur, nullptr);
            if (!blur) return std::unique_ptr<eng::Image>();
            blur->setBlurRadius(c.radius);
            blur->setBlurSampleNum(c.samples);
            if (split) {
                // The radius and sample number are set before this, because a blur without a
                // radius refuses to split.
                EXPECT_TRUE(blur->splitIntoPasses());
                EXPECT_TRUE(blur->isSplitIntoPasses());
                EXPECT_FALSE(blur->splitIntoPasses()) << "split once";
                EXPECT_EQ(blur->getContentSize(), eng::Size(kW, kH));
            }
            blur->setPosition(kW / 2.f, kH / 2.f);
            blur->setRotation(180.f);
            blur->setFlippedX(true);
            eng::Node* r = root();
            r->addChild(blur);
            return render(r, kW, kH);
        };
        auto full = drawn(false);
        auto split = drawn(true);
        ASSERT_TRUE(full && split);
        // The unblurred scene is the control: two sprites that both failed to blur would also
        // match each other.
        auto sharp = render(scene, kW, kH);
        ASSERT_TRUE(sharp);
        int worst = 0, blurred = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const uint32_t a = at(*full, x, y), b = at(*split, x, y);
                // Each shift picks one 8-bit channel. The channels become int before the
                // subtraction, as an unsigned difference below zero would wrap to a huge value.
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
                // One pixel in each 8 by 8 block is looked at, 12 * 8 = 96 in all, of which more
                // than 10 must differ from the sharp scene.
                if (x % 8 == 0 && y % 8 == 0 && at(*sharp, x, y) != a) ++blurred;
            }
        }
        EXPECT_LE(worst, 1) << "at most the x pass's rounding";
        EXPECT_GT(blurred, 10) << "and it is a blur";
    }

    SpriteBlur* sharp = SpriteBlur::create("", 1);
    ASSERT_NE(sharp, nullptr);
    EXPECT_FALSE(sharp->splitIntoPasses()) << "nothing to split without a radius";
    EXPECT_FALSE(sharp->isSplitIntoPasses());
}

// The win screen and the wheel's panels capture the screen with the blur on it into the
// screenshot the blur was made from: the same picture as in a texture of its own.
TEST_F(ShaderSpritesRenderTest, TheSpentScreenshotCapturesTheBlurredScreenAsANewTextureWould) {
    constexpr int kW = 96, kH = 64;
    director->setDesignResolutionSize(kW, kH);
    scene->addChild(eng::LayerColor::create(eng::Color4B{20, 40, 60, 255}, kW, kH));
    eng::LayerColor* white = eng::LayerColor::create(eng::Color4B{255, 255, 255, 255}, 30, 20);
    white->setPosition(10, 30);
    scene->addChild(white);
    eng::LayerColor* red = eng::LayerColor::create(eng::Color4B{255, 0, 0, 255}, 6, 50);
    red->setPosition(70, 4);
    scene->addChild(red);
    // Taken before the blur joins the scene, so that the last comparison can tell a blurred
    // capture from a sharp one.
    auto sharp = render(scene, kW, kH);
    ASSERT_TRUE(sharp);

    SpriteBlur* blur = SpriteBlur::create("", 1);
    ASSERT_NE(blur, nullptr);
    EXPECT_FALSE(blur->takeSpentScreenshot()) << "the sprite still draws it";
    blur->setBlurRadius(8.f);
    blur->setBlurSampleNum(5.f);
    // From here on the sprite draws from the texture of the x pass, which frees the screenshot to
    // be handed over.
    ASSERT_TRUE(blur->splitIntoPasses());
    blur->setPosition(kW / 2.f, kH / 2.f);
    blur->setRotation(180.f);
    blur->setFlippedX(true);
    scene->addChild(blur);

    // The reference is captured and read back while the screenshot is still untouched; both
    // captures see the same scene with the blur on it.
    eng::RenderTexture* fresh = eng::RenderTexture::create(kW, kH);
    ASSERT_NE(fresh, nullptr);
    fresh->captureRunningScene();
    auto expected = fresh->newImage();
    // The RefPtr holds a reference of its own, so the texture stays alive once the blur has given
    // it up.
    eng::RefPtr<eng::RenderTexture> spent = blur->takeSpentScreenshot();
    ASSERT_TRUE(spent);
    EXPECT_FALSE(blur->takeSpentScreenshot()) << "handed over once";
    ASSERT_TRUE(spent->hasFramebuffer());
    // Drawing into a texture that is being sampled in the same pass is undefined in GL. Equal
    // pixels below show that the blur no longer reads from this one.
    spent->captureRunningScene();
    auto reused = spent->newImage();
    ASSERT_TRUE(expected && reused);
    EXPECT_EQ(reused->pixels(), expected->pixels());
    EXPECT_NE(reused->pixels(), sharp->pixels()) << "and it is the blurred screen";

    std::string file = rendertest::writePng(dir, "plain.png", 8, 8, [](int, int) { return 0xFF0000FFu; });
    // Mode 0 loads a file. It can be split just the same, but there is no capture to give away.
    SpriteBlur* ofFile = SpriteBlur::create(file, 0);
    ASSERT_NE(ofFile, nullptr);
    ofFile->setBlurRadius(2.f);
    ofFile->setBlurSampleNum(1.f);
    EXPECT_TRUE(ofFile->splitIntoPasses());
    EXPECT_FALSE(ofFile->takeSpentScreenshot()) << "a picture of a file has no screenshot";
}

}  // namespace

/*
 * Draws small node trees through the GL renderer and compares single pixels, packed as 0xRRGGBBAA,
 * with the colours they must have. A typical test writes its pictures into the fixture's dir,
 * builds a tree, lets render() draw it into a 64 × 64 image and looks at points on both sides of
 * an edge. The rest go through the director's scene and look at draw calls, a render texture or
 * the window's own pixels. Picture rows run down from the top, while node positions and at() count
 * y upwards, so the expectations about top and bottom depend on both directions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/RenderTestUtil.h"

namespace {

using rendertest::blue;
using rendertest::green;
using rendertest::red;

class RenderPixelsTest : public rendertest::GLRenderTest {
protected:
    // 16 × 16: top half red, bottom half blue.
    std::string redOverBlue() {
        // Row 0 is the top one here, so y < 8 picks the upper half of the picture.
        return rendertest::writePng(dir, "rb.png", 16, 16,
                                    [](int, int y) { return y < 8 ? 0xFF0000FFu : 0x0000FFFFu; });
    }
    eng::Node* root() { return eng::Node::create(); }
};

TEST_F(RenderPixelsTest, SpriteDrawsUprightWhereItIs) {
    eng::Node* r = root();
    eng::Sprite* s = eng::Sprite::create(redOverBlue());
    // A name other than 0 means the picture was really uploaded; without that the pixel checks
    // below would say nothing about textures.
    ASSERT_NE(s->getTexture()->getName(), 0u);
    // The sprite is placed by its middle, so its 16 pixels span 24..40 both ways: y 36 is in the
    // upper half, y 27 in the lower, and x 41 lies just past the right edge.
    s->setPosition(32, 32);
    r->addChild(s);
    auto img = render(r, 64, 64);
    ASSERT_TRUE(img);
    EXPECT_EQ(at(*img, 32, 36), 0xFF0000FFu) << "top half red";
    EXPECT_EQ(at(*img, 32, 27), 0x0000FFFFu) << "bottom half blue";
    EXPECT_EQ(at(*img, 4, 4), 0x000000FFu) << "outside: the clear colour";
    EXPECT_EQ(at(*img, 41, 32), 0x000000FFu);

    // The same sprite is changed between two draws. The flip puts blue on top, and opacity 128
    // over black leaves 255 * 128 / 255 = 128, with 2 allowed for rounding in the blend.
    s->setFlippedY(true);
    s->setOpacity(128);
    img = render(r, 64, 64);
    EXPECT_NEAR(blue(at(*img, 32, 36)), 128, 2) << "flipped and half transparent";
    EXPECT_NEAR(red(at(*img, 32, 27)), 128, 2);
}

TEST_F(RenderPixelsTest, SpritesOfOneTextureAreOneDrawCall) {
    std::string file = redOverBlue();
    std::string other = rendertest::solidPng(dir, "g.png", 8, 8, 0x00FF00FFu);
    // The last sprite, i = 99, lands at 990, 693. Each sprite is one quad of 4 vertices, which
    // gives the 400 expected below.
    for (int i = 0; i < 100; ++i) {
        eng::Sprite* s = eng::Sprite::create(file);
        s->setPosition(float(10 * i % 1280), float(i * 7 % 720));
        scene->addChild(s);
    }
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(ctx->renderer()->getDrawCalls(), 1u);
    EXPECT_EQ(ctx->renderer()->getVerticesDrawn(), 400u);
    // Every second child gets the other texture, so no two sprites that follow each other in
    // drawing order can share a batch, and 100 sprites need 100 calls. The cast relies on the
    // scene holding nothing but the sprites added above.
    for (size_t i = 0; i < scene->getChildrenCount(); i += 2)
        static_cast<eng::Sprite*>(scene->getChildren()[i])->setTexture(other);
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(ctx->renderer()->getDrawCalls(), 100u);
}

TEST_F(RenderPixelsTest, InvertedClippingCircleShowsOnlyOutside) {
    eng::Node* r = root();
    eng::DrawNode* circle = eng::DrawNode::create();
    // The dot is drawn around the node's own origin and moved to the middle by setPosition. With
    // radius 12 it reaches from x 20 to x 44, so x 40 is still inside and x 47 is outside.
    circle->drawDot({0, 0}, 12, eng::Color4F{1, 0, 0, 1});
    circle->setPosition(32, 32);
    eng::ClippingNode* clip = eng::ClippingNode::create(circle);
    clip->setInverted(true);
    // The layer fills the whole picture, so a pixel is white where the clip lets it through and
    // black elsewhere. Red would mean that the stencil shape itself had been painted.
    clip->addChild(eng::LayerColor::create(eng::Color4B{255, 255, 255, 255}, 64, 64));
    r->addChild(clip);
    auto img = render(r, 64, 64);
    EXPECT_EQ(at(*img, 32, 32), 0x000000FFu) << "the hole";
    EXPECT_EQ(at(*img, 40, 32), 0x000000FFu);
    EXPECT_EQ(at(*img, 47, 32), 0xFFFFFFFFu) << "just outside the circle";
    EXPECT_EQ(at(*img, 2, 60), 0xFFFFFFFFu);

    // Only the flag changes on a tree that was already drawn, so the second picture must follow
    // the clip's present state and swap hole and surroundings.
    clip->setInverted(false);
    img = render(r, 64, 64);
    EXPECT_EQ(at(*img, 32, 32), 0xFFFFFFFFu);
    EXPECT_EQ(at(*img, 2, 60), 0x000000FFu);
}

TEST_F(RenderPixelsTest, NestedClipsIntersectAndTheStencilIsUnseen) {
    eng::Node* r = root();
    eng::DrawNode* left = eng::DrawNode::create();
    // The outer shape keeps x below 40 and the inner one y from 24 up, so only x 0..40, y 24..64
    // may show. Point 50, 50 fails the outer test alone and 10, 10 the inner one alone, so each
    // clip is checked separately. The shapes are red and green to be told apart from the white
    // content if they leak.
    left->drawSolidRect({0, 0}, {40, 64}, eng::Color4F{1, 0, 0, 1});
    eng::DrawNode* top = eng::DrawNode::create();
    top->drawSolidRect({0, 24}, {64, 64}, eng::Color4F{0, 1, 0, 1});
    eng::ClippingNode* outer = eng::ClippingNode::create(left);
    eng::ClippingNode* inner = eng::ClippingNode::create(top);
    inner->addChild(eng::LayerColor::create(eng::Color4B{255, 255, 255, 255}, 64, 64));
    outer->addChild(inner);
    r->addChild(outer);
    auto img = render(r, 64, 64);
    EXPECT_EQ(at(*img, 10, 50), 0xFFFFFFFFu) << "inside both";
    EXPECT_EQ(at(*img, 50, 50), 0x000000FFu) << "outside the outer one";
    EXPECT_EQ(at(*img, 10, 10), 0x000000FFu) << "outside the inner one";
}

TEST_F(RenderPixelsTest, AlphaThresholdKeepsOnlyTheOpaquePartOfTheStencil) {
    eng::Node* r = root();
    // The left half has alpha 0x20, about 0.13, and the right half is opaque, so a threshold of
    // 0.5 falls clearly between them.
    std::string window = rendertest::writePng(dir, "window.png", 64, 64,
                                              [](int x, int) { return x < 32 ? 0xFFFFFF20u : 0xFFFFFFFFu; });
    eng::Sprite* stencil = eng::Sprite::create(window);
    stencil->setPosition(32, 32);
    eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
    clip->addChild(eng::LayerColor::create(eng::Color4B{0, 255, 0, 255}, 64, 64));
    r->addChild(clip);
    // The first picture is drawn before a threshold is set, when even the faint left half counts
    // as stencil. It shows that the black left half further down comes from the threshold and not
    // from a misplaced sprite.
    auto all = render(r, 64, 64);
    EXPECT_EQ(at(*all, 10, 32), 0x00FF00FFu) << "threshold 1 takes the whole quad";
    clip->setAlphaThreshold(0.5f);
    auto opaque = render(r, 64, 64);
    EXPECT_EQ(at(*opaque, 10, 32), 0x000000FFu);
    EXPECT_EQ(at(*opaque, 50, 32), 0x00FF00FFu);
}

TEST_F(RenderPixelsTest, RenderTextureCaptureKeepsGlRowOrderExceptInItsSprite) {
    // The design size equals the size of the render texture, so 32, 32 in the scene is also the
    // middle of the capture.
    director->setDesignResolutionSize(64, 64);
    eng::Sprite* s = eng::Sprite::create(redOverBlue());
    s->setPosition(32, 32);
    // captureRunningScene() takes no tree, it draws the director's scene, so the sprite has to
    // hang in that one.
    scene->addChild(s);
    eng::RenderTexture* rt = eng::RenderTexture::create(64, 64);
    rt->captureRunningScene();

    auto read = rt->newImage();
    EXPECT_EQ(at(*read, 32, 36), 0xFF0000FFu) << "read back upright";
    ASSERT_TRUE(rt->saveToFile("capture.png"));
    // The file was saved under a bare name and is looked for in dir, so this also checks where
    // relative names are written.
    auto saved = eng::Image::fromPath(dir + "/capture.png");
    ASSERT_TRUE(saved);
    EXPECT_EQ(at(*saved, 32, 36), 0xFF0000FFu);

    // The texture holds its rows bottom first, as GL does. Its own sprite makes up for that, while
    // a plain sprite shows the picture upside down. The field top is the colour expected at 32,
    // 36, just above the middle.
    struct Case {
        const char* what;
        eng::Sprite* sprite;
        bool rotateAndFlip;
        uint32_t top;
    } cases[] = {
        {"the render texture's own sprite", rt->getSprite(), false, 0xFF0000FFu},
        {"a plain sprite of its texture", eng::Sprite::createWithTexture(rt->getTexture()), false,
         0x0000FFFFu},
        {"a plain sprite of its frame, rotated 180 and flipped",
         eng::Sprite::createWithSpriteFrame(rt->getSprite()->getSpriteFrame()), true, 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        eng::Node* r = root();
        eng::Node* holder = eng::Node::create();
        r->addChild(holder);
        holder->addChild(c.sprite);
        // The sprites come from three different sources, so the anchor is set here to centre them
        // all alike.
        c.sprite->setAnchorPoint({0.5f, 0.5f});
        c.sprite->setPosition(32, 32);
        // Turning by 180 degrees mirrors both axes and flipping x takes one of them back. What
        // remains is a mirror in y, which cancels the bottom-first rows, so red is on top again.
        if (c.rotateAndFlip) {
            c.sprite->setRotation(180.f);
            c.sprite->setFlippedX(true);
        }
        auto img = render(r, 64, 64);
        EXPECT_EQ(at(*img, 32, 36), c.top) << c.what;
        c.sprite->removeFromParent();
    }
}

// A render texture draws without a depth buffer, in order, and makes its stencil buffer when
// something drawn into it first clips: the pictures are those of the window's way of drawing
// (opaque draws first, with depth), clipped ones included, also drawn a second time.
TEST_F(RenderPixelsTest, RenderTexturesWithoutDepthDrawTheSamePicturesClipsIncluded) {
    // Neighbouring texels differ in colour and alpha, so a shift by one pixel or a changed
    // blending order alters the result.
    std::string soft = rendertest::writePng(
        dir, "soft.png", 16, 16, [](int x, int y) { return (x + y) % 2 ? 0xFF000080u : 0xFFFF00FFu; });
    std::string solid = rendertest::solidPng(dir, "solid.png", 16, 16, 0x2080C0FFu);
    // Wraps a white layer of the full picture size in a clip, so what shows is the shape the
    // stencil lets through.
    auto clipOf = [](eng::Node* stencil, bool inverted) {
        eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
        clip->setInverted(inverted);
        clip->addChild(eng::LayerColor::create(eng::Color4B{255, 255, 255, 255}, 64, 64));
        return clip;
    };
    struct Case {
        const char* what;
        // The tree is built when its case runs, not when the table is filled. The lambdas capture
        // by reference, which holds because the pictures and clipOf outlive the loop.
        std::function<eng::Node*()> build;
    } cases[] = {
        {"opaque over soft over opaque",
         [&] {
             // The sprites cover 14..46, then x 28..44 by y 26..42, then 32..48. All three lie
             // over each other in x 32..44, y 32..42, so drawing them in a wrong order shows
             // there.
             eng::Node* r = eng::LayerColor::create(eng::Color4B{10, 200, 10, 255}, 64, 64);
             eng::Sprite* back = eng::Sprite::create(soft);
             back->setPosition(30, 30);
             back->setScale(2.f);
             r->addChild(back);
             eng::Sprite* front = eng::Sprite::create(solid);
             front->setPosition(36, 34);
             r->addChild(front);
             eng::Sprite* top = eng::Sprite::create(soft);
             top->setPosition(40, 40);
             top->setOpacity(128);
             r->addChild(top);
             return r;
         }},
        {"inverted circle",
         [&] {
             eng::DrawNode* circle = eng::DrawNode::create();
             circle->drawDot({32, 32}, 12, eng::Color4F{1, 0, 0, 1});
             return clipOf(circle, true);
         }},
        {"nested clips",
         [&] {
             eng::DrawNode* left = eng::DrawNode::create();
             left->drawSolidRect({0, 0}, {40, 64}, eng::Color4F{1, 0, 0, 1});
             eng::DrawNode* top = eng::DrawNode::create();
             top->drawSolidRect({0, 24}, {64, 64}, eng::Color4F{0, 1, 0, 1});
             eng::ClippingNode* outer = eng::ClippingNode::create(left);
             outer->addChild(clipOf(top, false));
             return outer;
         }},
        {"clip by the opaque part of a sprite",
         [&] {
             eng::Sprite* stencil = eng::Sprite::create(soft);
             stencil->setPosition(32, 32);
             stencil->setScale(3.f);
             eng::ClippingNode* clip = clipOf(stencil, false);
             clip->setAlphaThreshold(0.5f);
             return clip;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Node* r = root();
        r->addChild(c.build());
        // The reference picture comes from the same tree that is then visited by the render
        // texture, so the two can differ only in how they are drawn.
        auto expected = render(r, 64, 64);
        ASSERT_TRUE(expected);
        eng::RenderTexture* plain = eng::RenderTexture::create(64, 64);
        ASSERT_TRUE(plain);
        // The second round reuses the render texture with whatever buffers the first one made, so
        // leftovers from an earlier clip would show.
        for (int round = 0; round < 2; ++round) {
            // Opaque black is also what render() leaves where nothing is drawn, so the backgrounds
            // match.
            plain->beginWithClear(0.f, 0.f, 0.f, 1.f);
            plain->visitNode(r);
            plain->end();
            auto drawn = plain->newImage();
            ASSERT_TRUE(drawn);
            int worst = 0;
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const uint32_t a = at(*expected, x, y), b = at(*drawn, x, y);
                    // The four channels are compared one by one. They are turned into int before
                    // subtracting, as an unsigned difference would wrap around instead of going
                    // negative.
                    for (int shift = 0; shift < 32; shift += 8)
                        worst =
                            std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
                }
            }
            EXPECT_EQ(worst, 0) << "round " << round;
        }
    }
    // GL keeps an error until it is asked for, so this one check can still report what went wrong
    // inside the loop. 0 is GL_NO_ERROR.
    EXPECT_EQ(ENG_CHECK_GL_ERROR(), 0u);
}

TEST_F(RenderPixelsTest, TheWindowFrameCanBeReadBack) {
    scene->addChild(eng::LayerColor::create(eng::Color4B{0, 0, 255, 255}));
    director->stepFrame(1.f / 60.f);
    // The read is sized in window pixels, which need not equal design units.
    int w = ctx->renderer()->getWindowPixelWidth(), h = ctx->renderer()->getWindowPixelHeight();
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(ctx->renderer()->readPixels(0, 0, 0, w, h, rgba));
    // The bytes move into the image, so rgba must not be used afterwards. The layer has one colour
    // and the middle is looked at, so the row order plays no part.
    eng::Image frame(w, h, std::move(rgba));
    EXPECT_EQ(frame.pixelAt(w / 2, h / 2), 0x0000FFFFu);
}

}  // namespace

// Frames left undrawn while the GL device is still drawing the last one: the window is read
// back with the current state, never an older frame, and once the device has caught up the
// next step draws again.
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/RenderTestUtil.h"

namespace {

class BusyFramesTest : public rendertest::GLRenderTest {
protected:
    void SetUp() override {
        GLRenderTest::SetUp();
        if (!ctx) return;
        director->setSkippingBusyFrames(true);
    }
    void TearDown() override {
        if (director) director->setSkippingBusyFrames(false);
        GLRenderTest::TearDown();
    }
    // The window's pixel at a design point (the window is smaller than the design area).
    uint32_t windowAt(float x, float y) {
        eng::GLES2Renderer* gl = ctx->renderer();
        const int px = int(x * float(gl->getWindowPixelWidth()) / 1280.f);
        const int py = int(y * float(gl->getWindowPixelHeight()) / 720.f);
        std::vector<uint8_t> rgba;
        if (!gl->readPixels(0, px, py, 1, 1, rgba) || rgba.size() < 4) return 0;
        return uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
    }
};

// Reading the window waits for the device, so the frame read is done; the step after it must
// draw again (a fence that never cleared would leave every later frame undrawn).
TEST_F(BusyFramesTest, OnceTheDeviceIsDoneTheNextStepDraws) {
    scene->addChild(eng::LayerColor::create(eng::Color4B{0, 0, 255, 255}, 1280.f, 720.f));
    for (int i = 0; i < 3; ++i) {
        director->stepFrame(1.f / 60.f);
        EXPECT_EQ(windowAt(640.f, 360.f), 0x0000FFFFu);
        EXPECT_FALSE(ctx->renderer()->isBusyWithLastFrame())
            << "read back, yet the device is said to be busy";
        const unsigned drawn = director->getDrawnFrames();
        director->stepFrame(1.f / 60.f);
        EXPECT_FALSE(director->isFrameSkipped());
        EXPECT_EQ(director->getDrawnFrames(), drawn + 1);
    }
}

// A frame heavy enough to keep a software rasteriser busy for a while, stepped again at once:
// that step is left undrawn. In it the top picture's texture and the colour of a band change;
// the window read afterwards shows both as they are now.
TEST_F(BusyFramesTest, AFrameLeftUndrawnIsDrawnWithTheCurrentStateBeforeTheWindowIsRead) {
    for (int i = 0; i < 400; ++i)
        scene->addChild(eng::LayerColor::create(eng::Color4B{255, 255, 255, 4}, 1280.f, 720.f));
    const std::string red = rendertest::solidPng(dir, "red.png", 8, 8, 0xFF0000FFu);
    const std::string green = rendertest::solidPng(dir, "green.png", 8, 8, 0x00FF00FFu);
    eng::Sprite* picture = eng::Sprite::create(red);
    ASSERT_TRUE(picture);
    picture->setScale(40.f);
    picture->setPosition(320.f, 360.f);
    scene->addChild(picture);
    eng::LayerColor* band = eng::LayerColor::create(eng::Color4B{255, 0, 0, 255}, 400.f, 720.f);
    band->setPositionX(800.f);
    scene->addChild(band);
    ASSERT_NE(eng::TextureCache::getInstance()->addImage(green), nullptr);

    windowAt(0.f, 0.f);  // waits for what the set-up drew
    bool skipped = false;
    for (int attempt = 0; attempt < 50 && !skipped; ++attempt) {
        director->stepFrame(1.f / 60.f);
        ASSERT_FALSE(director->isFrameSkipped()) << "the device was read back, so it is not behind";
        picture->setTexture(green);
        band->setColor(eng::Color3B{0, 0, 255});
        director->stepFrame(1.f / 60.f);
        skipped = director->isFrameSkipped();
        EXPECT_EQ(windowAt(320.f, 360.f), 0x00FF00FFu) << "attempt " << attempt;
        EXPECT_EQ(windowAt(1000.f, 360.f), 0x0000FFFFu) << "attempt " << attempt;
        EXPECT_FALSE(director->isFrameSkipped());
        picture->setTexture(red);
        band->setColor(eng::Color3B{255, 0, 0});
    }
    if (!skipped) GTEST_SKIP() << "the device never fell behind, so no frame was left undrawn";
}

}  // namespace

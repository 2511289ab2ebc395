#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "tests/support/QuietGraphicsDevice.h"
#include "tests/support/RenderTestUtil.h"

namespace {

// Keeps the framebuffers made and not yet deleted.
class FramebufferDevice : public rendertest::QuietGraphicsDevice {
public:
    uint32_t createTexture(int, int, const uint8_t*, bool) override { return ++lastName; }
    void deleteTexture(uint32_t name) override { deletedTextures.insert(name); }
    uint32_t createFramebuffer(uint32_t, int, int, bool depth) override {
        live.insert(++lastName);
        withDepth[lastName] = depth;
        return lastName;
    }
    void deleteFramebuffer(uint32_t name) override {
        EXPECT_EQ(live.erase(name), 1u) << "framebuffer " << name << " deleted twice or never made";
    }
    uint32_t lastName = 0;
    std::set<uint32_t> live;
    std::map<uint32_t, bool> withDepth;
    std::set<uint32_t> deletedTextures;
};

class RenderTextureTest : public rendertest::HeadlessRenderTest {
protected:
    void SetUp() override {
        eng::setGraphicsDevice(&device);
        HeadlessRenderTest::SetUp();
    }
    void TearDown() override {
        HeadlessRenderTest::TearDown();
        eng::setGraphicsDevice(nullptr);
    }
    FramebufferDevice device;
};

// A capture drawn once (the blur under a panel) holds a framebuffer with a depth and stencil
// buffer as big as its picture; released, only the picture stays.
TEST_F(RenderTextureTest, AReleasedFramebufferGoesAndThePictureStays) {
    eng::RefPtr<eng::RenderTexture> capture(eng::RenderTexture::create(64, 32));
    ASSERT_TRUE(capture);
    EXPECT_EQ(device.live.size(), 1u);
    EXPECT_TRUE(capture->hasFramebuffer());
    capture->captureRunningScene();
    capture->releaseFramebuffer();
    EXPECT_TRUE(device.live.empty());
    EXPECT_FALSE(capture->hasFramebuffer());
    eng::RefPtr<eng::Texture2D> picture(capture->getTexture());
    ASSERT_TRUE(picture);
    EXPECT_TRUE(device.deletedTextures.empty()) << "the picture is kept";
    EXPECT_EQ(picture->getPixelsWide(), 64);
    EXPECT_EQ(picture->getPixelsHigh(), 32);

    // Later drawing and a second release do nothing; nor does the end of the node.
    capture->beginWithClear(1.f, 0.f, 0.f, 1.f);
    capture->end();
    capture->releaseFramebuffer();
    EXPECT_EQ(capture->newImage(), nullptr);
    capture = nullptr;
    director->stepFrame(1.f / 60.f);  // the autorelease pool lets go
    EXPECT_TRUE(device.live.empty());
}

// A capture is drawn once: it does without a depth buffer as big as its picture, unless asked.
TEST_F(RenderTextureTest, OnlyCreateWithDepthAsksForADepthBuffer) {
    eng::RenderTexture* capture = eng::RenderTexture::create(64, 32);
    eng::RenderTexture* everyFrame = eng::RenderTexture::createWithDepth(64, 32);
    ASSERT_TRUE(capture && everyFrame);
    ASSERT_EQ(device.withDepth.size(), 2u);
    EXPECT_FALSE(device.withDepth.begin()->second);
    EXPECT_TRUE(device.withDepth.rbegin()->second);
}

TEST_F(RenderTextureTest, WithoutReleaseTheFramebufferGoesWithTheNode) {
    eng::RefPtr<eng::RenderTexture> capture(eng::RenderTexture::create(16, 16));
    ASSERT_TRUE(capture);
    EXPECT_EQ(device.live.size(), 1u);
    capture = nullptr;
    director->stepFrame(1.f / 60.f);  // the autorelease pool lets go
    EXPECT_TRUE(device.live.empty());
}

}  // namespace

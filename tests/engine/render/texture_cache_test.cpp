#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include "engine/core/JobQueue.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "tests/support/BusyWorkers.h"
#include "tests/support/QuietGraphicsDevice.h"
#include "tests/support/RenderTestUtil.h"

namespace {

class TextureCacheThreadTest : public rendertest::HeadlessRenderTest {};

// A graphics device that only counts what is uploaded.
class CountingDevice : public rendertest::QuietGraphicsDevice {
public:
    uint32_t createTexture(int width, int height, const uint8_t*, bool) override {
        uploads.push_back(size_t(width) * size_t(height) * 4);
        return uint32_t(uploads.size());
    }
    std::vector<size_t> uploads;  // bytes of each texture made
};

// With a device, so textures are uploaded (and counted).
class TextureCacheUploadThreadTest : public rendertest::HeadlessRenderTest {
protected:
    void SetUp() override {
        eng::setGraphicsDevice(&device);
        HeadlessRenderTest::SetUp();
    }
    void TearDown() override {
        HeadlessRenderTest::TearDown();  // the textures go while the device is there
        eng::setGraphicsDevice(nullptr);
    }
    CountingDevice device;
};

TEST_F(TextureCacheThreadTest, AsyncLoadsDecodeOffThreadAndCallBackOnTheMainThread) {
    std::vector<std::string> files;
    for (int i = 0; i < 24; ++i)
        files.push_back(
            rendertest::solidPng(dir, "img" + std::to_string(i) + ".png", 8 + i, 4 + i, 0x808080FFu));
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::map<std::string, eng::Texture2D*> got;
    int calls = 0;
    for (const std::string& f : files)
        cache->addImageAsync(f, [&, f](eng::Texture2D* t) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            got[f] = t;
            ++calls;
        });
    // A second request for a pending file waits for the same decode.
    eng::Texture2D* second = nullptr;
    cache->addImageAsync(files[3], [&](eng::Texture2D* t) { second = t; });
    EXPECT_EQ(calls, 0) << "never called back synchronously";

    cache->waitForAsyncDecodes();
    EXPECT_EQ(cache->pendingAsyncCount(), 0u);
    EXPECT_EQ(calls, 0) << "callbacks wait for the main thread's frame";
    director->stepFrame(1.f / 60.f);
    ASSERT_EQ(calls, 24);
    for (int i = 0; i < 24; ++i) {
        eng::Texture2D* t = got[files[size_t(i)]];
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getPixelsWide(), 8 + i);
        EXPECT_EQ(t->getPixelsHigh(), 4 + i);
        EXPECT_EQ(cache->getTextureForKey(files[size_t(i)]), t);
    }
    EXPECT_EQ(second, got[files[3]]);
    EXPECT_EQ(cache->addImage(files[5]), got[files[5]]) << "later loads reuse the cached texture";

    // Already cached: handed over in the next frame too.
    eng::Texture2D* again = nullptr;
    cache->addImageAsync(files[0], [&](eng::Texture2D* t) { again = t; });
    EXPECT_EQ(again, nullptr);
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(again, got[files[0]]);
}

TEST_F(TextureCacheThreadTest, FailedAsyncLoadsCallBackWithNull) {
    std::string broken = dir + "/broken.png";
    std::ofstream(broken) << "broken";
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    int nulls = 0;
    testenv::LogCapture logs;
    for (const std::string& f : {broken, dir + "/missing.png"})
        cache->addImageAsync(f, [&](eng::Texture2D* t) { nulls += t == nullptr; });
    cache->waitForAsyncDecodes();
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(nulls, 2);
    EXPECT_EQ(logs.lines().size(), 2u);
    EXPECT_EQ(cache->getTextureCount(), 0u);
}

TEST_F(TextureCacheThreadTest, DestroyingTheCacheWithDecodesInFlightIsSafe) {
    std::vector<std::string> files;
    for (int i = 0; i < 16; ++i)
        files.push_back(rendertest::solidPng(dir, "x" + std::to_string(i) + ".png", 64, 64, 0xFFFFFFFFu));
    int calls = 0;
    for (const std::string& f : files)
        eng::TextureCache::getInstance()->addImageAsync(f, [&](eng::Texture2D*) { ++calls; });
    eng::TextureCache::destroyInstance();
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(calls, 0) << "a destroyed cache calls nobody back";
}

// A screen that needs a picture now (a sprite made from a file) while its asynchronous load is
// still queued decodes it at once, and only once: the queued job does nothing, and the
// request's callbacks still come in a later frame with the same texture.
TEST_F(TextureCacheUploadThreadTest, AddImageOfAQueuedRequestDecodesItHereOnce) {
    const std::string file = rendertest::solidPng(dir, "queued.png", 12, 10, 0x102030FFu);
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    eng::Texture2D* called = nullptr;
    int calls = 0;
    {
        testenv::BusyWorkers busy;
        cache->addImageAsync(file, [&](eng::Texture2D* t) {
            called = t;
            ++calls;
        });
        eng::Texture2D* now = cache->addImage(file);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->getPixelsWide(), 12);
        EXPECT_EQ(device.uploads.size(), 1u);
        EXPECT_EQ(calls, 0) << "never called back from inside addImage";
        // Were the queued job to decode it again, it would now fail and say so.
        std::ofstream(file, std::ios::trunc) << "no longer a picture";
        testenv::LogCapture logs;
        busy.release();
        cache->waitForAsyncDecodes();
        director->stepFrame(1.f / 60.f);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(called, now);
        EXPECT_TRUE(logs.lines().empty()) << logs.lines().front();
    }
    eng::JobQueue::getInstance()->waitUntilIdle();
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(device.uploads.size(), 1u) << "uploaded once";
}

// The same for a request whose decode has finished but not been handed over yet: that decode is
// the one uploaded.
TEST_F(TextureCacheUploadThreadTest, AddImageOfADecodedRequestUsesThatDecode) {
    const std::string file = rendertest::solidPng(dir, "decoded.png", 7, 9, 0xFFFFFFFFu);
    const std::string broken = dir + "/broken.png";
    std::ofstream(broken) << "not a picture";
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    std::vector<eng::Texture2D*> called;
    for (const std::string& f : {file, broken})
        cache->addImageAsync(f, [&](eng::Texture2D* t) { called.push_back(t); });
    cache->waitForAsyncDecodes();
    testenv::LogCapture logs;
    eng::Texture2D* now = cache->addImage(file);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(cache->addImage(broken), nullptr);
    EXPECT_EQ(logs.count("broken.png"), 0u) << "the failed decode is not tried again";
    director->stepFrame(1.f / 60.f);
    ASSERT_EQ(called.size(), 2u);
    EXPECT_TRUE(called[0] == now || called[1] == now);
    EXPECT_TRUE(called[0] == nullptr || called[1] == nullptr);
    EXPECT_EQ(device.uploads.size(), 1u);
}

// Decodes that finish together are uploaded over several frames, a frame's budget at a time
// (at least one picture a frame), so no frame stalls on a burst of them; headless nothing waits
// (AsyncLoadsDecodeOffThreadAndCallBackOnTheMainThread).
TEST_F(TextureCacheUploadThreadTest, UploadsAreSpreadOverFramesByTheBudget) {
    struct Case {
        size_t budget;
        std::vector<size_t> perFrame;  // callbacks in each frame
    };
    const size_t picture = 32 * 32 * 4;
    const Case cases[] = {
        {0, {10}},                    // no limit
        {3 * picture, {3, 3, 3, 1}},  // whole pictures
        {picture + 1, {2, 2, 2, 2, 2}},
        {1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},  // smaller than one picture
    };
    for (int round = 0; round < int(std::size(cases)); ++round) {
        const Case& c = cases[round];
        SCOPED_TRACE("budget " + std::to_string(c.budget));
        eng::TextureCache::destroyInstance();
        eng::TextureCache* cache = eng::TextureCache::getInstance();
        cache->setUploadBudget(c.budget);
        size_t calls = 0;
        for (int i = 0; i < 10; ++i)
            cache->addImageAsync(
                rendertest::solidPng(dir, "p" + std::to_string(round) + "_" + std::to_string(i) + ".png", 32,
                                     32, 0x00FF00FFu),
                [&](eng::Texture2D* t) {
                    EXPECT_NE(t, nullptr);
                    ++calls;
                });
        cache->waitForAsyncDecodes();
        std::vector<size_t> perFrame;
        for (size_t before = 0; calls < 10 && perFrame.size() < 20; before = calls) {
            director->stepFrame(1.f / 60.f);
            perFrame.push_back(calls - before);
        }
        EXPECT_EQ(perFrame, c.perFrame);
        // A picture asked for at once is not held back by the budget.
        EXPECT_NE(cache->addImage(rendertest::solidPng(dir, "now.png", 4, 4, 0xFFu)), nullptr);
        cache->removeAllTextures();
    }
}

}  // namespace

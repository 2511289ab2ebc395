#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "tests/support/RenderTestUtil.h"

namespace {

class TextureCacheThreadTest : public rendertest::HeadlessRenderTest {};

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

}  // namespace

// Headless runs read pictures up to their header: sizes right, pixels never decoded.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <fstream>
#include <iterator>

#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "tests/support/RenderTestUtil.h"

namespace {

class TextureCacheSizeOnlyTest : public rendertest::HeadlessRenderTest {
protected:
    void SetUp() override {
        HeadlessRenderTest::SetUp();
        eng::TextureCache::getInstance()->setSizeOnly(true);
    }
    // The first `keep` bytes of a file, as a new file.
    std::string cut(const std::string& path, const std::string& name, size_t keep) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string out = dir + "/" + name;
        std::ofstream(out, std::ios::binary) << bytes.substr(0, std::min(keep, bytes.size()));
        return out;
    }
};

TEST_F(TextureCacheSizeOnlyTest, SizesComeFromTheHeaderAlone) {
    std::string png = rendertest::solidPng(dir, "a.png", 300, 41, 0x112233FFu);
    std::vector<uint8_t> rgb(53 * 19 * 3, 128);
    std::string jpg = dir + "/b.jpg";
    ASSERT_TRUE(stbi_write_jpg(jpg.c_str(), 53, 19, 3, rgb.data(), 90));
    // A body cut short is not looked at: the header still tells the size.
    std::string headOnly = cut(png, "head.png", 40);
    const struct {
        std::string path;
        float w, h;
    } cases[] = {{png, 300, 41}, {jpg, 53, 19}, {headOnly, 300, 41}};
    for (const auto& c : cases) {
        eng::Sprite* s = eng::Sprite::create(c.path);
        ASSERT_NE(s, nullptr) << c.path;
        EXPECT_EQ(s->getContentSize(), eng::Size(c.w, c.h)) << c.path;
        EXPECT_EQ(s->getTexture()->getName(), 0u);
        EXPECT_TRUE(s->getTexture()->getCoverage().empty()) << "no pixels, no coverage";
    }
}

TEST_F(TextureCacheSizeOnlyTest, FilesWithoutAPictureHeaderGiveNullAndOneLogLine) {
    std::string png = rendertest::solidPng(dir, "a.png", 30, 20, 0x112233FFu);
    std::string garbage = dir + "/garbage.png";
    std::ofstream(garbage, std::ios::binary) << "not a picture at all";
    for (const std::string& path : {garbage, cut(png, "stub.png", 12), dir + "/missing.png"}) {
        testenv::LogCapture logs;
        EXPECT_EQ(eng::Sprite::create(path), nullptr) << path;
        EXPECT_EQ(logs.lines().size(), 1u) << path;
    }
}

TEST_F(TextureCacheSizeOnlyTest, AsyncRequestsAreAnsweredInTheNextFrame) {
    std::string png = rendertest::solidPng(dir, "a.png", 17, 9, 0x112233FFu);
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    eng::Texture2D* got = nullptr;
    int calls = 0;
    cache->addImageAsync(png, [&](eng::Texture2D* t) {
        got = t;
        ++calls;
    });
    cache->addImageAsync(dir + "/missing.png", [&](eng::Texture2D* t) {
        EXPECT_EQ(t, nullptr);
        ++calls;
    });
    EXPECT_EQ(calls, 0) << "never called back synchronously";
    EXPECT_EQ(cache->pendingAsyncCount(), 0u) << "no decode job for a header";
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(calls, 2);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->getPixelsWide(), 17);
    EXPECT_EQ(got, cache->addImage(png)) << "cached like any other";
}

}  // namespace

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <fstream>

#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "tests/support/RenderTestUtil.h"

namespace {

using rendertest::HeadlessRenderTest;

class ImageTextureTest : public HeadlessRenderTest {};

TEST_F(ImageTextureTest, PngAndJpegKeepTheirSizesHeadless) {
    std::string png = rendertest::writePng(dir, "a.png", 37, 21,
                                           [](int x, int) { return x < 10 ? 0xFF0000FFu : 0x00FF0080u; });
    std::vector<uint8_t> rgb(53 * 19 * 3, 128);
    std::string jpg = dir + "/b.jpg";
    ASSERT_TRUE(stbi_write_jpg(jpg.c_str(), 53, 19, 3, rgb.data(), 90));

    auto image = eng::Image::fromFile(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 37);
    EXPECT_EQ(image->getHeight(), 21);
    EXPECT_EQ(image->pixelAt(0, 0), 0xFF0000FFu);
    EXPECT_EQ(image->pixelAt(20, 5), 0x00FF0080u);

    struct Case {
        std::string path;
        float w, h;
    } cases[] = {{png, 37, 21}, {jpg, 53, 19}};
    for (const Case& c : cases) {
        eng::Sprite* sprite = eng::Sprite::create(c.path);
        ASSERT_NE(sprite, nullptr) << c.path;
        EXPECT_EQ(sprite->getContentSize(), eng::Size(c.w, c.h)) << c.path;
        EXPECT_EQ(sprite->getTexture()->getPixelsWide(), int(c.w));
        EXPECT_EQ(sprite->getTexture()->getName(), 0u) << "nothing is uploaded headless";
    }
    // Loaded once: the same texture object for the same file.
    EXPECT_EQ(eng::TextureCache::getInstance()->addImage(png), eng::Sprite::create(png)->getTexture());
    EXPECT_EQ(eng::TextureCache::getInstance()->getTextureForKey(png),
              eng::Sprite::create(png)->getTexture());
}

TEST_F(ImageTextureTest, BrokenOrMissingImagesGiveNullAndOneLogLine) {
    std::string good = rendertest::solidPng(dir, "good.png", 64, 64, 0x336699FFu);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string truncated = dir + "/truncated.png";
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::string garbage = dir + "/garbage.png";
    std::ofstream(garbage, std::ios::binary) << "not a picture at all";

    for (const std::string& path :
         {truncated, garbage, dir + "/missing.png", std::string("nowhere/missing.png")}) {
        testenv::LogCapture logs;
        EXPECT_EQ(eng::Sprite::create(path), nullptr) << path;
        EXPECT_EQ(logs.lines().size(), 1u) << path;
        EXPECT_EQ(eng::TextureCache::getInstance()->getTextureForKey(path), nullptr);
    }
    testenv::LogCapture logs;
    EXPECT_EQ(eng::Image::fromData(reinterpret_cast<const uint8_t*>(bytes.data()), 40, "head.png"), nullptr);
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].find("head.png"), std::string::npos);
}

TEST_F(ImageTextureTest, UnusedTexturesAreDroppedOnlyWhenNobodyHoldsThem) {
    std::string a = rendertest::solidPng(dir, "a.png", 4, 4, 0xFFFFFFFFu);
    std::string b = rendertest::solidPng(dir, "b.png", 4, 4, 0x000000FFu);
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    eng::Sprite* kept = eng::Sprite::create(a);
    scene->addChild(kept);
    cache->addImage(b);
    eng::AutoreleasePool::instance().drain();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_EQ(cache->getTextureForKey(a), kept->getTexture());
    EXPECT_EQ(cache->getTextureForKey(b), nullptr);
}

TEST_F(ImageTextureTest, RenderTextureHasItsSizeButNoPixelsHeadless) {
    eng::RenderTexture* rt = eng::RenderTexture::create(320, 200);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->getTexture()->getContentSize(), eng::Size(320, 200));
    EXPECT_EQ(rt->getSprite()->getContentSize(), eng::Size(320, 200));
    rt->captureRunningScene();
    testenv::LogCapture logs;
    EXPECT_FALSE(rt->saveToFile("shot.png"));
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(eng::RenderTexture::create(0, 10), nullptr);
}

}  // namespace

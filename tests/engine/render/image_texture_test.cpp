/*
 * Takes picture files through decoding, the texture cache and sprites without uploading anything
 * to GL. The tests write real PNG and JPEG files into the fixture's dir, among them cut, oversized
 * and invalid ones, and load them by path or from memory. A picture that can't be used must give
 * null at each stage tried, together with a single log line. Each LogCapture is therefore opened
 * just before the call whose lines are counted.
 */
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <filesystem>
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
    // Width and height are odd and unequal, so swapped or padded sizes show up.
    std::string png = rendertest::writePng(dir, "a.png", 37, 21,
                                           [](int x, int) { return x < 10 ? 0xFF0000FFu : 0x00FF0080u; });
    // JPEG centres its samples on 128, so a flat picture of that value survives the lossy quality
    // of 90 unchanged and can be compared exactly. The file has no alpha, and decoding fills in
    // 255.
    std::vector<uint8_t> rgb(53 * 19 * 3, 128);
    std::string jpg = dir + "/b.jpg";
    ASSERT_TRUE(stbi_write_jpg(jpg.c_str(), 53, 19, 3, rgb.data(), 90));

    auto grey = eng::Image::fromFile(jpg);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->pixelAt(10, 10), 0x808080FFu);

    auto image = eng::Image::fromFile(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 37);
    EXPECT_EQ(image->getHeight(), 21);
    EXPECT_EQ(image->pixelAt(0, 0), 0xFF0000FFu);
    // The green stays at 0xFF beside alpha 0x80: decoded pixels are not multiplied by their alpha.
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
    // The cache knows the texture by the same path the sprite was created with.
    EXPECT_EQ(eng::TextureCache::getInstance()->getTextureForKey(png),
              eng::Sprite::create(png)->getTexture());
}

// Files without alpha are known to be opaque from their format; a picture with see-through
// pixels, or whose pixels were changed after decoding, is looked at pixel by pixel.
TEST_F(ImageTextureTest, CoverageOfFilesWithoutAlphaIsOpaqueAndFollowsChangedPixels) {
    std::vector<uint8_t> rgb(20 * 10 * 3, 200);
    const std::string jpg = dir + "/opaque.jpg", rgbPng = dir + "/rgb.png";
    ASSERT_TRUE(stbi_write_jpg(jpg.c_str(), 20, 10, 3, rgb.data(), 90));
    ASSERT_TRUE(stbi_write_png(rgbPng.c_str(), 20, 10, 3, rgb.data(), 20 * 3));
    // One see-through pixel among 200 is enough to make the picture count as not opaque.
    const std::string holed = rendertest::writePng(
        dir, "holed.png", 20, 10, [](int x, int y) { return x == 3 && y == 4 ? 0u : 0xFFu; });
    struct Case {
        std::string path;
        bool opaque;
    } cases[] = {{jpg, true}, {rgbPng, true}, {holed, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto image = eng::Image::fromPath(c.path);
        ASSERT_TRUE(image);
        image->computeCoverage();
        EXPECT_EQ(image->getCoverage().isOpaque(), c.opaque);
        EXPECT_EQ(image->getCoverage().getWidth(), 20);
        EXPECT_EQ(image->getCoverage().getHeight(), 10);
        // A hole made after decoding shows.
        image->pixels()[(size_t(2) * 20 + 5) * 4 + 3] = 0;
        // The byte just cleared is the alpha of pixel 5, 2: (2 * 20 + 5) * 4 + 3 = 183. Coverage
        // is computed again because what the format promised no longer holds for the changed
        // pixels.
        image->computeCoverage();
        EXPECT_FALSE(image->getCoverage().isOpaque());
        // The rectangle spans x 4..7 and y 1..4, around the new hole. The hole at 3, 4 in the
        // third file lies outside it, so the answer depends on the new one in all three cases.
        EXPECT_FALSE(image->getCoverage().outline(eng::Rect(4, 1, 3, 3)).wholeOpaque);
    }
}

TEST_F(ImageTextureTest, BrokenOrMissingImagesGiveNullAndOneLogLine) {
    std::string good = rendertest::solidPng(dir, "good.png", 64, 64, 0x336699FFu);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string truncated = dir + "/truncated.png";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before it is loaded.
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::string garbage = dir + "/garbage.png";
    std::ofstream(garbage, std::ios::binary) << "not a picture at all";

    for (const std::string& path :
         {truncated, garbage, dir + "/missing.png", std::string("nowhere/missing.png")}) {
        // A new capture for each path keeps the count of one line per failure. The key lookup
        // below shows that a failed load leaves no entry in the cache.
        testenv::LogCapture logs;
        EXPECT_EQ(eng::Sprite::create(path), nullptr) << path;
        EXPECT_EQ(logs.lines().size(), 1u) << path;
        EXPECT_EQ(eng::TextureCache::getInstance()->getTextureForKey(path), nullptr);
    }
    testenv::LogCapture logs;
    // The signature and header chunk of a PNG take 33 bytes, so 40 bytes give a valid header with
    // no picture data. Data in memory has no path, and the name passed along is what the log line
    // must show.
    EXPECT_EQ(eng::Image::fromData(reinterpret_cast<const uint8_t*>(bytes.data()), 40, "head.png"), nullptr);
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_NE(logs.lines()[0].find("head.png"), std::string::npos);
}

// A PNG made of its signature and a header chunk only, declaring any size.
std::string pngHeaderOnly(uint32_t width, uint32_t height) {
    // The checksum of a PNG chunk covers its type and data but not its length, so the length is
    // left out here and put in front at the end.
    std::string chunk = "IHDR";
    // PNG numbers are stored with the highest byte first: 100000 becomes 00 01 86 A0.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) chunk += char((v >> shift) & 0xff);
    // The length is given because the literal contains zero bytes, at which the string would
    // otherwise end.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : chunk) {
        crc ^= c;
        // Bitwise CRC-32: 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so
        // the polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    // Eight bytes of signature, then the chunk length 13: two sizes of 4 bytes and the 5 bytes
    // above.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12);
    png += chunk;
    for (int shift = 24; shift >= 0; shift -= 8) png += char((crc >> shift) & 0xff);
    return png;
}

TEST_F(ImageTextureTest, PicturesOverTheLimitsAreRefusedBeforeDecoding) {
    std::string huge = dir + "/huge.png";
    // Decoded, this would need 100000 * 100000 * 4 bytes, or 40 GB. The file has no pixel data, so
    // the size in the message can only come from the header.
    std::ofstream(huge, std::ios::binary) << pngHeaderOnly(100000, 100000);
    std::string wide = dir + "/wide.jpg";
    // One pixel over the limit in width and a single row high. The text "4097 x 1" below is
    // written out, so it must change together with kMaxDimension.
    std::vector<uint8_t> rgb(size_t(eng::Image::kMaxDimension + 1) * 3, 200);
    ASSERT_TRUE(stbi_write_jpg(wide.c_str(), eng::Image::kMaxDimension + 1, 1, 3, rgb.data(), 90));
    std::string big = dir + "/big.png";  // sparse: no disk space taken
    std::ofstream(big, std::ios::binary) << pngHeaderOnly(8, 8);
    // The header declares a harmless 8 x 8, so only the length of the file, one byte over the
    // limit, can be the reason for refusing it.
    std::filesystem::resize_file(big, eng::Image::kMaxFileBytes + 1);
    std::string folder = dir + "/folder.png";
    std::filesystem::create_directory(folder);

    struct Case {
        std::string path;
        const char* says;
    } cases[] = {
        {huge, "100000 x 100000"},
        {wide, "4097 x 1"},
        {big, "more than"},
        {folder, "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testenv::LogCapture logs;
        EXPECT_EQ(eng::Image::fromPath(c.path), nullptr);
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_NE(logs.lines()[0].find(c.says), std::string::npos) << logs.lines()[0];
        EXPECT_NE(logs.lines()[0].find(c.path), std::string::npos) << logs.lines()[0];
        // This comes after the log checks, since a second failed load may add lines to the same
        // capture.
        EXPECT_EQ(eng::Sprite::create(c.path), nullptr);
    }
}

TEST_F(ImageTextureTest, TruncatedJpegIsAFailureNotAGreyPicture) {
    std::vector<uint8_t> rgb(64 * 64 * 3);
    // Varied bytes make the compressed data long enough for the cuts below to fall at different
    // stages of decoding.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
    std::string jpg = dir + "/c.jpg";
    ASSERT_TRUE(stbi_write_jpg(jpg.c_str(), 64, 64, 3, rgb.data(), 90));
    std::ifstream in(jpg, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole file decodes, so the failures below are due to the cut alone.
    ASSERT_TRUE(eng::Image::fromPath(jpg));
    // The cuts run from 3 bytes, hardly more than the start marker, to a file that lacks just its
    // last 2 bytes, the end marker.
    for (size_t keep : {size_t(3), size_t(200), bytes.size() / 2, bytes.size() - 2}) {
        SCOPED_TRACE(keep);
        testenv::LogCapture logs;
        EXPECT_EQ(eng::Image::fromData(reinterpret_cast<const uint8_t*>(bytes.data()), keep, "cut.jpg"),
                  nullptr);
        EXPECT_EQ(logs.count("cut.jpg"), 1u);
    }
}

TEST_F(ImageTextureTest, UnusedTexturesAreDroppedOnlyWhenNobodyHoldsThem) {
    std::string a = rendertest::solidPng(dir, "a.png", 4, 4, 0xFFFFFFFFu);
    std::string b = rendertest::solidPng(dir, "b.png", 4, 4, 0x000000FFu);
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    eng::Sprite* kept = eng::Sprite::create(a);
    // The scene has to hold the sprite before the pool is drained, or the sprite and its hold on
    // the texture would go too.
    scene->addChild(kept);
    cache->addImage(b);
    // Objects fresh from a create function are still held by the pool. Without draining it, the
    // texture of b could count as in use and stay in the cache.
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
    // Capturing without GL must pass quietly. The log is opened only afterwards, so the one line
    // counted belongs to the failed save.
    rt->captureRunningScene();
    testenv::LogCapture logs;
    EXPECT_FALSE(rt->saveToFile("shot.png"));
    EXPECT_EQ(logs.lines().size(), 1u);
    // A side of 0 gives null instead of an empty render texture.
    EXPECT_EQ(eng::RenderTexture::create(0, 10), nullptr);
}

}  // namespace

// Headless runs read pictures up to their header: sizes right, pixels never decoded.
#include <gtest/gtest.h>
#include <spng.h>
#include <stb/stb_image_write.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "tests/support/RenderTestUtil.h"

namespace {

// Puts the texture cache in size-only mode for each test and offers a way to shorten files, to
// show how little of a picture is needed.
class TextureCacheSizeOnlyTest : public rendertest::HeadlessRenderTest {
protected:
    void SetUp() override {
        HeadlessRenderTest::SetUp();
        eng::TextureCache::getInstance()->setSizeOnly(true);
    }
    // The first `keep` bytes of a file, as a new file.
    std::string cut(const std::string& path, const std::string& name, size_t keep) {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string out = dir + "/" + name;
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before its path is returned.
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
    // The shortened PNG keeps 40 bytes. The signature takes 8 and the whole IHDR chunk 25, so the
    // header ends at byte 33 and hardly anything of the body remains.
    const struct {
        std::string path;
        float w, h;
    } cases[] = {{png, 300, 41}, {jpg, 53, 19}, {headOnly, 300, 41}};
    for (const auto& c : cases) {
        eng::Sprite* s = eng::Sprite::create(c.path);
        ASSERT_NE(s, nullptr) << c.path;
        EXPECT_EQ(s->getContentSize(), eng::Size(c.w, c.h)) << c.path;
        // Name 0 means that no texture was made on a graphics device, although the sprite has its
        // size.
        EXPECT_EQ(s->getTexture()->getName(), 0u);
        EXPECT_TRUE(s->getTexture()->getCoverage().empty()) << "no pixels, no coverage";
    }
}

TEST_F(TextureCacheSizeOnlyTest, FilesWithoutAPictureHeaderGiveNullAndOneLogLine) {
    std::string png = rendertest::solidPng(dir, "a.png", 30, 20, 0x112233FFu);
    std::string garbage = dir + "/garbage.png";
    std::ofstream(garbage, std::ios::binary) << "not a picture at all";
    // Three ways to fail: bytes that are no picture, a PNG that stops after its signature and the
    // chunk's length field (8 + 4 = 12), and a file that does not exist.
    for (const std::string& path : {garbage, cut(png, "stub.png", 12), dir + "/missing.png"}) {
        // A fresh capture for each path keeps one file's log line out of the next file's count.
        testenv::LogCapture logs;
        EXPECT_EQ(eng::Sprite::create(path), nullptr) << path;
        EXPECT_EQ(logs.lines().size(), 1u) << path;
    }
}

// Sizes come from the header without libspng when it is plainly sound: every header, sound or
// not, gives the size (or the failure, with libspng's words) that libspng's own reading gives.
TEST_F(TextureCacheSizeOnlyTest, HeadersReadAsLibspngReadsThem) {
    // One PNG header to build, field by field. The defaults describe a well-formed chunk, so a row
    // names just the field it wants to spoil.
    struct Header {
        const char* what;
        uint32_t width, height;
        uint8_t depth, colour, compression, filter, interlace;
        bool badCrc = false;
        uint32_t length = 13;
        const char* type = "IHDR";
    };
    // The numbers after the sizes are bit depth, colour type, compression, filter and interlace.
    // Valid combinations come first, then sizes around the limits, then rows with one bad field or
    // a damaged chunk.
    const Header headers[] = {
        {"grey 1", 30, 20, 1, 0, 0, 0, 0},
        {"grey 16", 30, 20, 16, 0, 0, 0, 0},
        {"rgb 8", 1, 1, 8, 2, 0, 0, 0},
        {"rgb 16 interlaced", 4096, 7, 16, 2, 0, 0, 1},
        {"palette 1", 7, 4096, 1, 3, 0, 0, 0},
        {"palette 8", 300, 41, 8, 3, 0, 0, 0},
        {"grey alpha 8", 9, 9, 8, 4, 0, 0, 0},
        {"rgba 8", 640, 480, 8, 6, 0, 0, 0},
        {"rgba 16", 2, 3, 16, 6, 0, 0, 1},
        {"wider than the game takes", 4097, 2, 8, 6, 0, 0, 0},
        {"past the plain sizes", (1u << 24) + 1, 5, 8, 6, 0, 0, 0},
        {"widest PNG allows", 0x7fffffffu, 5, 8, 2, 0, 0, 0},
        {"wider than PNG allows", 0x80000000u, 5, 8, 6, 0, 0, 0},
        {"taller than PNG allows", 5, 0xffffffffu, 8, 6, 0, 0, 0},
        {"no width", 0, 5, 8, 6, 0, 0, 0},
        {"no height", 5, 0, 8, 6, 0, 0, 0},
        {"grey 3", 5, 5, 3, 0, 0, 0, 0},
        {"rgb 4", 5, 5, 4, 2, 0, 0, 0},
        {"palette 16", 5, 5, 16, 3, 0, 0, 0},
        {"colour type 5", 5, 5, 8, 5, 0, 0, 0},
        {"compression 1", 5, 5, 8, 6, 1, 0, 0},
        {"filter 1", 5, 5, 8, 6, 0, 1, 0},
        {"interlace 2", 5, 5, 8, 6, 0, 0, 2},
        {"wrong CRC", 5, 5, 8, 6, 0, 0, 0, true},
        {"chunk of 12", 5, 5, 8, 6, 0, 0, 0, false, 12},
        {"not IHDR first", 5, 5, 8, 6, 0, 0, 0, false, 13, "IDAT"},
    };
    for (const Header& h : headers) {
        SCOPED_TRACE(h.what);
        std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        // PNG stores numbers with the highest byte first: 300 is written as 00 00 01 2C.
        auto put = [&file](uint32_t v) {
            for (int shift = 24; shift >= 0; shift -= 8) file.push_back(uint8_t(v >> shift));
        };
        // This sets the declared length alone. Thirteen data bytes follow even when it says 12, so
        // that row tests a false length, not a shorter file.
        put(h.length);
        file.insert(file.end(), h.type, h.type + 4);
        put(h.width);
        put(h.height);
        file.insert(file.end(), {h.depth, h.colour, h.compression, h.filter, h.interlace});
        // The checksum covers the chunk's type and data but not its length: 4 + 13 = 17 bytes,
        // starting after the 8-byte signature and the 4-byte length.
        const uint32_t crc = uint32_t(crc32(crc32(0L, nullptr, 0), file.data() + 12, 17));
        // Flipping one bit is enough for a mismatch. Other rows carry a correct checksum, so a bad
        // field in them is not hidden behind a CRC error.
        put(h.badCrc ? crc ^ 1u : crc);
        put(0);  // an empty IEND ends the file
        file.insert(file.end(), {'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82});

        // What libspng reads in the header; sizes past what PNG allows are still said.
        spng_ctx* ctx = spng_ctx_new(0);
        ASSERT_NE(ctx, nullptr);
        // Zeroed so that the sizes are defined even when libspng fails before filling them in.
        spng_ihdr ihdr{};
        int rc = spng_set_png_buffer(ctx, file.data(), file.size());
        if (rc == 0) rc = spng_get_ihdr(ctx, &ihdr);
        spng_ctx_free(ctx);
        std::string expectedFailure;
        uint32_t w = ihdr.width, hh = ihdr.height;
        // For these two errors the sizes come from the row itself, and the checks below choose the
        // message. A width of 0 becomes "it declares no pixels", while 0x80000000 becomes "on a
        // side".
        if (rc == SPNG_EWIDTH || rc == SPNG_EHEIGHT) {
            w = h.width;
            hh = h.height;
        } else if (rc != 0) {
            expectedFailure = spng_strerror(rc);
        }
        // The first reason found stands: libspng's own error, then an empty side, then one that is
        // too long.
        if (expectedFailure.empty() && (w == 0 || hh == 0)) expectedFailure = "it declares no pixels";
        if (expectedFailure.empty() &&
            (w > uint32_t(eng::Image::kMaxDimension) || hh > uint32_t(eng::Image::kMaxDimension)))
            expectedFailure = "on a side";

        const std::string path = dir + "/header.png";
        // Each row overwrites the same file. The temporary stream closes here, so the bytes are on
        // disk before the size is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        testenv::LogCapture log;
        // Neither value can be a real size, so a success that leaves them unset fails the
        // comparison.
        int width = -1, height = -1;
        const bool ok = eng::Image::readSize(path, width, height);
        EXPECT_EQ(ok, expectedFailure.empty());
        if (ok) {
            // The casts cannot overflow: a side above kMaxDimension has already been expected to
            // fail.
            EXPECT_EQ(width, int(w));
            EXPECT_EQ(height, int(hh));
            EXPECT_TRUE(log.lines().empty());
        } else {
            // Must stop the test on a wrong count, because the next line reads the first entry.
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find(expectedFailure), std::string::npos) << log.lines()[0];
        }
    }
}

TEST_F(TextureCacheSizeOnlyTest, AsyncRequestsAreAnsweredInTheNextFrame) {
    std::string png = rendertest::solidPng(dir, "a.png", 17, 9, 0x112233FFu);
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    eng::Texture2D* got = nullptr;
    int calls = 0;
    // Both callbacks write to locals by reference, so they have to run before the test returns;
    // the single frame stepped below delivers them.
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
    // Getting the same pointer back shows that the asynchronous request left its texture in the
    // cache and that no second one was made.
    EXPECT_EQ(got, cache->addImage(png)) << "cached like any other";
}

}  // namespace

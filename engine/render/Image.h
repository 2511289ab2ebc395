// Decoded RGBA8 pictures. A plain value (not reference counted) so worker threads can decode
// without touching the autorelease pool. Rows run from the top of the picture down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/AlphaCoverage.h"

namespace eng {

class Image {
public:
    // Limits for pictures read from files (docs/limits.md): the largest asset is 1280 x 720;
    // a file declaring more than this on a side is refused before anything is decoded.
    static constexpr int kMaxDimension = 4096;
    static constexpr size_t kMaxFileBytes = size_t(32) << 20;

    Image() = default;
    Image(int width, int height, std::vector<uint8_t> rgba);

    // PNG or JPEG through the file search path. Null and one log line when the file is
    // missing, truncated, not a picture or over the limits above.
    static std::unique_ptr<Image> fromFile(const std::string& filename);
    // Reads an absolute or relative path directly, without the search path (worker threads).
    static std::unique_ptr<Image> fromPath(const std::string& path);
    // The size from the file's header alone, through no search path: what headless runs need
    // (layouts and hit rectangles), without decoding pixels. False and one log line when the
    // file is missing or its header is not a picture's; a damaged body goes unnoticed.
    static bool readSize(const std::string& path, int& width, int& height);
    // `name` only labels the log line.
    static std::unique_ptr<Image> fromData(const uint8_t* data, size_t size, const std::string& name);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    const uint8_t* getData() const { return pixels_.data(); }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    std::vector<uint8_t>& pixels() {
        coverage_ = {};
        opaqueFile_ = false;
        return pixels_;
    }
    // Pixel at (x, y), y from the top row; transparent black outside.
    uint32_t pixelAt(int x, int y) const;  // 0xRRGGBBAA

    // Writes a PNG file. False and one log line on failure.
    bool saveToFile(const std::string& path) const;

    void flipVertically();

    // Worker threads work out the coverage with the decode, so the main thread does not. A
    // file that has no alpha (a JPEG, a PNG without an alpha channel or transparent colour) is
    // opaque without a look at its pixels.
    void computeCoverage() {
        coverage_ = opaqueFile_ ? AlphaCoverage::opaque(width_, height_)
                                : AlphaCoverage::fromRGBA(getData(), width_, height_);
    }
    const AlphaCoverage& getCoverage() const { return coverage_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    AlphaCoverage coverage_;   // empty until computed; stale once the pixels are changed
    bool opaqueFile_ = false;  // decoded from a file without alpha, pixels unchanged since
};

}  // namespace eng

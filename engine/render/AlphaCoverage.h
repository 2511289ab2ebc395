// Where a picture is see-through, fully opaque or in between, kept in cells of 2 × 2 texels
// (two bits a cell, a sixty-fourth of the picture's size), so that sprites can be drawn
// trimmed to what they show, with their opaque middle drawn without blending. Made once per
// picture when it is decoded.
//
// Only rectangles: on the software rasterizer every extra triangle edge costs more shading
// than cut-off corners save (an octagon around 32 × 32 discs drew 1.5 times slower).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/base/Types.h"

namespace eng {

// A sprite's visible part within its texture rectangle, in texels of the texture (origin at
// the picture's top-left corner, y down). Margins for the linear filter are already taken:
// every pixel left out of `bounds` samples only see-through texels, and every pixel inside
// `opaque` samples only fully opaque ones.
struct SpriteOutline {
    bool visible = true;       // false: nothing of the rectangle can show
    bool wholeOpaque = false;  // every pixel of the rectangle comes out opaque
    Rect bounds;               // the rectangle trimmed to what may show (origin: top-left)
    Rect opaque;               // an opaque inner rectangle, empty when there is none worth drawing
};

// The fully opaque texels of a texture rectangle, row by row: for texel row `top + i`, the
// longest run of opaque 2 × 2 cells inside the rectangle, [first, second) in texels (empty when
// first >= second). What a draw of the rectangle is sure to cover, for the occlusion test.
struct OpaqueRows {
    int top = 0;
    std::vector<std::pair<int, int>> spans;
};

class AlphaCoverage {
public:
    static constexpr int kCell = 2;

    AlphaCoverage() = default;
    // RGBA8 rows from the top. An empty picture gives an empty coverage.
    static AlphaCoverage fromRGBA(const uint8_t* rgba, int width, int height);
    // A picture known to be opaque without looking at its pixels (a JPEG, a PNG without alpha).
    static AlphaCoverage opaque(int width, int height);

    bool empty() const { return width_ <= 0 || height_ <= 0; }
    bool isOpaque() const { return allOpaque_; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

    // The outline of a texture rectangle (texels, origin top-left).
    SpriteOutline outline(const Rect& rect) const;
    // Its opaque texels row by row (nothing for an empty coverage).
    OpaqueRows opaqueRows(const Rect& rect) const;

private:
    enum : uint8_t { Clear = 0, Solid = 1, Mixed = 2 };
    uint8_t cell(int cx, int cy) const {
        size_t i = size_t(cy) * size_t(cellsX_) + size_t(cx);
        return uint8_t((cells_[i / 4] >> ((i % 4) * 2)) & 3u);
    }
    int width_ = 0, height_ = 0;
    int cellsX_ = 0, cellsY_ = 0;
    bool allOpaque_ = false;
    bool allClear_ = false;
    std::vector<uint8_t> cells_;  // four cells a byte; empty when all opaque or all clear
};

}  // namespace eng

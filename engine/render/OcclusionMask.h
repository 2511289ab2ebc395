// Which pixels of a render target the draws still to come cover with fully opaque pixels. A
// frame's quads are walked back to front: each is first cut to the part of it that is not
// covered yet (dropped when nothing is left), then adds its own opaque pixels. A pixel left
// out is one a later draw paints over with an opaque pixel whatever was under it, so the
// picture stays the same while the software rasterizer shades fewer pixels: 10 000 sprites
// piled on a 1280 × 720 screen show a sixth of their pixels.
//
// Only axis-aligned quads are cut (to a rectangle: every extra triangle costs the software
// rasterizer more than it saves) or add cover; any other quad is only dropped when its whole
// bounding box is covered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class Texture2D;

class OcclusionMask {
public:
    // A quad's corners in the order of QuadCommand, in design units (y up) and texture
    // coordinates (0 to 1, v down the picture).
    struct Quad {
        float x[4], y[4], u[4], v[4];
    };
    enum class Cut { Hidden, Whole, Trimmed };

    // An empty mask for a target of this many pixels, and its pixels per design unit.
    void reset(int width, int height, float pixelsPerUnitX, float pixelsPerUnitY);

    // What of the quad may still show: nothing, all of it, or a smaller rectangle (the quad is
    // rewritten to it, its texture coordinates following).
    Cut cut(Quad& quad) const;
    // Marks the pixels the quad covers with opaque pixels: all it covers (`wholeOpaque`), else
    // those whose linear filter samples only opaque texels of the texture, which must have a
    // coverage. Nothing for a quad that is not axis-aligned.
    void cover(const Quad& quad, const Texture2D* texture, bool wholeOpaque);

    // How many pixels have been left out since reset().
    uint64_t pixelsLeftOut() const { return leftOut_; }

private:
    // The quad's pixel box (the pixels whose centres it holds) and whether it is axis-aligned
    // with its texture mapped without turning (u along x, v along y).
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool aligned = false;
        float minX = 0, maxX = 0, minY = 0, maxY = 0;  // design units
        float uLeft = 0, uRight = 0, vBottom = 0, vTop = 0;
    };
    bool box(const Quad& quad, Box& out) const;
    void setSpan(int y, int x0, int x1);

    int width_ = 0, height_ = 0;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    size_t words_ = 0;  // per row
    std::vector<uint64_t> bits_;
    mutable uint64_t leftOut_ = 0;
    mutable std::vector<uint64_t> scratch_;  // cut()'s clear bits, a word per column
};

}  // namespace eng

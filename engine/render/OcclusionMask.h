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

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/AlphaCoverage.h"

namespace eng {

class JobQueue;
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

    // A segment's quads in the order they are drawn. Walked back to front, each is cut (the
    // outcome in `cut`, the quad rewritten when trimmed) and then, when `covers`, adds its
    // opaque pixels as cover() does. On the engine's workers (once their pool is made: the
    // renderer never makes it, so that nothing starts it after shutdown), bands of rows are
    // walked at the same time, this thread taking part; the outcome is the same as one quad
    // after the other.
    struct Entry {
        Quad quad;
        const Texture2D* texture = nullptr;
        bool wholeOpaque = false;
        bool covers = false;
        Cut cut = Cut::Whole;
    };
    void cutAll(std::vector<Entry>& entries, bool onWorkers = true);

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
    // What covering needs of a quad.
    struct Cover {
        bool whole = false;
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the pixels whose centres are strictly inside
        const OpaqueRows* rows = nullptr;
        float rowAtZero = 0, rowStep = 0, xAtZero = 0, xStep = 0;
    };
    // The box of the pixels of a quad that show (none when x0 >= x1).
    struct Shown {
        int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
        bool any() const { return x0 < x1; }
        void add(int ax0, int ax1, int ay0, int ay1) {
            x0 = std::min(x0, ax0);
            x1 = std::max(x1, ax1);
            y0 = std::min(y0, ay0);
            y1 = std::max(y1, ay1);
        }
    };
    struct RowsKey {
        const Texture2D* texture;
        float x, y, w, h;
        bool operator==(const RowsKey&) const = default;
    };
    struct RowsKeyHash {
        size_t operator()(const RowsKey& k) const {
            uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(k.texture));
            for (float f : {k.x, k.y, k.w, k.h}) h = (h ^ std::bit_cast<uint32_t>(f)) * 0x9E3779B97F4A7C15ull;
            return size_t(h ^ (h >> 29));
        }
    };
    static constexpr uint32_t kNoRows = ~0u;
    // Walks with fewer quads stay on this thread; bands are at least this many rows.
    static constexpr size_t kQuadsForBands = 512;
    static constexpr unsigned kMaxBands = 8;
    static constexpr int kMinBandRows = 32;

    bool box(const Quad& quad, Box& out) const;
    // The pixels of rows [ry0, ry1) of the quad's box that are not covered yet, added to `out`.
    void shownRows(const Box& box, int ry0, int ry1, Shown& out) const;
    // The outcome of a cut from what shows; rewrites a trimmed quad, counts what is left out.
    Cut finishCut(Quad& quad, const Box& box, const Shown& shown, uint64_t& leftOut) const;
    // The texture rectangle a quad shows, in texels (false without a coverage or for a quad
    // that maps no area of it).
    static bool rectOf(const Texture2D* texture, const Quad& quad, Rect& rect);
    bool prepareCover(const Box& box, bool wholeOpaque, const OpaqueRows* rows, const Texture2D* texture,
                      Cover& out) const;
    void coverRows(const Cover& cover, int ry0, int ry1);
    void setSpan(int y, int x0, int x1);
    static void forkJoin(JobQueue* workers, unsigned count, const std::function<void(unsigned)>& work);

    int width_ = 0, height_ = 0;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    size_t words_ = 0;  // per row
    std::vector<uint64_t> bits_;
    mutable uint64_t leftOut_ = 0;
    // cutAll()'s working lists, kept for their capacity.
    std::vector<Box> boxes_;
    std::vector<uint8_t> valid_;  // whether boxes_ holds the quad's box (it has one on the target)
    std::vector<Shown> shown_;
    std::vector<std::vector<std::pair<uint32_t, Shown>>> bandShown_;
    std::vector<uint32_t> rowsOfQuad_;                       // into rowsCopies_
    std::array<std::pair<RowsKey, uint32_t>, 64> rowsMemo_;  // a direct-mapped cache in front of rowsIndex_
    std::unordered_map<RowsKey, uint32_t, RowsKeyHash> rowsIndex_;
    std::vector<OpaqueRows> rowsCopies_;
};

}  // namespace eng

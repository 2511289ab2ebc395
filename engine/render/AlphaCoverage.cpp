/*
 * Reduces a picture's alpha channel to a coarse grid of cells, each solid, mixed or clear, and
 * answers from that grid which part of a rectangle needs drawing and which part is fully opaque.
 * Pictures that are opaque or clear throughout are held as a flag with no grid, so both queries
 * test the flags before reading a cell. The outline query allows for linear filtering by growing
 * what is shown and shrinking what is opaque; the row query works on bare texels.
 */
#include "engine/render/AlphaCoverage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

namespace {

// How far the linear filter reaches from a sample point: the 2 × 2 texels around it, whose
// far edges lie 1.5 texels away; rounded up for the interpolation's own rounding.
constexpr float kReach = 2.f;
// An opaque middle smaller than this share of the bounds is not worth its extra vertices.
constexpr float kMinOpaqueShare = 0.15f;

}  // namespace

AlphaCoverage AlphaCoverage::fromRGBA(const uint8_t* rgba, int width, int height) {
    AlphaCoverage c;
    if (!rgba || width <= 0 || height <= 0) return c;
    c.width_ = width;
    c.height_ = height;
    // Rounds up so that a partial cell at the right or bottom edge is counted: if kCell were 8, a
    // width of 20 would give (20 + 7) / 8 = 3 cells.
    c.cellsX_ = (width + kCell - 1) / kCell;
    c.cellsY_ = (height + kCell - 1) / kCell;
    // Per cell: bit 0 "has a texel with alpha > 0", bit 1 "has a texel with alpha < 255".
    std::vector<uint8_t> seen(size_t(c.cellsX_) * size_t(c.cellsY_), 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba + size_t(y) * size_t(width) * 4;
        uint8_t* cells = &seen[size_t(y / kCell) * size_t(c.cellsX_)];
        for (int x = 0; x < width; ++x) {
            uint8_t a = row[size_t(x) * 4 + 3];
            cells[x / kCell] |= uint8_t((a > 0 ? 1 : 0) | (a < 255 ? 2 : 0));
        }
    }
    bool anyShown = false, anyClearOrMixed = false;
    for (uint8_t s : seen) {
        anyShown |= (s & 1) != 0;
        anyClearOrMixed |= (s & 2) != 0;
    }
    c.allOpaque_ = !anyClearOrMixed;
    c.allClear_ = !anyShown;
    // One flag now describes the whole picture, so cells_ stays empty.
    if (c.allOpaque_ || c.allClear_) return c;
    c.cells_.assign((seen.size() + 3) / 4, 0);
    for (size_t i = 0; i < seen.size(); ++i) {
        // Every cell holds at least one texel, so seen is 1 (opaque texels only), 2 (transparent
        // only) or 3 (anything else, including a single half-transparent texel).
        uint8_t state = seen[i] == 1 ? Solid : seen[i] == 3 ? Mixed : Clear;
        // Four 2-bit states share a byte: cell 5 goes into byte 1, shifted left by 2.
        c.cells_[i / 4] |= uint8_t(state << ((i % 4) * 2));
    }
    return c;
}

// Needs no pixels: the flag alone answers both queries, and no grid is built.
AlphaCoverage AlphaCoverage::opaque(int width, int height) {
    AlphaCoverage c;
    if (width <= 0 || height <= 0) return c;
    c.width_ = width;
    c.height_ = height;
    c.cellsX_ = (width + kCell - 1) / kCell;
    c.cellsY_ = (height + kCell - 1) / kCell;
    c.allOpaque_ = true;
    return c;
}

SpriteOutline AlphaCoverage::outline(const Rect& r) const {
    SpriteOutline o;
    o.bounds = r;
    const float x0 = r.getMinX(), y0 = r.getMinY(), x1 = r.getMaxX(), y1 = r.getMaxY();
    if (empty() || !(x1 > x0) || !(y1 > y0)) return o;  // nothing known: drawn as it is
    if (allOpaque_) {
        o.wholeOpaque = true;
        o.opaque = r;
        return o;
    }
    if (allClear_) {
        o.visible = false;
        return o;
    }

    // Texels that pixels of the rectangle may sample: the rectangle and the filter's reach.
    const float ex0 = std::max(0.f, x0 - kReach), ey0 = std::max(0.f, y0 - kReach);
    const float ex1 = std::min(float(width_), x1 + kReach), ey1 = std::min(float(height_), y1 + kReach);
    if (!(ex1 > ex0) || !(ey1 > ey0)) return o;  // wholly outside the picture: clamped edge texels
    // Rounded outwards to whole cells, so a cell that is only partly within reach still counts.
    const int cx0 = int(std::floor(ex0 / kCell)), cy0 = int(std::floor(ey0 / kCell));
    const int cx1 = std::min(cellsX_, int(std::ceil(ex1 / kCell)));
    const int cy1 = std::min(cellsY_, int(std::ceil(ey1 / kCell)));

    constexpr float inf = std::numeric_limits<float>::max();
    float bx0 = inf, by0 = inf, bx1 = -inf, by1 = -inf;
    bool allSolid = true;
    for (int cy = cy0; cy < cy1; ++cy)
        for (int cx = cx0; cx < cx1; ++cx) {
            uint8_t s = cell(cx, cy);
            if (s != Solid) allSolid = false;
            if (s == Clear) continue;
            bx0 = std::min(bx0, float(cx * kCell));
            by0 = std::min(by0, float(cy * kCell));
            bx1 = std::max(bx1, float(cx * kCell + kCell));
            by1 = std::max(by1, float(cy * kCell + kCell));
        }
    // Sampling beyond the picture's edge repeats the edge texels, which the cells cover.
    if (allSolid) {
        o.wholeOpaque = true;
        o.opaque = r;
        return o;
    }
    // No cell in reach shows anything, so the bounds were never narrowed from their starting
    // values.
    if (bx0 == inf) {
        o.visible = false;
        return o;
    }
    // Filtering spreads a shown texel's colour beyond its cell, so the bounds grow by the reach
    // and are then cut to the rectangle: shown cells spanning 16 to 32 give 14 to 34.
    bx0 = std::max(x0, bx0 - kReach);
    by0 = std::max(y0, by0 - kReach);
    bx1 = std::min(x1, bx1 + kReach);
    by1 = std::min(y1, by1 + kReach);
    if (!(bx1 > bx0) || !(by1 > by0)) {
        o.visible = false;
        return o;
    }
    o.bounds = Rect(bx0, by0, bx1 - bx0, by1 - by0);

    const float bw = bx1 - bx0, bh = by1 - by0;

    // The largest rectangle of opaque cells within the rectangle (bar heights per column).
    const int ix0 = int(std::floor(x0 / kCell)), iy0 = int(std::floor(y0 / kCell));
    const int ix1 = std::min(cellsX_, int(std::ceil(x1 / kCell)));
    const int iy1 = std::min(cellsY_, int(std::ceil(y1 / kCell)));
    const int nx = ix1 - ix0;
    if (nx <= 0 || iy1 <= iy0) return o;
    // height[i] counts the solid cells in column i that end at the current row, so each row poses
    // a largest-rectangle-under-bars problem.
    std::vector<int> height(size_t(nx), 0);
    std::vector<int> stack;
    int bestArea = 0, bestX = 0, bestW = 0, bestBottom = 0, bestH = 0;
    for (int cy = iy0; cy < iy1; ++cy) {
        for (int i = 0; i < nx; ++i)
            height[size_t(i)] = cell(ix0 + i, cy) == Solid ? height[size_t(i)] + 1 : 0;
        // The previous row leaves the end marker nx on the stack, which is not a valid column of
        // height.
        stack.clear();
        for (int i = 0; i <= nx; ++i) {
            int h = i < nx ? height[size_t(i)] : 0;
            // The stack keeps columns of rising height; a bar is measured once a bar no taller
            // than it arrives, and the zero height at i == nx flushes the rest. Heights 2, 3, 1
            // give areas 3, 4 and 3, so the best is columns 0 and 1 at height 2.
            while (!stack.empty() && height[size_t(stack.back())] >= h) {
                int top = stack.back();
                stack.pop_back();
                int left = stack.empty() ? 0 : stack.back() + 1;
                int area = height[size_t(top)] * (i - left);
                if (area > bestArea) {
                    bestArea = area;
                    bestX = left;
                    bestW = i - left;
                    bestBottom = cy;
                    bestH = height[size_t(top)];
                }
            }
            stack.push_back(i);
        }
    }
    if (bestArea == 0) return o;
    // Inset by the reach on every side, so that filtered samples inside take in opaque texels
    // only: solid cells spanning 16 to 40 leave 18 to 38.
    float ox0 = std::max(x0, float((ix0 + bestX) * kCell)) + kReach;
    float ox1 = std::min(x1, float((ix0 + bestX + bestW) * kCell)) - kReach;
    float oy0 = std::max(y0, float((bestBottom - bestH + 1) * kCell)) + kReach;
    float oy1 = std::min(y1, float((bestBottom + 1) * kCell)) - kReach;
    // The share is measured against the trimmed bounds, not the rectangle passed in: bounds of 100
    // × 50 need an opaque area of at least 750.
    if (ox1 > ox0 && oy1 > oy0 && (ox1 - ox0) * (oy1 - oy0) >= kMinOpaqueShare * bw * bh)
        o.opaque = Rect(ox0, oy0, ox1 - ox0, oy1 - oy0);
    return o;
}

OpaqueRows AlphaCoverage::opaqueRows(const Rect& r) const {
    OpaqueRows rows;
    if (empty() || allClear_) return rows;
    // Rounded inwards to texels wholly inside the rectangle: 3.2 to 9.7 becomes the half-open
    // range 4 to 9.
    const int x0 = std::max(0, int(std::ceil(r.getMinX()))),
              x1 = std::min(width_, int(std::floor(r.getMaxX())));
    const int y0 = std::max(0, int(std::ceil(r.getMinY()))),
              y1 = std::min(height_, int(std::floor(r.getMaxY())));
    if (x1 <= x0 || y1 <= y0) return rows;
    rows.top = y0;
    rows.spans.assign(size_t(y1 - y0), {0, 0});
    for (int y = y0; y < y1; ++y) {
        std::pair<int, int>& span = rows.spans[size_t(y - y0)];
        if (allOpaque_) {
            span = {x0, x1};
            continue;
        }
        // The longest run of opaque cells, cut to the rectangle's texels.
        const int cy = y / kCell;
        int best0 = 0, best1 = 0, run0 = -1;
        // Runs one step past the last cell so that a run reaching the edge is closed too; the cx
        // <= last test keeps that extra cell from being read.
        for (int cx = x0 / kCell, last = (x1 - 1) / kCell; cx <= last + 1; ++cx) {
            const bool solid = cx <= last && cell(cx, cy) == Solid;
            if (solid && run0 < 0) run0 = cx;
            if (!solid && run0 >= 0) {
                const int a = std::max(x0, run0 * kCell), b = std::min(x1, cx * kCell);
                // Strictly longer, so the leftmost of equal runs wins; a row without solid cells
                // keeps the empty span {0, 0}.
                if (b - a > best1 - best0) best0 = a, best1 = b;
                run0 = -1;
            }
        }
        span = {best0, best1};
    }
    return rows;
}

}  // namespace eng

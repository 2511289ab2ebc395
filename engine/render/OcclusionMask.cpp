#include "engine/render/OcclusionMask.h"

#include <algorithm>
#include <cmath>

#include "engine/render/AlphaCoverage.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {

// How far inside its opaque texels a sample must fall, in texels: the GPU interpolates the
// texture coordinates in its own precision.
constexpr float kMargin = 1.f / 32.f;

// The first and the last pixel of [x0, x1) in a row whose bit is clear, or -1.
int firstClear(const uint64_t* row, int x0, int x1) {
    for (int x = x0; x < x1;) {
        const size_t word = size_t(x) >> 6;
        const uint64_t clear = ~row[word] >> (x & 63);
        if (clear) {
            const int found = x + __builtin_ctzll(clear);
            return found < x1 ? found : -1;
        }
        x = int((word + 1) << 6);
    }
    return -1;
}

int lastClear(const uint64_t* row, int x0, int x1) {
    for (int x = x1 - 1; x >= x0;) {
        const size_t word = size_t(x) >> 6;
        const int bit = x & 63;
        const uint64_t upTo = bit == 63 ? ~uint64_t(0) : ((uint64_t(1) << (bit + 1)) - 1);
        const uint64_t clear = ~row[word] & upTo;
        if (clear) {
            const int found = int(word << 6) + 63 - __builtin_clzll(clear);
            return found >= x0 ? found : -1;
        }
        x = int(word << 6) - 1;
    }
    return -1;
}

}  // namespace

void OcclusionMask::reset(int width, int height, float pixelsPerUnitX, float pixelsPerUnitY) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    scaleX_ = pixelsPerUnitX;
    scaleY_ = pixelsPerUnitY;
    words_ = (size_t(width_) + 63) / 64;
    bits_.assign(words_ * size_t(height_), 0);
    leftOut_ = 0;
}

bool OcclusionMask::box(const Quad& q, Box& b) const {
    b.minX = std::min({q.x[0], q.x[1], q.x[2], q.x[3]});
    b.maxX = std::max({q.x[0], q.x[1], q.x[2], q.x[3]});
    b.minY = std::min({q.y[0], q.y[1], q.y[2], q.y[3]});
    b.maxY = std::max({q.y[0], q.y[1], q.y[2], q.y[3]});
    if (!(b.maxX > b.minX) || !(b.maxY > b.minY) || !(scaleX_ > 0.f) || !(scaleY_ > 0.f)) return false;
    // Every pixel whose centre may be inside (edges included): what the quad can draw.
    b.x0 = std::max(0, int(std::ceil(b.minX * scaleX_ - 0.5f)));
    b.x1 = std::min(width_, int(std::floor(b.maxX * scaleX_ - 0.5f)) + 1);
    b.y0 = std::max(0, int(std::ceil(b.minY * scaleY_ - 0.5f)));
    b.y1 = std::min(height_, int(std::floor(b.maxY * scaleY_ - 0.5f)) + 1);
    if (b.x1 <= b.x0 || b.y1 <= b.y0) return false;

    // Axis-aligned: each corner on one of the four, all four there, u following x and v y.
    unsigned corners = 0;
    bool haveLeft = false, haveRight = false, haveBottom = false, haveTop = false;
    b.aligned = true;
    for (int k = 0; k < 4 && b.aligned; ++k) {
        const bool left = q.x[k] == b.minX, right = q.x[k] == b.maxX;
        const bool bottom = q.y[k] == b.minY, top = q.y[k] == b.maxY;
        if (!(left || right) || !(bottom || top)) {
            b.aligned = false;
            break;
        }
        corners |= 1u << ((right ? 2 : 0) + (top ? 1 : 0));
        float& u = left ? b.uLeft : b.uRight;
        bool& haveU = left ? haveLeft : haveRight;
        float& v = bottom ? b.vBottom : b.vTop;
        bool& haveV = bottom ? haveBottom : haveTop;
        if (haveU && u != q.u[k]) b.aligned = false;
        if (haveV && v != q.v[k]) b.aligned = false;
        u = q.u[k];
        v = q.v[k];
        haveU = haveV = true;
    }
    b.aligned = b.aligned && corners == 0xF;
    return true;
}

OcclusionMask::Cut OcclusionMask::cut(Quad& q) const {
    Box b;
    if (!box(q, b)) return Cut::Whole;
    int bx0 = b.x1, bx1 = b.x0, by0 = -1, by1 = -1;
    for (int y = b.y0; y < b.y1; ++y) {
        const uint64_t* row = &bits_[size_t(y) * words_];
        const int first = firstClear(row, b.x0, b.x1);
        if (first < 0) continue;
        const int last = lastClear(row, b.x0, b.x1);
        bx0 = std::min(bx0, first);
        bx1 = std::max(bx1, last + 1);
        if (by0 < 0) by0 = y;
        by1 = y + 1;
    }
    const uint64_t area = uint64_t(b.x1 - b.x0) * uint64_t(b.y1 - b.y0);
    if (by0 < 0) {
        leftOut_ += area;
        return Cut::Hidden;
    }
    if (!b.aligned || (bx0 == b.x0 && bx1 == b.x1 && by0 == b.y0 && by1 == b.y1)) return Cut::Whole;
    leftOut_ += area - uint64_t(bx1 - bx0) * uint64_t(by1 - by0);

    // New edges on pixel borders, between pixel centres; an edge that stays keeps its place.
    const float minX = bx0 == b.x0 ? b.minX : float(bx0) / scaleX_;
    const float maxX = bx1 == b.x1 ? b.maxX : float(bx1) / scaleX_;
    const float minY = by0 == b.y0 ? b.minY : float(by0) / scaleY_;
    const float maxY = by1 == b.y1 ? b.maxY : float(by1) / scaleY_;
    const auto u = [&](float x) { return b.uLeft + (x - b.minX) / (b.maxX - b.minX) * (b.uRight - b.uLeft); };
    const auto v = [&](float y) {
        return b.vBottom + (y - b.minY) / (b.maxY - b.minY) * (b.vTop - b.vBottom);
    };
    for (int k = 0; k < 4; ++k) {
        const bool left = q.x[k] == b.minX, bottom = q.y[k] == b.minY;
        q.x[k] = left ? minX : maxX;
        q.y[k] = bottom ? minY : maxY;
        q.u[k] = left ? (minX == b.minX ? b.uLeft : u(minX)) : (maxX == b.maxX ? b.uRight : u(maxX));
        q.v[k] = bottom ? (minY == b.minY ? b.vBottom : v(minY)) : (maxY == b.maxY ? b.vTop : v(maxY));
    }
    return Cut::Trimmed;
}

void OcclusionMask::setSpan(int y, int x0, int x1) {
    uint64_t* row = &bits_[size_t(y) * words_];
    for (int x = x0; x < x1;) {
        const size_t word = size_t(x) >> 6;
        const int bit = x & 63;
        const int n = std::min(64 - bit, x1 - x);
        const uint64_t ones = n == 64 ? ~uint64_t(0) : ((uint64_t(1) << n) - 1);
        row[word] |= ones << bit;
        x += n;
    }
}

void OcclusionMask::cover(const Quad& q, const Texture2D* texture, bool wholeOpaque) {
    Box b;
    if (!box(q, b) || !b.aligned) return;
    // Only pixels whose centres are strictly inside: sure to be drawn.
    const int x0 = std::max(0, int(std::floor(b.minX * scaleX_ - 0.5f)) + 1);
    const int x1 = std::min(width_, int(std::ceil(b.maxX * scaleX_ - 0.5f)));
    const int y0 = std::max(0, int(std::floor(b.minY * scaleY_ - 0.5f)) + 1);
    const int y1 = std::min(height_, int(std::ceil(b.maxY * scaleY_ - 0.5f)));
    if (x1 <= x0 || y1 <= y0) return;
    if (wholeOpaque) {
        for (int y = y0; y < y1; ++y) setSpan(y, x0, x1);
        return;
    }
    if (!texture || texture->getCoverage().empty() || b.uLeft == b.uRight || b.vBottom == b.vTop) return;
    const float tw = float(texture->getCoverage().getWidth()), th = float(texture->getCoverage().getHeight());
    const float ua = std::min(b.uLeft, b.uRight), ub = std::max(b.uLeft, b.uRight);
    const float va = std::min(b.vBottom, b.vTop), vb = std::max(b.vBottom, b.vTop);
    const OpaqueRows& rows = texture->opaqueRowsFor(Rect(ua * tw, va * th, (ub - ua) * tw, (vb - va) * th));
    if (rows.spans.empty()) return;
    const int rowCount = int(rows.spans.size());
    // Both mappings are affine: texel row of a pixel row's centres, and target x of a texel x.
    const float kv = (b.vTop - b.vBottom) / (b.maxY - b.minY) * th;
    const float rowStep = kv / scaleY_;
    const float rowAtZero = (b.vBottom * th + (0.5f / scaleY_ - b.minY) * kv) - 0.5f;
    const float ku = (b.maxX - b.minX) / (b.uRight - b.uLeft);
    const float xStep = ku * scaleX_ / tw;
    const float xAtZero = (b.minX + (0.5f / tw - b.uLeft) * ku) * scaleX_;
    for (int y = y0; y < y1; ++y) {
        // The texel rows the linear filter reads for this pixel row.
        const float ty = rowAtZero + float(y) * rowStep;
        const int r0 = int(std::floor(ty - kMargin)) - rows.top,
                  r1 = int(std::floor(ty + kMargin)) + 1 - rows.top;
        if (r0 < 0 || r1 >= rowCount) continue;
        int a = rows.spans[size_t(r0)].first, z = rows.spans[size_t(r0)].second;
        for (int r = r0 + 1; r <= r1; ++r) {
            a = std::max(a, rows.spans[size_t(r)].first);
            z = std::min(z, rows.spans[size_t(r)].second);
        }
        // Samples at texel x in [a, z - 1) read only texels a to z - 1.
        const float t0 = float(a) + kMargin, t1 = float(z - 1) - kMargin;
        if (!(t1 > t0)) continue;
        // To the pixels whose centres sample there.
        const float xa = xAtZero + t0 * xStep, xb = xAtZero + t1 * xStep;
        const float lo = std::min(xa, xb), hi = std::max(xa, xb);
        const int px0 = std::max(x0, int(std::ceil(lo - 0.5f))),
                  px1 = std::min(x1, int(std::floor(hi - 0.5f)) + 1);
        if (px1 > px0) setSpan(y, px0, px1);
    }
}

}  // namespace eng

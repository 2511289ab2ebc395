#include "engine/render/OcclusionMask.h"

#include <algorithm>

#include "engine/render/AlphaCoverage.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {

// How far inside its opaque texels a sample must fall, in texels: the GPU interpolates the
// texture coordinates in its own precision.
constexpr float kMargin = 1.f / 32.f;

// std::floor and std::ceil are library calls or long bit-fiddling chains without SSE4.1, and
// cover() needs several per pixel row: a truncating conversion is one instruction. Values are
// clamped first so that far-off quads cannot overflow the conversion.
constexpr float kFar = 1073741824.f;  // 2^30
inline float clampFar(float v) {
    return v < -kFar ? -kFar : v > kFar ? kFar : v;
}
inline int floorInt(float v) {
    v = clampFar(v);
    const int i = int(v);
    return i - int(float(i) > v);
}
inline int ceilInt(float v) {
    v = clampFar(v);
    const int i = int(v);
    return i + int(float(i) < v);
}

// The bits of pixels [x0, x1) within the word that holds pixel x0 and the one that holds x1 - 1.
inline uint64_t fromBit(int x) {
    return ~uint64_t(0) << (x & 63);
}
inline uint64_t upToBit(int x) {
    return ~uint64_t(0) >> (63 - (x & 63));
}
inline bool isSet(const uint64_t* row, int x) {
    return (row[size_t(x) >> 6] >> (x & 63)) & 1u;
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
    b.x0 = std::max(0, ceilInt(b.minX * scaleX_ - 0.5f));
    b.x1 = std::min(width_, floorInt(b.maxX * scaleX_ - 0.5f) + 1);
    b.y0 = std::max(0, ceilInt(b.minY * scaleY_ - 0.5f));
    b.y1 = std::min(height_, floorInt(b.maxY * scaleY_ - 0.5f) + 1);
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
    // Opposite corners both showing: every edge of the box keeps a pixel that shows. The usual
    // case for the frontmost quads, answered without a walk over the rows.
    const uint64_t* firstRow = &bits_[size_t(b.y0) * words_];
    const uint64_t* lastRow = &bits_[size_t(b.y1 - 1) * words_];
    if ((!isSet(firstRow, b.x0) && !isSet(lastRow, b.x1 - 1)) ||
        (!isSet(firstRow, b.x1 - 1) && !isSet(lastRow, b.x0)))
        return Cut::Whole;

    // The clear bits of every row ORed together, word by word: their first and last bit are the
    // box of what shows along x.
    const size_t w0 = size_t(b.x0) >> 6, w1 = size_t(b.x1 - 1) >> 6;
    const uint64_t headMask = fromBit(b.x0), tailMask = upToBit(b.x1 - 1);
    scratch_.assign(w1 - w0 + 1, 0);
    uint64_t* acc = scratch_.data();
    int by0 = -1, by1 = -1;
    for (int y = b.y0; y < b.y1; ++y) {
        const uint64_t* row = &bits_[size_t(y) * words_];
        uint64_t any = 0;
        for (size_t w = w0; w <= w1; ++w) {
            uint64_t clear = ~row[w];
            if (w == w0) clear &= headMask;
            if (w == w1) clear &= tailMask;
            acc[w - w0] |= clear;
            any |= clear;
        }
        if (!any) continue;
        if (!b.aligned) return Cut::Whole;
        if (by0 < 0) by0 = y;
        by1 = y + 1;
    }
    int bx0 = b.x1, bx1 = b.x0;
    if (by0 >= 0) {
        size_t first = 0, last = w1 - w0;
        while (!acc[first]) ++first;
        while (!acc[last]) --last;
        bx0 = int((w0 + first) << 6) + __builtin_ctzll(acc[first]);
        bx1 = int((w0 + last) << 6) + 63 - __builtin_clzll(acc[last]) + 1;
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
    const size_t w0 = size_t(x0) >> 6, w1 = size_t(x1 - 1) >> 6;
    if (w0 == w1) {
        row[w0] |= fromBit(x0) & upToBit(x1 - 1);
        return;
    }
    row[w0] |= fromBit(x0);
    for (size_t w = w0 + 1; w < w1; ++w) row[w] = ~uint64_t(0);
    row[w1] |= upToBit(x1 - 1);
}

void OcclusionMask::cover(const Quad& q, const Texture2D* texture, bool wholeOpaque) {
    Box b;
    if (!box(q, b) || !b.aligned) return;
    // Only pixels whose centres are strictly inside: sure to be drawn.
    const int x0 = std::max(0, floorInt(b.minX * scaleX_ - 0.5f) + 1);
    const int x1 = std::min(width_, ceilInt(b.maxX * scaleX_ - 0.5f));
    const int y0 = std::max(0, floorInt(b.minY * scaleY_ - 0.5f) + 1);
    const int y1 = std::min(height_, ceilInt(b.maxY * scaleY_ - 0.5f));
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
    // Rows and pixels are found with comparisons and truncation rather than floor and ceil:
    // everything compared against is a whole number, so the outcome is the same.
    const float firstRow = float(rows.top), lastRow = float(rows.top + rowCount - 1);
    const float left = float(x0), right = float(x1);
    for (int y = y0; y < y1; ++y) {
        // The texel rows the linear filter reads for this pixel row: [r0, r1], one or two apart
        // (the margins are much less than a texel).
        const float ty = rowAtZero + float(y) * rowStep;
        const float above = ty - kMargin, below = ty + kMargin;
        if (!(above >= firstRow) || !(below < lastRow)) continue;
        const int r0 = int(above) - rows.top, r1 = int(below) + 1 - rows.top;
        const std::pair<int, int>* span = &rows.spans[size_t(r0)];
        int a = std::max(span[0].first, span[1].first), z = std::min(span[0].second, span[1].second);
        if (r1 - r0 == 2) {
            a = std::max(a, span[2].first);
            z = std::min(z, span[2].second);
        }
        // Samples at texel x in [a, z - 1) read only texels a to z - 1.
        const float t0 = float(a) + kMargin, t1 = float(z - 1) - kMargin;
        if (!(t1 > t0)) continue;
        // To the pixels whose centres sample there: from ceil(lo) to floor(hi), within [x0, x1).
        const float xa = xAtZero + t0 * xStep, xb = xAtZero + t1 * xStep;
        const float lo = std::max(std::min(xa, xb) - 0.5f, left),
                    hi = std::min(std::max(xa, xb) - 0.5f, right);
        if (!(hi >= left) || !(lo <= right)) continue;
        const int px0 = int(lo) + int(float(int(lo)) < lo), px1 = std::min(x1, int(hi) + 1);
        if (px1 > px0) setSpan(y, px0, px1);
    }
}

}  // namespace eng

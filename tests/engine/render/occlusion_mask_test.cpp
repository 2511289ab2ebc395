// The occlusion mask drops or cuts only what later opaque pixels are sure to paint over.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/AlphaCoverage.h"
#include "engine/render/OcclusionMask.h"

namespace {

// QuadCommand order: bottom-left, bottom-right, top-left, top-right; v runs down the picture.
eng::OcclusionMask::Quad rectQuad(float x0, float y0, float x1, float y1, float u0 = 0.f, float u1 = 1.f) {
    return {{x0, x1, x0, x1}, {y0, y0, y1, y1}, {u0, u1, u0, u1}, {1.f, 1.f, 0.f, 0.f}};
}

eng::OcclusionMask::Quad turned(float cx, float cy, float half, float degrees) {
    const float a = degrees * 3.14159265f / 180.f, c = std::cos(a), s = std::sin(a);
    eng::OcclusionMask::Quad q{};
    const float dx[4] = {-half, half, -half, half}, dy[4] = {-half, -half, half, half};
    for (int k = 0; k < 4; ++k) {
        q.x[k] = cx + dx[k] * c - dy[k] * s;
        q.y[k] = cy + dx[k] * s + dy[k] * c;
        q.u[k] = dx[k] < 0 ? 0.f : 1.f;
        q.v[k] = dy[k] < 0 ? 1.f : 0.f;
    }
    return q;
}

TEST(OcclusionMask, QuadsUnderOpaqueOnesAreDroppedOrCutToWhatShows) {
    eng::OcclusionMask mask;
    mask.reset(100, 80, 1.f, 1.f);
    // Drawn last, walked first: an opaque block over x 20..60, y 10..50.
    eng::OcclusionMask::Quad top = rectQuad(20.f, 10.f, 60.f, 50.f);
    EXPECT_EQ(mask.cut(top), eng::OcclusionMask::Cut::Whole);
    mask.cover(top, nullptr, true);

    eng::OcclusionMask::Quad inside = rectQuad(25.f, 15.f, 55.f, 45.f);
    EXPECT_EQ(mask.cut(inside), eng::OcclusionMask::Cut::Hidden);
    EXPECT_EQ(mask.pixelsLeftOut(), 30u * 30u);

    // Sticking out to the right by 10 and below by 5: what shows is an L, cut to its box.
    eng::OcclusionMask::Quad right = rectQuad(40.f, 5.f, 70.f, 30.f, 0.f, 1.f);
    EXPECT_EQ(mask.cut(right), eng::OcclusionMask::Cut::Whole) << "the L's box is the whole quad";

    eng::OcclusionMask::Quad beside = rectQuad(40.f, 20.f, 70.f, 40.f, 0.2f, 0.8f);
    ASSERT_EQ(mask.cut(beside), eng::OcclusionMask::Cut::Trimmed);
    for (int k = 0; k < 4; ++k) {
        const bool left = k % 2 == 0;
        EXPECT_FLOAT_EQ(beside.x[k], left ? 60.f : 70.f);
        // u follows the cut edge: 0.2 + 20 / 30 of the way to 0.8.
        EXPECT_NEAR(beside.u[k], left ? 0.6f : 0.8f, 1e-6f);
        EXPECT_FLOAT_EQ(beside.y[k], k < 2 ? 20.f : 40.f) << "edges that stay keep their place";
    }

    // Turned: only dropped when its whole box is covered, never cut.
    eng::OcclusionMask::Quad small = turned(40.f, 30.f, 10.f, 30.f);
    EXPECT_EQ(mask.cut(small), eng::OcclusionMask::Cut::Hidden);
    eng::OcclusionMask::Quad across = turned(60.f, 30.f, 10.f, 30.f);
    const eng::OcclusionMask::Quad before = across;
    EXPECT_EQ(mask.cut(across), eng::OcclusionMask::Cut::Whole);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(across.x[k], before.x[k]);
}

TEST(OcclusionMask, OnlyPixelsWhoseCentresAreInsideCountAsCovered) {
    const struct {
        float scale;     // pixels per design unit
        float x0, x1;    // the opaque quad
        float hx0, hx1;  // a quad under it
        bool hidden;
    } cases[] = {
        {1.f, 10.f, 20.f, 10.f, 20.f, true},
        {1.f, 10.4f, 20.f, 10.f, 20.f, true},   // pixel 10's centre (10.5) is inside both
        {1.f, 10.6f, 20.f, 10.f, 20.f, false},  // not inside the opaque one
        {1.f, 10.5f, 20.f, 10.f, 20.f, false},  // on the edge: the fill rule may leave it out
        {1.f, 10.f, 19.6f, 10.f, 20.f, true},   // pixel 19's centre (19.5) is inside
        {1.f, 10.f, 19.4f, 10.f, 20.f, false},
        {2.f, 10.f, 20.f, 10.f, 20.f, true},
        {2.f, 10.3f, 20.f, 10.f, 20.f, false},  // 20.6 on the target: pixel 20 is not covered
        {2.f, 10.2f, 20.f, 10.f, 20.f, true},
    };
    for (const auto& c : cases) {
        eng::OcclusionMask mask;
        mask.reset(100, 100, c.scale, c.scale);
        eng::OcclusionMask::Quad top = rectQuad(c.x0, 10.f, c.x1, 40.f);
        mask.cover(top, nullptr, true);
        eng::OcclusionMask::Quad under = rectQuad(c.hx0, 10.f, c.hx1, 40.f);
        const eng::OcclusionMask::Cut cut = mask.cut(under);
        EXPECT_EQ(cut == eng::OcclusionMask::Cut::Hidden, c.hidden)
            << "scale " << c.scale << ", opaque " << c.x0 << ".." << c.x1;
        if (cut == eng::OcclusionMask::Cut::Trimmed) {
            // What is left lies inside the quad, on pixel borders, and holds the uncovered pixel.
            const float left = std::min(under.x[0], under.x[1]), right = std::max(under.x[0], under.x[1]);
            EXPECT_GE(left, c.hx0);
            EXPECT_LE(right, c.hx1);
            EXPECT_FLOAT_EQ(left * c.scale, std::round(left * c.scale));
            EXPECT_FLOAT_EQ(right * c.scale, std::round(right * c.scale));
            const bool leftUncovered = c.x0 * c.scale > std::floor(c.hx0 * c.scale) + 0.5f - 1e-4f;
            if (leftUncovered) {
                EXPECT_LT(left * c.scale, std::floor(c.hx0 * c.scale) + 0.5f);
            }
        }
    }
}

TEST(OcclusionMask, NothingIsCoveredOffTheTargetOrByEmptyQuads) {
    eng::OcclusionMask mask;
    mask.reset(64, 64, 1.f, 1.f);
    mask.cover(rectQuad(-50.f, -50.f, -10.f, -10.f), nullptr, true);
    mask.cover(rectQuad(10.f, 10.f, 10.f, 40.f), nullptr, true);
    mask.cover(turned(32.f, 32.f, 30.f, 45.f), nullptr, true);   // turned quads add no cover
    mask.cover(rectQuad(0.f, 0.f, 64.f, 64.f), nullptr, false);  // no texture, not opaque
    eng::OcclusionMask::Quad q = rectQuad(0.f, 0.f, 64.f, 64.f);
    EXPECT_EQ(mask.cut(q), eng::OcclusionMask::Cut::Whole);
    EXPECT_EQ(mask.pixelsLeftOut(), 0u);
    // Quads of no area are left as they are.
    eng::OcclusionMask::Quad flat = rectQuad(5.f, 5.f, 5.f, 30.f);
    EXPECT_EQ(mask.cut(flat), eng::OcclusionMask::Cut::Whole);
}

// Every span of opaque rows holds only opaque texels of the rectangle.
TEST(AlphaCoverage, OpaqueRowsHoldOnlyOpaqueTexelsInsideTheRectangle) {
    const int w = 64, h = 48;
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 0);
    auto alpha = [&](int x, int y) -> uint8_t& { return px[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = float(x) - 30.f, dy = float(y) - 22.f;
            const float d = dx * dx / 400.f + dy * dy / 200.f;
            alpha(x, y) = d < 0.8f ? 255 : d < 1.f ? 120 : 0;
        }
    alpha(30, 22) = 200;  // a soft speck in the middle splits its rows
    const eng::AlphaCoverage c = eng::AlphaCoverage::fromRGBA(px.data(), w, h);
    for (const eng::Rect& r : {eng::Rect(0, 0, float(w), float(h)), eng::Rect(20, 10, 20, 30),
                               eng::Rect(10.5f, 5.25f, 30.f, 20.f), eng::Rect(40, 0, 24, 48)}) {
        const eng::OpaqueRows rows = c.opaqueRows(r);
        EXPECT_GE(float(rows.top), r.getMinY());
        EXPECT_LE(float(rows.top) + float(rows.spans.size()), r.getMaxY());
        size_t texels = 0;
        for (size_t i = 0; i < rows.spans.size(); ++i) {
            const auto [first, last] = rows.spans[i];
            if (first >= last) continue;
            EXPECT_GE(float(first), r.getMinX());
            EXPECT_LE(float(last), r.getMaxX());
            for (int x = first; x < last; ++x) {
                ASSERT_EQ(alpha(x, rows.top + int(i)), 255) << "texel " << x << "," << rows.top + int(i);
                ++texels;
            }
        }
        EXPECT_GT(texels, 0u);
    }
    EXPECT_TRUE(eng::AlphaCoverage().opaqueRows(eng::Rect(0, 0, 8, 8)).spans.empty());
}

}  // namespace

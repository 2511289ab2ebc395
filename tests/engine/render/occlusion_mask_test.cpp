// The occlusion mask drops or cuts only what later opaque pixels are sure to paint over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/JobQueue.h"
#include "engine/render/AlphaCoverage.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/OcclusionMask.h"
#include "engine/render/Texture2D.h"
#include "tests/support/QuietGraphicsDevice.h"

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

// A 4 × 4 atlas of 64 × 64 discs (opaque middles, soft rims, a few soft specks inside), and a
// seeded pile of quads drawn from it: fractional places, scales, flips in x and y, some
// sub-rectangles, some wholly opaque quads, some that do not cover, a few turned ones.
class OcclusionMaskPileTest : public ::testing::Test {
protected:
    static constexpr int kSize = 256;
    void SetUp() override {
        eng::setGraphicsDevice(&device_);
        alpha_.assign(size_t(kSize) * kSize, 0);
        std::vector<uint8_t> px(size_t(kSize) * kSize * 4, 0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const int c = (y / 64) * 4 + x / 64;
                const float dx = float(x % 64) - 31.5f + float(c % 3), dy = float(y % 64) - 31.5f;
                const float d = dx * dx + dy * dy * (1.f + float(c) * 0.04f);
                uint8_t a = d < 27.f * 27.f ? 255 : d < 30.f * 30.f ? 128 : 0;
                if (a == 255 && (x * 7 + y * 3) % 211 == 0) a = 200;
                alpha_[size_t(y) * kSize + size_t(x)] = a;
                px[(size_t(y) * kSize + size_t(x)) * 4 + 3] = a;
            }
        texture_ = eng::createObjectWith<eng::Texture2D>(
            [&](eng::Texture2D& t) { return t.initWithData(px.data(), kSize, kSize); });
        ASSERT_TRUE(texture_);
        eng::AutoreleasePool::instance().drain();
        ASSERT_FALSE(texture_->getCoverage().empty());
    }
    void TearDown() override {
        texture_ = nullptr;  // the texture goes while the device is there
        eng::setGraphicsDevice(nullptr);
    }

    std::vector<eng::OcclusionMask::Entry> pile(unsigned seed, int count, float width, float height) const {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0.f, 1.f);
        std::vector<eng::OcclusionMask::Entry> entries;
        for (int i = 0; i < count; ++i) {
            const int c = int(unit(rng) * 16.f) % 16;
            float u0 = float(c % 4) * 0.25f, v0 = float(c / 4) * 0.25f, u1 = u0 + 0.25f, v1 = v0 + 0.25f;
            if (unit(rng) < 0.2f) {
                u0 += unit(rng) * 0.05f;
                v1 -= unit(rng) * 0.05f;
            }
            if (unit(rng) < 0.3f) std::swap(u0, u1);
            if (unit(rng) < 0.3f) std::swap(v0, v1);
            const float w = 4.f + unit(rng) * 70.f, h = unit(rng) < 0.5f ? w : 4.f + unit(rng) * 70.f;
            const float x = -20.f + unit(rng) * (width + 20.f), y = -20.f + unit(rng) * (height + 20.f);
            eng::OcclusionMask::Entry e;
            e.quad = rectQuad(x, y, x + w, y + h, u0, u1);
            for (int k = 0; k < 4; ++k) e.quad.v[k] = k < 2 ? v1 : v0;
            if (unit(rng) < 0.05f) e.quad = turned(x, y, w / 2.f, 20.f);
            e.texture = texture_.get();
            e.wholeOpaque = unit(rng) < 0.05f;
            e.covers = unit(rng) < 0.9f;
            entries.push_back(e);
        }
        return entries;
    }

    // Textures keep their coverage only with a graphics device; this one stores nothing.
    rendertest::QuietGraphicsDevice device_;
    eng::RefPtr<eng::Texture2D> texture_;
    std::vector<uint8_t> alpha_;
};

// One pixel of the target, as a quad: hidden when the mask covers it.
bool covered(const eng::OcclusionMask& mask, int x, int y, float scale) {
    eng::OcclusionMask::Quad q =
        rectQuad(float(x) / scale, float(y) / scale, float(x + 1) / scale, float(y + 1) / scale);
    return mask.cut(q) == eng::OcclusionMask::Cut::Hidden;
}

// Every pixel a textured quad covers reads, with the linear filter at its centre, only fully
// opaque texels; and more than half of the pixels that do are covered (the rows keep one run
// of whole 2 × 2 cells each, which the specks split).
TEST_F(OcclusionMaskPileTest, TexturedCoverTakesOnlyPixelsThatSampleOpaqueTexels) {
    const struct {
        float scale;
        float x0, y0, x1, y1;  // the quad, design units
        float u0, v0, u1, v1;  // its texture corners (bottom-left u, bottom v, right u, top v)
    } cases[] = {
        {1.f, 10.25f, 20.5f, 42.25f, 52.5f, 0.f, 0.25f, 0.25f, 0.f},     // half scale
        {1.f, 10.6f, 20.1f, 74.6f, 84.1f, 0.25f, 0.5f, 0.5f, 0.25f},     // full scale
        {1.f, 5.3f, 5.7f, 100.3f, 100.7f, 0.5f, 0.25f, 0.75f, 0.f},      // enlarged
        {1.f, 30.f, 30.f, 62.f, 62.f, 0.25f, 0.f, 0.f, 0.25f},           // flipped in x and y
        {2.f, 10.1f, 10.3f, 26.1f, 26.3f, 0.75f, 0.75f, 1.f, 1.f},       // 2 pixels a unit, flipped in y
        {1.f, 0.4f, 0.4f, 48.4f, 30.4f, 0.0625f, 0.5f, 0.25f, 0.3125f},  // a sub-rectangle, stretched
    };
    for (const auto& c : cases) {
        eng::OcclusionMask mask;
        mask.reset(220, 220, c.scale, c.scale);
        const eng::OcclusionMask::Quad q{{c.x0, c.x1, c.x0, c.x1},
                                         {c.y0, c.y0, c.y1, c.y1},
                                         {c.u0, c.u1, c.u0, c.u1},
                                         {c.v0, c.v0, c.v1, c.v1}};
        mask.cover(q, texture_.get(), false);
        int marked = 0, opaque = 0;
        for (int py = 0; py < 220; ++py)
            for (int px = 0; px < 220; ++px) {
                const float x = (float(px) + 0.5f) / c.scale, y = (float(py) + 0.5f) / c.scale;
                bool inside = x > c.x0 && x < c.x1 && y > c.y0 && y < c.y1;
                bool sampleOpaque = inside;
                if (inside) {
                    // Texel coordinates of the sample, then the 2 × 2 texels the filter reads.
                    const float s = (c.u0 + (x - c.x0) / (c.x1 - c.x0) * (c.u1 - c.u0)) * kSize - 0.5f;
                    const float t = (c.v0 + (y - c.y0) / (c.y1 - c.y0) * (c.v1 - c.v0)) * kSize - 0.5f;
                    const int tx = int(std::floor(s)), ty = int(std::floor(t));
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i) {
                            const int ax = tx + i, ay = ty + j;
                            sampleOpaque = sampleOpaque && ax >= 0 && ay >= 0 && ax < kSize && ay < kSize &&
                                           alpha_[size_t(ay) * kSize + size_t(ax)] == 255;
                        }
                }
                const bool isCovered = covered(mask, px, py, c.scale);
                if (isCovered) {
                    ++marked;
                    ASSERT_TRUE(sampleOpaque) << "pixel " << px << "," << py << " at scale " << c.scale
                                              << " of the quad from " << c.x0 << "," << c.y0;
                }
                opaque += sampleOpaque;
            }
        EXPECT_GT(marked, opaque / 2) << "quad from " << c.x0 << "," << c.y0;
    }
}

// The bands that cutAll() hands to the workers give what cut() then cover(), one quad after
// the other from the last drawn, give: the same outcomes, the same rewritten quads, the same
// pixels left out and the same mask.
class OcclusionMaskThreadTest : public OcclusionMaskPileTest {};

TEST_F(OcclusionMaskThreadTest, BandsOnTheWorkersGiveWhatOneQuadAfterAnotherGives) {
    const struct {
        int width, height;
        float scale;
        int quads;
    } cases[] = {
        {640, 360, 1.f, 3000},  // eight bands
        {300, 97, 1.f, 900},    // three bands of uneven height
        {400, 400, 2.f, 1200},  // two pixels a unit
        {200, 150, 1.f, 100},   // too few quads for bands
    };
    eng::JobQueue::getInstance();  // the bands go to the workers only once their pool is there
    for (const auto& c : cases) {
        std::vector<eng::OcclusionMask::Entry> entries =
            pile(unsigned(c.quads), c.quads, float(c.width) / c.scale, float(c.height) / c.scale);
        eng::OcclusionMask one;
        one.reset(c.width, c.height, c.scale, c.scale);
        std::vector<eng::OcclusionMask::Entry> expected = entries;
        for (size_t i = expected.size(); i-- > 0;) {
            eng::OcclusionMask::Entry& e = expected[i];
            const eng::OcclusionMask::Quad drawn = e.quad;
            e.cut = one.cut(e.quad);
            if (e.covers) one.cover(drawn, e.texture, e.wholeOpaque);
        }
        const uint64_t leftOut = one.pixelsLeftOut();  // before the probes below add to it
        for (bool onWorkers : {true, false}) {
            std::vector<eng::OcclusionMask::Entry> got = entries;
            eng::OcclusionMask bands;
            bands.reset(c.width, c.height, c.scale, c.scale);
            bands.cutAll(got, onWorkers);
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.quads << " quads"
                                            << (onWorkers ? " on the workers" : " here"));
            EXPECT_EQ(bands.pixelsLeftOut(), leftOut);
            int hidden = 0, trimmed = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].cut, expected[i].cut) << "quad " << i;
                hidden += got[i].cut == eng::OcclusionMask::Cut::Hidden;
                trimmed += got[i].cut == eng::OcclusionMask::Cut::Trimmed;
                for (int k = 0; k < 4; ++k) {
                    ASSERT_EQ(got[i].quad.x[k], expected[i].quad.x[k]) << "quad " << i;
                    ASSERT_EQ(got[i].quad.y[k], expected[i].quad.y[k]) << "quad " << i;
                    ASSERT_EQ(got[i].quad.u[k], expected[i].quad.u[k]) << "quad " << i;
                    ASSERT_EQ(got[i].quad.v[k], expected[i].quad.v[k]) << "quad " << i;
                }
            }
            if (c.quads >= 900) {
                EXPECT_GT(hidden, c.quads / 10);
                EXPECT_GT(trimmed, c.quads / 20);
            }
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    ASSERT_EQ(covered(bands, x, y, c.scale), covered(one, x, y, c.scale))
                        << "pixel " << x << "," << y;
        }
    }
}

}  // namespace

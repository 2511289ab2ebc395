// What the renderers count per frame, what they drop as wholly outside the view, and the
// outlines that trimmed sprites are drawn with.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/AlphaCoverage.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "tests/support/RenderTestUtil.h"

namespace {

eng::Vertex at(float x, float y) {
    eng::Vertex v;
    v.x = x;
    v.y = y;
    return v;
}

eng::QuadCommand rectQuad(float x0, float y0, float x1, float y1) {
    eng::QuadCommand q;
    q.vertices[0] = at(x0, y0);
    q.vertices[1] = at(x1, y0);
    q.vertices[2] = at(x0, y1);
    q.vertices[3] = at(x1, y1);
    return q;
}

TEST(FrameCounter, CountsPixelsClippedToTheViewAndCullsWhatLiesOutside) {
    eng::FrameCounter counter;
    counter.setView(100.f, 50.f, 2.f, 2.f);  // a 200 × 100 pixel target
    counter.beginFrame();
    const struct {
        float x0, y0, x1, y1;
        bool culled;
        uint64_t pixels;  // in target pixels
    } cases[] = {
        {10, 10, 20, 20, false, 400},              // inside: 10 × 10 units, 4 pixels each
        {-10, 40, 10, 60, false, 400},             // a corner inside: 10 × 10 units of it
        {-30, -30, -10, -10, true, 0},             // wholly left and below
        {100, 0, 120, 50, true, 0},                // touching the right edge from outside
        {-1000, -1000, 1000, 1000, false, 20000},  // covering all of it
    };
    uint64_t total = 0;
    unsigned culled = 0;
    for (const auto& c : cases) {
        eng::QuadCommand q = rectQuad(c.x0, c.y0, c.x1, c.y1);
        bool out = counter.cull(q.vertices, 4);
        EXPECT_EQ(out, c.culled) << c.x0 << "," << c.y0;
        if (out) {
            ++culled;
            continue;
        }
        uint64_t before = counter.current().pixelsSubmitted;
        counter.addQuad(q.vertices);
        total = counter.current().pixelsSubmitted;
        EXPECT_EQ(total - before, c.pixels) << c.x0 << "," << c.y0;
    }
    counter.endFrame();
    EXPECT_EQ(counter.last().culled, culled);
    EXPECT_EQ(counter.last().vertices, 12u);
    EXPECT_EQ(counter.last().pixelsSubmitted, total);
    counter.beginFrame();
    EXPECT_EQ(counter.current().pixelsSubmitted, 0u);
    EXPECT_EQ(counter.last().pixelsSubmitted, total) << "the last frame stays readable";
}

TEST(FrameCounter, ClipsTurnedTrianglesExactly) {
    eng::FrameCounter counter;
    counter.setView(10.f, 10.f, 1.f, 1.f);
    counter.beginFrame();
    // A diamond around the view's corner (0, 0): a quarter of it lies inside.
    eng::Vertex v[4] = {at(-4, 0), at(0, -4), at(0, 4), at(4, 0)};
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    counter.addTriangles(v, 4, idx, 6);
    EXPECT_EQ(counter.current().pixelsSubmitted, 8u);  // 32 / 4
}

class NullRendererCulling : public rendertest::HeadlessRenderTest {};

TEST_F(NullRendererCulling, SpritesWhollyOffScreenAreNotBatchedUnlessFillSavingIsOff) {
    std::string file = rendertest::solidPng(dir, "s.png", 20, 20, 0xFF0000FFu);
    std::string other = rendertest::solidPng(dir, "o.png", 20, 20, 0x00FF00FFu);
    const eng::Vec2 places[] = {{100, 100}, {-11, 100}, {1291, 100}, {100, 731}, {100, -11}, {-9, 100}};
    int i = 0;
    for (const eng::Vec2& p : places) {
        // Alternating pictures: every sprite drawn is a batch of its own.
        eng::Sprite* s = eng::Sprite::create(i++ % 2 ? other : file);
        s->setPosition(p);
        scene->addChild(s);
    }
    EXPECT_EQ(drawCalls(), 2u) << "the one inside and the one reaching in from the left";
    eng::RenderStats stats = renderer.getFrameStats();
    EXPECT_EQ(stats.culled, 4u);
    EXPECT_EQ(stats.vertices, 8u);
    EXPECT_EQ(stats.pixelsSubmitted, 400u + 20u);  // 1 × 20 of the second one shows
    EXPECT_EQ(stats.batchesBroken, 1u);

    renderer.setFillSaving(false);
    EXPECT_EQ(drawCalls(), 6u);
    EXPECT_EQ(renderer.getFrameStats().culled, 0u);
    EXPECT_EQ(renderer.getFrameStats().pixelsSubmitted, 420u)
        << "pixels are counted inside the view either way";
}

// RGBA rows of a w × h picture from a function of (x, y) giving the alpha.
std::vector<uint8_t> alphaPicture(int w, int h, const std::function<uint8_t(int, int)>& alpha) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 200);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] = alpha(x, y);
    return px;
}

TEST(AlphaCoverage, WholePicturesThatAreOpaqueOrClear) {
    auto opaque = alphaPicture(30, 20, [](int, int) { return uint8_t(255); });
    auto clear = alphaPicture(30, 20, [](int, int) { return uint8_t(0); });
    eng::AlphaCoverage a = eng::AlphaCoverage::fromRGBA(opaque.data(), 30, 20);
    eng::AlphaCoverage b = eng::AlphaCoverage::fromRGBA(clear.data(), 30, 20);
    EXPECT_TRUE(a.isOpaque());
    EXPECT_TRUE(a.outline(eng::Rect(3, 4, 10, 10)).wholeOpaque);
    EXPECT_FALSE(b.outline(eng::Rect(0, 0, 30, 20)).visible);
    EXPECT_TRUE(eng::AlphaCoverage::fromRGBA(nullptr, 0, 0).empty());
    EXPECT_TRUE(eng::AlphaCoverage().outline(eng::Rect(0, 0, 5, 5)).visible)
        << "nothing known: drawn as it is";
}

// Every texel a pixel outside the bounds could sample is clear; every texel a pixel inside
// the opaque rectangle could sample is opaque (the linear filter reaches 1.5 texels).
void expectOutlineHolds(const std::vector<uint8_t>& px, int w, int h, const eng::Rect& rect) {
    eng::AlphaCoverage c = eng::AlphaCoverage::fromRGBA(px.data(), w, h);
    eng::SpriteOutline o = c.outline(rect);
    ASSERT_TRUE(o.visible);
    EXPECT_GE(o.bounds.getMinX(), rect.getMinX());
    EXPECT_LE(o.bounds.getMaxX(), rect.getMaxX());
    auto alpha = [&](int x, int y) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return px[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3];
    };
    // Sample points on a fine grid inside the rectangle.
    for (float sy = rect.getMinY() + 0.25f; sy < rect.getMaxY(); sy += 0.5f)
        for (float sx = rect.getMinX() + 0.25f; sx < rect.getMaxX(); sx += 0.5f) {
            int tx = int(std::floor(sx - 0.5f)), ty = int(std::floor(sy - 0.5f));
            bool inBounds = o.bounds.containsPoint({sx, sy});
            bool inOpaque = o.opaque.size.width > 0 && o.opaque.containsPoint({sx, sy});
            for (int dy = 0; dy <= 1; ++dy)
                for (int dx = 0; dx <= 1; ++dx) {
                    uint8_t a = alpha(tx + dx, ty + dy);
                    if (!inBounds) {
                        ASSERT_EQ(a, 0) << "left out at " << sx << "," << sy;
                    }
                    if (inOpaque) {
                        ASSERT_EQ(a, 255) << "opaque at " << sx << "," << sy;
                    }
                }
        }
}

TEST(AlphaCoverage, OutlinesLeaveOutOnlyClearTexelsAndKeepOnlyOpaqueOnesInTheMiddle) {
    const int w = 96, h = 80;
    // An ellipse with a soft rim, off centre, and a lone speck.
    auto px = alphaPicture(w, h, [](int x, int y) {
        if (x == 90 && y == 5) return uint8_t(1);
        float dx = float(x) - 40.f, dy = float(y) - 45.f;
        float d = dx * dx / 500.f + dy * dy / 300.f;
        return uint8_t(d < 0.8f ? 255 : d < 1.f ? 90 : 0);
    });
    eng::AlphaCoverage c = eng::AlphaCoverage::fromRGBA(px.data(), w, h);
    eng::SpriteOutline whole = c.outline(eng::Rect(0, 0, float(w), float(h)));
    EXPECT_GT(whole.bounds.getMaxX(), 88.f) << "the speck keeps its column";
    EXPECT_EQ(whole.opaque.size.width, 0.f) << "a middle this small for the bounds is not worth drawing";
    for (const eng::Rect& r :
         {eng::Rect(0, 0, float(w), float(h)), eng::Rect(0, 0, 80, 80), eng::Rect(10, 20, 30, 40),
          eng::Rect(50, 0, 46, 30), eng::Rect(35.5f, 40.25f, 20.5f, 10.f)})
        expectOutlineHolds(px, w, h, r);
    eng::SpriteOutline cut = c.outline(eng::Rect(0, 0, 80, 80));
    EXPECT_LT(cut.bounds.size.width * cut.bounds.size.height, 0.75f * 80.f * 80.f) << "the empty margins go";
    EXPECT_GT(cut.opaque.size.width, 10.f);
    EXPECT_GT(cut.opaque.size.height, 10.f);
}

}  // namespace

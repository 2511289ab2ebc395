/*
 * Checks the triangles built for progress timers and polygon drawings by measuring them instead of
 * looking at pixels. A shape is made and configured, its vertex and index lists are read back, and
 * their summed area or bounds are compared with values worked out by hand. Where the exact
 * triangulation matters, corners are compared one by one. Point tests cover hits inside and
 * outside a drawing, and some nodes then join the scene so that their draw calls can be counted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/DrawNode.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/Sprite.h"
#include "tests/support/RenderTestUtil.h"

namespace {

class ShapesTest : public rendertest::HeadlessRenderTest {};

// Area covered by triangles (node space).
float area(const std::vector<eng::Vertex>& v, const std::vector<uint16_t>& idx) {
    float sum = 0.f;
    // Written as i + 2 < size() because size() - 2 would wrap to a huge number for an empty list;
    // as it stands, an empty list gives 0.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const auto &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
        // Half the cross product of two edges, made positive so that winding does not matter.
        // Overlapping triangles count twice, so a double fill shows as too much area. For (0, 0),
        // (4, 0), (0, 3) it gives 4 * 3 / 2 = 6.
        sum += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.f;
    }
    return sum;
}

TEST_F(ShapesTest, RadialProgressCoversItsShareClockwiseFromTwelve) {
    eng::ProgressTimer* p = eng::ProgressTimer::create(
        eng::Sprite::create(rendertest::solidPng(dir, "ring.png", 100, 100, 0xFFFFFFFFu)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getContentSize(), eng::Size(100, 100));
    EXPECT_TRUE(p->getVertices().empty()) << "0 % draws nothing";
    // Multiples of an eighth are used because there the share of the angle equals the share of the
    // square's area: 12.5 % ends at a corner, a triangle with legs 50 and 50, so 1250 of 10000. At
    // 10 % the area would be about 908, not 1000.
    for (float pct : {12.5f, 25.f, 50.f, 75.f, 100.f}) {
        p->setPercentage(pct);
        EXPECT_NEAR(area(p->getVertices(), p->getIndices()), 10000.f * pct / 100.f, 1.f) << pct;
    }
    // A quarter clockwise is the top-right quadrant; reversed, the top-left one.
    p->setPercentage(25.f);
    for (const auto& v : p->getVertices()) EXPECT_GE(v.x, 50.f - 1e-3f);
    p->setReverseDirection(true);
    // No setPercentage call comes between: the change of direction alone must show in the
    // vertices.
    for (const auto& v : p->getVertices()) EXPECT_LE(v.x, 50.f + 1e-3f);
    p->setPercentage(150.f);
    EXPECT_EQ(p->getPercentage(), 100.f);
}

TEST_F(ShapesTest, BarProgressGrowsFromTheMidpointAlongTheChangeRate) {
    eng::ProgressTimer* p = eng::ProgressTimer::create(
        eng::Sprite::create(rendertest::solidPng(dir, "bar.png", 200, 20, 0xFFFFFFFFu)));
    p->setType(eng::ProgressTimer::Type::BAR);
    // Midpoint x = 0 pins the left edge, and the change rate (1, 0) lets the width alone follow
    // the percentage: 30 % of 200 is 60, at the full height of 20.
    p->setMidpoint({0.f, 0.5f});
    p->setBarChangeRate({1.f, 0.f});
    p->setPercentage(30.f);
    // The bounds start inside out, so the first vertex replaces them; with no vertices they keep
    // these values and the checks below fail.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& v : p->getVertices()) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    EXPECT_FLOAT_EQ(minX, 0.f);
    EXPECT_FLOAT_EQ(maxX, 60.f);
    EXPECT_FLOAT_EQ(minY, 0.f);
    EXPECT_FLOAT_EQ(maxY, 20.f);
    p->setReverseDirection(true);
    // Relies on vertex 0 lying on the bar's left edge: 200 - 60 = 140.
    EXPECT_FLOAT_EQ(p->getVertices()[0].x, 140.f) << "reversed it fills from the right";

    p->setReverseDirection(false);
    scene->addChild(p);
    // Runs from the current 30 to 80 in half a second. Fifteen frames are 0.25 s, half the way, so
    // 30 + 25 = 55. The timer joins the scene first so that stepping the director advances the
    // action.
    p->runAction(eng::ProgressTo::create(0.5f, 80.f));
    for (int i = 0; i < 15; ++i) director->stepFrame(1.f / 60.f);
    EXPECT_NEAR(p->getPercentage(), 55.f, 0.01f);
    for (int i = 0; i < 15; ++i) director->stepFrame(1.f / 60.f);
    EXPECT_FLOAT_EQ(p->getPercentage(), 80.f);
    EXPECT_EQ(drawCalls(), 1u);
}

// Convex outlines fill with the triangles ear clipping has always given them (each ear cut off
// against the last corner, the final three corners in their own order), so pictures built
// from them stay exactly as they were.
TEST_F(ShapesTest, ConvexPolygonsFillAsTheFanOfTheirEars) {
    std::vector<eng::Vec2> circle;  // the restart iris's hole: 200 corners on the unit circle
    for (int i = 0; i < 200; ++i) {
        const float a = float(i) * 2.f * float(M_PI) / 200.f;
        circle.emplace_back(std::cos(a), std::sin(a));
    }
    struct Case {
        const char* name;
        std::vector<eng::Vec2> corners;
        bool clockwise;
    };
    const Case cases[] = {
        {"triangle", {{0, 0}, {4, 0}, {0, 3}}, false},
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
        {"clockwise pentagon", {{0, 0}, {-2, 3}, {1, 5}, {4, 3}, {3, 0}}, true},
        {"iris", circle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = int(c.corners.size());
        eng::DrawNode* d = eng::DrawNode::create();
        d->drawPolygon(c.corners.data(), n, eng::Color4F{1, 0, 0, 1}, 0.f, eng::Color4F{0, 0, 0, 0});
        // Corners in counter-clockwise order, as the triangulation walks them.
        std::vector<int> order;
        for (int i = 0; i < n; ++i) order.push_back(c.clockwise ? n - 1 - i : i);
        std::vector<int> expected;
        // Lists n - 2 triangles, the last one added after the loop. The square gives (3, 0, 1) and
        // then (1, 2, 3); a plain triangle skips the loop and keeps its own order.
        for (int i = 0; i + 3 < n; ++i)
            expected.insert(expected.end(), {order[n - 1], order[i], order[i + 1]});
        expected.insert(expected.end(), {order[n - 3], order[n - 2], order[n - 1]});
        const auto& vertices = d->getVertices();
        const auto& indices = d->getIndices();
        ASSERT_EQ(indices.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            // Compares positions, not index values, so the node may store its vertices in another
            // order. Equality is exact: corners must reach the vertex list unrounded.
            const eng::Vertex& got = vertices[indices[i]];
            const eng::Vec2& want = c.corners[size_t(expected[i])];
            ASSERT_EQ(got.x, want.x) << "corner " << i;
            ASSERT_EQ(got.y, want.y) << "corner " << i;
        }
    }
}

TEST_F(ShapesTest, DrawNodeFillsPolygonsAndClears) {
    eng::DrawNode* d = eng::DrawNode::create();
    // a concave "L": the notch must stay empty
    eng::Vec2 l[] = {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}};
    d->drawPolygon(l, 6, eng::Color4F{1, 0, 0, 1}, 0.f, eng::Color4F{0, 0, 0, 0});
    // The foot is 30 * 10 and the upright 10 * 20, together 500. Filling across the notch to the
    // convex hull would give 700.
    EXPECT_NEAR(area(d->getVertices(), d->getIndices()), 500.f, 0.01f);
    EXPECT_TRUE(d->containsPoint({5, 25}));
    EXPECT_TRUE(d->containsPoint({25, 5}));
    EXPECT_FALSE(d->containsPoint({20, 20}));

    d->clear();
    EXPECT_TRUE(d->getVertices().empty());
    d->drawDot({100, 100}, 10, eng::Color4F{1, 1, 1, 1});
    // Straight edges only approximate the circle's area of about 314, hence the wide tolerance.
    EXPECT_NEAR(area(d->getVertices(), d->getIndices()), float(M_PI) * 100.f, 20.f);
    EXPECT_FALSE(d->containsPoint({111, 100}));
    // The dot is still in the node, but it is far from the points tested next. The 2 is a radius:
    // a point 1.5 off the axis would be outside if it were the full width.
    d->drawSegment({0, 0}, {100, 0}, 2, eng::Color4F{1, 1, 1, 1});
    EXPECT_TRUE(d->containsPoint({50, 1.5f}));
    EXPECT_TRUE(d->containsPoint({-1.5f, 0}));  // round end

    // A border straddles the outline.
    eng::DrawNode* framed = eng::DrawNode::create();
    eng::Vec2 sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    framed->drawPolygon(sq, 4, eng::Color4F{0, 0, 0, 0}, 1.f, eng::Color4F{1, 1, 1, 1});
    // The width 1 reaches out on both sides of the outline, so the outer square is 12 wide and the
    // inner one 8: 144 - 64 = 80. The transparent fill must add no triangles, and the border's
    // corners must not overlap, or the sum would be larger.
    EXPECT_NEAR(area(framed->getVertices(), framed->getIndices()), 12.f * 12.f - 8.f * 8.f, 0.01f);
    scene->addChild(d);
    scene->addChild(framed);
    EXPECT_EQ(drawCalls(), 1u);
}

}  // namespace

// The physics debug drawing with GL: a solid shape is a half-colour fill inside its outline.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "Tools/GLES-Render/GLESDebugDraw.h"
#include "tests/support/GLTestContext.h"

namespace {

// Draws through the debug drawing into a render texture.
class DebugDrawNode : public eng::Node {
public:
    static DebugDrawNode* create() { return eng::createObject<DebugDrawNode>(); }
    void draw(eng::Renderer& renderer, const eng::AffineTransform& transform) override {
        debug.begin(renderer, transform);
        const b2Vec2 box[4] = {{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}};
        debug.DrawSolidPolygon(box, 4, b2Color(1.f, 0.f, 0.f));
        debug.DrawSegment({0.f, 1.75f}, {2.f, 1.75f}, b2Color(0.f, 1.f, 0.f));
        debug.end();
    }
    GLESDebugDraw debug{32.f};
};

class DebugDrawPixelsTest : public rendertest::GLRenderTest {};

TEST_F(DebugDrawPixelsTest, SolidShapesAreHalfColourFillsInsideFullColourOutlines) {
    auto* node = DebugDrawNode::create();
    auto img = render(node, 64, 64);
    ASSERT_TRUE(img);
    // Inside the box (16..48 px): half the red at half alpha over black.
    EXPECT_NEAR(rendertest::red(at(*img, 32, 32)), 64, 3);
    EXPECT_EQ(rendertest::green(at(*img, 32, 32)), 0);
    // Outside: the clear colour.
    EXPECT_EQ(at(*img, 8, 8), 0x000000FFu);
    // The segment at y = 56 px in full green, on the pixel row just below or above the line.
    EXPECT_GE(std::max(rendertest::green(at(*img, 32, 55)), rendertest::green(at(*img, 32, 56))), 250);
    EXPECT_EQ(rendertest::green(at(*img, 32, 50)), 0);
}

}  // namespace

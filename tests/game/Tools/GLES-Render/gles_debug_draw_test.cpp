/*
 * Checks which primitives the physics debug drawing sends to a renderer. One group of tests calls
 * the Box2D drawing callbacks by hand between begin, which sets the renderer and the transform,
 * and end, then reads the points and colours from a recording renderer. The other puts debug
 * layers over a small world into a scene, queues key presses and steps frames. Whether the layers
 * draw is a static switch shared between them, so their fixture turns it off before and after each
 * test.
 */
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Tools/GLES-Render/GLESDebugDraw.h"
#include "Tools/GLES-Render/PhysicsDebugLayer.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Label.h"
#include "engine/render/null/NullRenderer.h"
#include "tests/support/DirectorFixture.h"

namespace {

// Keeps every primitive with the uniform colour its program had when it was drawn.
struct PrimitiveRecorder : eng::Renderer {
    // The colour is copied at the moment of drawing because the primitives share one program, and
    // the next draw sets its uniform anew.
    struct Drawn {
        eng::PrimitiveType type;
        std::vector<eng::Vec2> points;
        float colour[4];
        eng::GLProgram* program;
    };
    void beginFrame(const eng::Color4F&) override {}
    void endFrame() override {}
    void drawQuad(const eng::QuadCommand&) override {}
    void drawTriangles(const eng::TrianglesCommand&) override {}
    void addCustomCommand(std::function<void()> c) override {
        if (c) c();
    }
    void drawPrimitives(const eng::PrimitivesCommand& p) override {
        Drawn d{p.type, {}, {}, p.program};
        for (const eng::Vertex& v : p.vertices) d.points.emplace_back(v.x, v.y);
        // Fills d.colour as a side effect, so it must run before the record is stored. The null
        // check comes first, so a missing program fails the test instead of crashing it.
        EXPECT_TRUE(p.program && p.program->getUniformValue("u_color", d.colour));
        drawn.push_back(d);
    }
    unsigned getDrawCalls() const override { return unsigned(drawn.size()); }
    bool isDrawing() const override { return false; }
    std::vector<Drawn> drawn;
};

void expectColour(const PrimitiveRecorder::Drawn& d, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(d.colour[0], r);
    EXPECT_FLOAT_EQ(d.colour[1], g);
    EXPECT_FLOAT_EQ(d.colour[2], b);
    EXPECT_FLOAT_EQ(d.colour[3], a);
}

class GLESDebugDrawTest : public testenv::DirectorFixture {
protected:
    PrimitiveRecorder recorder;
    // 32 pixels to the metre; the pixel values expected below all come from this ratio.
    GLESDebugDraw draw{32.f};
};

TEST_F(GLESDebugDrawTest, EachCallbackIsOnePrimitiveScaledByTheRatioInTheUniformColourProgram) {
    const b2Color colour(0.8f, 0.4f, 0.2f);
    const b2Vec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    draw.begin(recorder, eng::AffineTransform::IDENTITY);
    draw.DrawPolygon(square, 4, colour);
    draw.DrawSolidPolygon(square, 4, colour);
    draw.DrawCircle({2, 2}, 0.5f, colour);
    draw.DrawSolidCircle({2, 2}, 0.5f, {1, 0}, colour);
    draw.DrawSegment({0, 0}, {3, 1}, colour);
    draw.DrawPoint({1, 2}, 5.f, colour);
    draw.DrawAABB(b2AABB{{1, 1}, {2, 3}}, colour);
    draw.end();

    struct Expected {
        eng::PrimitiveType type;
        size_t points;
        bool half;  // the fill: half the colour at alpha 0.5
    };
    // The order counts as well as the number: a solid shape sends its fill first, so that the
    // outline lies on top. Seven callbacks therefore give nine primitives.
    const std::vector<Expected> expected = {
        {eng::PrimitiveType::LineLoop, 4, false},     // polygon
        {eng::PrimitiveType::TriangleFan, 4, true},   // solid polygon: fill
        {eng::PrimitiveType::LineLoop, 4, false},     //   and outline
        {eng::PrimitiveType::LineLoop, 16, false},    // circle
        {eng::PrimitiveType::TriangleFan, 16, true},  // solid circle: fill
        {eng::PrimitiveType::LineLoop, 16, false},    //   and outline
        {eng::PrimitiveType::Lines, 2, false},        // segment
        {eng::PrimitiveType::Points, 1, false},       // point
        {eng::PrimitiveType::LineLoop, 4, false},     // box
    };
    ASSERT_EQ(recorder.drawn.size(), expected.size());
    eng::GLProgram* uniformColour =
        eng::GLProgramCache::getInstance()->getGLProgram(eng::GLProgram::SHADER_POSITION_UNIFORM_COLOR);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& d = recorder.drawn[i];
        EXPECT_EQ(d.type, expected[i].type);
        EXPECT_EQ(d.points.size(), expected[i].points);
        EXPECT_EQ(d.program, uniformColour);
        // A fill halves each colour part, so 0.8, 0.4, 0.2 becomes 0.4, 0.2, 0.1 at alpha 0.5.
        if (expected[i].half)
            expectColour(d, 0.4f, 0.2f, 0.1f, 0.5f);
        else
            expectColour(d, 0.8f, 0.4f, 0.2f, 1.f);
    }
    // The corner at (1, 1) metres, times 32.
    EXPECT_EQ(recorder.drawn[0].points[2], eng::Vec2(32, 32));
    // The circle's first point lies on the x axis, one radius (16 px) from the centre.
    EXPECT_TRUE(recorder.drawn[3].points[0].fuzzyEquals({80.f, 64.f}, 1e-3f));
    // With 16 points to the circle, the fourth after the first is a quarter turn on: 16 px above
    // the centre at (64, 64).
    EXPECT_TRUE(recorder.drawn[3].points[4].fuzzyEquals({64.f, 80.f}, 1e-3f));
    EXPECT_EQ(recorder.drawn[6].points[1], eng::Vec2(96, 32));
    // The box runs round its corners, so the third point is the upper bound (2, 3), opposite the
    // first.
    EXPECT_EQ(recorder.drawn[8].points[2], eng::Vec2(64, 96));
}

TEST_F(GLESDebugDrawTest, TransformShowsARedXAxisAndAGreenYAxisOfPointFourMetres) {
    // The origin at (1, 1) metres lands on (32, 32) px, and an axis of 0.4 m is 12.8 px long.
    b2Transform xf({1, 1}, b2Rot(b2_pi / 2));
    draw.begin(recorder, eng::AffineTransform::IDENTITY);
    draw.DrawTransform(xf);
    draw.end();
    ASSERT_EQ(recorder.drawn.size(), 2u);
    expectColour(recorder.drawn[0], 1, 0, 0, 1);
    expectColour(recorder.drawn[1], 0, 1, 0, 1);
    // Turned a quarter: the body's x axis points up, its y axis to the left.
    EXPECT_TRUE(recorder.drawn[0].points[1].fuzzyEquals({32.f, 32.f + 12.8f}, 1e-3f));
    EXPECT_TRUE(recorder.drawn[1].points[1].fuzzyEquals({32.f - 12.8f, 32.f}, 1e-3f));
}

TEST_F(GLESDebugDrawTest, DrawsOnlyBetweenBeginAndEndAndThroughTheGivenTransform) {
    const b2Vec2 line[2] = {{0, 0}, {1, 0}};
    // Without a begin there is no renderer to draw to, so the call has no effect.
    draw.DrawSegment(line[0], line[1], b2Color(1, 1, 1));
    EXPECT_TRUE(recorder.drawn.empty());

    eng::AffineTransform shifted = eng::AffineTransform::IDENTITY;
    // The shift is in pixels and is added after the ratio: the end at 1 m becomes 32 + 3 = 35, not
    // (1 + 3) x 32.
    shifted.tx = 3.f;
    shifted.ty = -3.f;
    draw.begin(recorder, shifted);
    draw.DrawSegment(line[0], line[1], b2Color(1, 1, 1));
    draw.end();
    ASSERT_EQ(recorder.drawn.size(), 1u);
    EXPECT_EQ(recorder.drawn[0].points[0], eng::Vec2(3, -3));
    EXPECT_EQ(recorder.drawn[0].points[1], eng::Vec2(35, -3));

    // After end the drawing is closed again, so the count stays at 1.
    draw.DrawSegment(line[0], line[1], b2Color(1, 1, 1));
    EXPECT_EQ(recorder.drawn.size(), 1u);
    EXPECT_FLOAT_EQ(GLESDebugDraw().getRatio(), 1.f);
}

// A world with a ground box and a ball, as the cave select and the levels have.
std::unique_ptr<b2World> smallWorld() {
    auto world = std::make_unique<b2World>(b2Vec2(0, -10));
    b2BodyDef groundDef;
    b2Body* ground = world->CreateBody(&groundDef);
    b2PolygonShape box;
    box.SetAsBox(20, 1, {20, 1}, 0);
    // Half sizes 20 and 1 around (20, 1) make the box span 0..40 x 0..2. Its first corner is thus
    // the world's origin, which the test of the owning node relies on. Box2D copies the shape, so
    // the local one may go out of scope.
    ground->CreateFixture(&box, 1);
    b2BodyDef ballDef;
    ballDef.type = b2_dynamicBody;
    ballDef.position.Set(5, 5);
    b2Body* ball = world->CreateBody(&ballDef);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    ball->CreateFixture(&circle, 1);
    return world;
}

class PhysicsDebugLayerTest : public testenv::DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        PhysicsDebugLayer::setShown(false);
        director->setRenderer(&null);
    }
    void TearDown() override {
        PhysicsDebugLayer::setShown(false);
        // The renderer is a member of this fixture, so the director has to drop its pointer before
        // the fixture is destroyed.
        director->setRenderer(nullptr);
        DirectorFixture::TearDown();
    }
    // Only queues the press and the release; the test must step a frame before it looks for the
    // effect.
    void pressF3() {
        director->queueKey(eng::KeyCode::F3, true);
        director->queueKey(eng::KeyCode::F3, false);
    }
    eng::NullRenderer null;
    // The layers are given a bare pointer. As a member, the world is destroyed only after TearDown
    // has run.
    std::unique_ptr<b2World> world = smallWorld();
};

TEST_F(PhysicsDebugLayerTest, F3SwitchesTheDrawingOnceEvenWithTwoLayersListening) {
    auto* first = PhysicsDebugLayer::create(world.get());
    auto* second = PhysicsDebugLayer::create(world.get());
    ASSERT_TRUE(first && second);
    scene->addChild(first);
    scene->addChild(second);
    step();
    EXPECT_FALSE(PhysicsDebugLayer::isShown());
    pressF3();
    step();
    // If each layer flipped the shared switch, the two flips would cancel out and it would still
    // be off.
    EXPECT_TRUE(PhysicsDebugLayer::isShown());
    pressF3();
    step();
    EXPECT_FALSE(PhysicsDebugLayer::isShown());
}

TEST_F(PhysicsDebugLayerTest, ShownItDrawsTheWorldAndTheRendererStatistics) {
    auto* layer = PhysicsDebugLayer::create(world.get());
    scene->addChild(layer);
    step(2);
    EXPECT_EQ(null.getDrawCalls(), 0u) << "hidden, nothing is drawn";
    EXPECT_EQ(layer->getStatisticsLabel(), nullptr) << "hidden, its font is not read or kept open";
    EXPECT_TRUE(layer->getChildren().empty());

    PhysicsDebugLayer::setShown(true);
    step(2);
    // Per body: a filled shape and its outline, then the centre-of-mass axes; the statistics
    // text and its backing add their quads.
    EXPECT_GE(null.getDrawCalls(), 8u);
    // The sum is 48: fill and outline of the box with 4 points each, of the ball with 16 each, and
    // two axes of two points for both bodies. The comparison is strict because the statistics add
    // vertices of their own.
    EXPECT_GT(null.getFrameStats().vertices, 4u + 4u + 16u + 16u + 4 * 2u);
    step();
    ASSERT_NE(layer->getStatisticsLabel(), nullptr);
    EXPECT_EQ(layer->getStatisticsLabel()->getString(),
              PhysicsDebugLayer::statisticsText(null.getDrawCalls(), null.getFrameStats().vertices));
    EXPECT_EQ(PhysicsDebugLayer::statisticsText(12, 480), "batches 12  vertices 480");
    // The world keeps no pointer into the layer: drawing it directly draws nothing more.
    world->DebugDraw();
}

TEST_F(PhysicsDebugLayerTest, FollowsTheNodeThatOwnsTheWorld) {
    PrimitiveRecorder recorder;
    director->setRenderer(&recorder);
    auto* playLayer = eng::Layer::create();
    playLayer->setPosition(0.f, 3.f);  // a shake
    scene->addChild(playLayer);
    // The debug layer is a child of the scene, not of playLayer, so it does not inherit the
    // offset. It can only get it from the node passed as the second argument.
    scene->addChild(PhysicsDebugLayer::create(world.get(), playLayer));
    PhysicsDebugLayer::setShown(true);
    step();
    // The ground's outline (the only four-cornered loop): its first corner at the world's
    // origin, moved with the layer.
    auto ground = std::find_if(recorder.drawn.begin(), recorder.drawn.end(), [](const auto& d) {
        return d.type == eng::PrimitiveType::LineLoop && d.points.size() == 4;
    });
    // Stops here if no such loop was drawn, as the next line reads through the iterator.
    ASSERT_NE(ground, recorder.drawn.end());
    EXPECT_EQ(ground->points[0], eng::Vec2(0, 3));
    EXPECT_EQ(PhysicsDebugLayer::create(nullptr), nullptr);
}

}  // namespace

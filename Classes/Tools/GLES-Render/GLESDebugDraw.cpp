/*
 * Turns Box2D's debug callbacks into primitives. The Draw methods here choose a primitive type,
 * points in metres and a colour, and hand them to drawPoints, which scales the points by the
 * ratio, applies the transform from begin(), fills the reused command and draws it at once. It
 * needs both the renderer and the program, so nothing is drawn before begin() or after end().
 */
#include "Tools/GLES-Render/GLESDebugDraw.h"

#include <algorithm>
#include <cmath>

#include "engine/render/GLProgram.h"
#include "engine/render/GraphicsDevice.h"

GLESDebugDraw::GLESDebugDraw() : GLESDebugDraw(1.f) {}

GLESDebugDraw::GLESDebugDraw(float ratio) : ratio_(ratio) {
    initShader();
}

void GLESDebugDraw::initShader() {
    program_ =
        eng::GLProgramCache::getInstance()->getGLProgram(eng::GLProgram::SHADER_POSITION_UNIFORM_COLOR);
    // Without the program the locations stay -1 and drawPoints returns early.
    if (!program_) return;
    colorLocation_ = program_->getUniformLocation("u_color");
    pointSizeLocation_ = program_->getUniformLocation("u_pointSize");
}

void GLESDebugDraw::begin(eng::Renderer& renderer, const eng::AffineTransform& transform) {
    // Only the address is kept, so the renderer must live until end(); the transform is copied.
    renderer_ = &renderer;
    transform_ = transform;
}

void GLESDebugDraw::end() {
    renderer_ = nullptr;
}

void GLESDebugDraw::drawPoints(eng::PrimitiveType type, const b2Vec2* points, int count, float r, float g,
                               float b, float a) {
    if (!renderer_ || !program_ || count <= 0) return;
    command_.type = type;
    command_.program = program_;
    command_.texture = nullptr;
    command_.vertices.resize(size_t(count));
    // Clamped before the conversion, since a value past 255 would wrap in a byte: 1.2 gives 255,
    // and 0.5 gives 127.5, rounded to 128. The uniform below gets the floats unclamped.
    eng::Color4B colour{uint8_t(std::lround(std::clamp(r, 0.f, 1.f) * 255.f)),
                        uint8_t(std::lround(std::clamp(g, 0.f, 1.f) * 255.f)),
                        uint8_t(std::lround(std::clamp(b, 0.f, 1.f) * 255.f)),
                        uint8_t(std::lround(std::clamp(a, 0.f, 1.f) * 255.f))};
    for (int i = 0; i < count; ++i) {
        // Metres become pixels before the transform, which works in pixels: at a ratio of 32 the
        // point (2, 1) enters it as (64, 32).
        eng::Vec2 p = transform_.apply(eng::Vec2(points[i].x * ratio_, points[i].y * ratio_));
        eng::Vertex& v = command_.vertices[size_t(i)];
        v.x = p.x;
        v.y = p.y;
        v.color = colour;  // the program ignores it; kept for renderers that record commands
    }
    // The program sends its uniform values at each draw, and drawPrimitives draws at once, so
    // one shared program can change colour from one primitive to the next.
    program_->setUniformLocationWith4f(colorLocation_, r, g, b, a);
    renderer_->drawPrimitives(command_);
    ENG_CHECK_GL_ERROR();
}

void GLESDebugDraw::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
    drawPoints(eng::PrimitiveType::LineLoop, vertices, vertexCount, color.r, color.g, color.b, 1.f);
}

// The fill goes first, so that the outline lies over its edge. A fan from the first vertex suits
// convex shapes, as Box2D's polygons are.
void GLESDebugDraw::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
    drawPoints(eng::PrimitiveType::TriangleFan, vertices, vertexCount, color.r * 0.5f, color.g * 0.5f,
               color.b * 0.5f, 0.5f);
    drawPoints(eng::PrimitiveType::LineLoop, vertices, vertexCount, color.r, color.g, color.b, 1.f);
}

namespace {
// With 16 segments the points are 22.5 degrees apart, so point 4 is center + (0, radius). The last
// stops one step short of a full turn, because LineLoop joins it to the first.
void circlePoints(const b2Vec2& center, float radius, b2Vec2 (&out)[GLESDebugDraw::kCircleSegments]) {
    const float step = 2.f * b2_pi / float(GLESDebugDraw::kCircleSegments);
    for (int i = 0; i < GLESDebugDraw::kCircleSegments; ++i) {
        float angle = step * float(i);
        out[i] = center + radius * b2Vec2(std::cos(angle), std::sin(angle));
    }
}
}  // namespace

void GLESDebugDraw::DrawCircle(const b2Vec2& center, float radius, const b2Color& color) {
    b2Vec2 points[kCircleSegments];
    circlePoints(center, radius, points);
    drawPoints(eng::PrimitiveType::LineLoop, points, kCircleSegments, color.r, color.g, color.b, 1.f);
}

void GLESDebugDraw::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                                    const b2Color& color) {
    b2Vec2 points[kCircleSegments];
    circlePoints(center, radius, points);
    drawPoints(eng::PrimitiveType::TriangleFan, points, kCircleSegments, color.r * 0.5f, color.g * 0.5f,
               color.b * 0.5f, 0.5f);
    drawPoints(eng::PrimitiveType::LineLoop, points, kCircleSegments, color.r, color.g, color.b, 1.f);
}

void GLESDebugDraw::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) {
    b2Vec2 points[2] = {p1, p2};
    drawPoints(eng::PrimitiveType::Lines, points, 2, color.r, color.g, color.b, 1.f);
}

void GLESDebugDraw::DrawTransform(const b2Transform& xf) {
    b2Vec2 xAxis[2] = {xf.p, xf.p + kTransformAxisLength * xf.q.GetXAxis()};
    drawPoints(eng::PrimitiveType::Lines, xAxis, 2, 1.f, 0.f, 0.f, 1.f);
    b2Vec2 yAxis[2] = {xf.p, xf.p + kTransformAxisLength * xf.q.GetYAxis()};
    drawPoints(eng::PrimitiveType::Lines, yAxis, 2, 0.f, 1.f, 0.f, 1.f);
}

void GLESDebugDraw::DrawPoint(const b2Vec2& p, float size, const b2Color& color) {
    drawPoints(eng::PrimitiveType::Points, &p, 1, color.r, color.g, color.b, 1.f);
}

void GLESDebugDraw::DrawAABB(const b2AABB& aabb, const b2Color& color) {
    // The corners go round the box, so the loop follows edges and not diagonals: bounds (0, 0) and
    // (2, 1) give (0, 0), (2, 0), (2, 1), (0, 1).
    b2Vec2 corners[4] = {aabb.lowerBound, b2Vec2(aabb.upperBound.x, aabb.lowerBound.y), aabb.upperBound,
                         b2Vec2(aabb.lowerBound.x, aabb.upperBound.y)};
    drawPoints(eng::PrimitiveType::LineLoop, corners, 4, color.r, color.g, color.b, 1.f);
}

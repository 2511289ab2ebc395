// Box2D's debug drawing through our renderer: shapes, joints and centres of mass of a world,
// scaled from metres to pixels and drawn in one uniform colour per primitive.
//
// Box2D calls back without a renderer, so the owner frames each world->DebugDraw() between
// begin() (the renderer and the transform from the world's pixels to the screen) and end().
// Callbacks outside such a frame draw nothing.
#pragma once

#include <box2d/box2d.h>

#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Renderer.h"

namespace eng {
class GLProgram;
}

class GLESDebugDraw : public b2Draw {
public:
    static constexpr int kCircleSegments = 16;
    static constexpr float kTransformAxisLength = 0.4f;  // metres

    GLESDebugDraw();
    explicit GLESDebugDraw(float ratio);

    void begin(eng::Renderer& renderer, const eng::AffineTransform& transform);
    void end();

    float getRatio() const { return ratio_; }

    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                         const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;
    // Not part of Box2D's interface any more; kept for callers that outline a box.
    void DrawAABB(const b2AABB& aabb, const b2Color& color);
    // Text is not drawn.
    void DrawString(int x, int y, const char* text) {}

private:
    void initShader();
    // Sends the points (in metres) as one primitive in the colour.
    void drawPoints(eng::PrimitiveType type, const b2Vec2* points, int count, float r, float g, float b,
                    float a);

    float ratio_ = 1.f;
    eng::GLProgram* program_ = nullptr;  // owned by the program cache
    int colorLocation_ = -1;
    int pointSizeLocation_ = -1;
    eng::Renderer* renderer_ = nullptr;  // only between begin() and end()
    eng::AffineTransform transform_ = eng::AffineTransform::IDENTITY;
    eng::PrimitivesCommand command_;  // reused, so a frame does not allocate per shape
};

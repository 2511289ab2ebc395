/*
 * Measures how many target pixels a frame's triangles cover, by clipping each triangle to the view
 * and summing the areas. Sums are kept as doubles in target pixels, and the public counters are
 * rounded from the running totals after each change. setView() must describe the current target
 * before geometry is tested or added, since both the culling and the areas depend on it.
 */
#include "engine/render/RenderStats.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace eng {

namespace {

struct P {
    double x, y;
};

// Shoelace formula; the absolute value makes the winding irrelevant. For (0, 0), (4, 0), (0, 3)
// the terms sum to 12, so the area is 6.
double polygonArea(const P* p, int n) {
    double a = 0.0;
    for (int i = 0; i < n; ++i) {
        const P& u = p[i];
        const P& v = p[i + 1 < n ? i + 1 : 0];
        a += u.x * v.y - v.x * u.y;
    }
    return std::fabs(a) * 0.5;
}

// polygonArea of a triangle, term by term the same; every quad of a frame comes here twice.
double triangleArea(double ax, double ay, double bx, double by, double cx, double cy) {
    double a = 0.0;
    a += ax * by - bx * ay;
    a += bx * cy - cx * by;
    a += cx * ay - ax * cy;
    return std::fabs(a) * 0.5;
}

// Sutherland-Hodgman against one edge: keeps the side where inside(p) holds.
template <class Inside, class Cross>
int clipEdge(const P* in, int n, P* out, Inside inside, Cross cross) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const P& cur = in[i];
        const P& prev = in[(i + n - 1) % n];
        bool ci = inside(cur), pi = inside(prev);
        // The crossing goes out before the current point, which keeps the outline in order.
        // cross() divides by the difference along the clipped axis, which is not zero here because
        // the two points lie on different sides of the edge.
        if (ci != pi) out[m++] = cross(prev, cur);
        if (ci) out[m++] = cur;
    }
    return m;
}

}  // namespace

void FrameCounter::setView(float width, float height, float pixelsPerUnitX, float pixelsPerUnitY) {
    width_ = width;
    height_ = height;
    scaleX_ = pixelsPerUnitX;
    scaleY_ = pixelsPerUnitY;
}

bool FrameCounter::cull(const Vertex* v, size_t count) {
    // An empty list is reported as outside but not counted as culled.
    if (count == 0) return true;
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (size_t i = 1; i < count; ++i) {
        minX = std::min(minX, v[i].x);
        maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y);
        maxY = std::max(maxY, v[i].y);
    }
    // NaN positions compare false everywhere and are kept: what they draw is the driver's business.
    bool outside = maxX <= 0.f || maxY <= 0.f || minX >= width_ || minY >= height_;
    if (outside) ++current_.culled;
    return outside;
}

double FrameCounter::clippedArea(const Vertex& a, const Vertex& b, const Vertex& c) const {
    const float w = width_, h = height_;
    const auto in = [w, h](const Vertex& p) { return p.x >= 0.f && p.x <= w && p.y >= 0.f && p.y <= h; };
    // Shortcut for the triangle wholly inside, which needs no clipping.
    if (in(a) && in(b) && in(c)) return triangleArea(a.x, a.y, b.x, b.y, c.x, c.y);
    // Clipping a triangle against an edge adds at most one corner, so four edges give at most
    // seven and nine places suffice. The passes alternate between the buffers, and the fourth
    // leaves its result in buf0.
    P buf0[9] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
    P buf1[9];
    auto crossX = [](double x) {
        return [x](const P& p, const P& q) { return P{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)}; };
    };
    auto crossY = [](double y) {
        return [y](const P& p, const P& q) { return P{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y}; };
    };
    int n = clipEdge(
        buf0, 3, buf1, [](const P& p) { return p.x >= 0.0; }, crossX(0.0));
    n = clipEdge(
        buf1, n, buf0, [w](const P& p) { return p.x <= w; }, crossX(w));
    n = clipEdge(
        buf0, n, buf1, [](const P& p) { return p.y >= 0.0; }, crossY(0.0));
    n = clipEdge(
        buf1, n, buf0, [h](const P& p) { return p.y <= h; }, crossY(h));
    return n >= 3 ? polygonArea(buf0, n) : 0.0;
}

void FrameCounter::addTriangles(const Vertex* v, size_t vertexCount, const uint16_t* indices,
                                size_t indexCount, bool opaque) {
    current_.vertices += unsigned(vertexCount);
    double area = 0.0;
    // An incomplete last triple is ignored, and a triangle with an index out of range adds no
    // area, though the vertices are counted regardless.
    for (size_t i = 0; i + 2 < indexCount; i += 3) {
        uint16_t i0 = indices[i], i1 = indices[i + 1], i2 = indices[i + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        area += clippedArea(v[i0], v[i1], v[i2]);
    }
    area *= double(scaleX_) * double(scaleY_);
    area_ += area;
    // Rounds the total rather than each draw: three draws of 0.4 pixels show as 1, not 0. The
    // floor at zero is needed because subtractQuadPixels() can lower area_, and a negative value
    // would wrap in the unsigned counter.
    current_.pixelsSubmitted = uint64_t(std::llround(std::max(0.0, area_)));
    if (opaque) {
        opaqueArea_ += area;
        current_.pixelsOpaque = uint64_t(std::llround(opaqueArea_));
    }
}

void FrameCounter::subtractQuadPixels(const Vertex* corners) {
    // The same split into two triangles as addQuad(), so a quad added and then subtracted under
    // the same view cancels out. Only the submitted pixels go down; vertices and opaque pixels
    // stay counted.
    double area =
        (clippedArea(corners[0], corners[1], corners[2]) + clippedArea(corners[2], corners[1], corners[3])) *
        double(scaleX_) * double(scaleY_);
    area_ -= area;
    current_.pixelsSubmitted = uint64_t(std::llround(std::max(0.0, area_)));
}

void FrameCounter::addQuad(const Vertex* corners) {
    static constexpr uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    addTriangles(corners, 4, kQuad, 6);
}

}  // namespace eng

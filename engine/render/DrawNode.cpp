/*
 * Turns shapes into coloured triangles when a draw method is called and replays them on every
 * draw(). All shapes end in addTriangle(), which appends three new vertices and three indices;
 * lines become thin quads, and filled polygons are cut up by triangulate(). draw() applies
 * transform, tint and opacity to copies, so the stored triangles stay in node space, where
 * containsPoint() tests them. Shapes add up until clear().
 */
#include "engine/render/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace eng {

namespace {

Color4B toBytes(const Color4F& c) {
    auto b = [](float f) { return uint8_t(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Positive when the path o, a, b turns left (y up), negative when it turns right, zero when the
// three lie on one line.
float cross(const Vec2& o, const Vec2& a, const Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Works for either winding: the point is outside only if it lies left of one edge and right of
// another. Points on an edge count as inside.
bool insideTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0.f || d2 < 0.f || d3 < 0.f;
    bool pos = d1 > 0.f || d2 > 0.f || d3 > 0.f;
    return !(neg && pos);
}

// Ear clipping; a fan when the polygon is degenerate.
std::vector<int> triangulate(const Vec2* v, int n) {
    std::vector<int> out;
    if (n < 3) return out;
    // Sums to twice the signed area, of which only the sign is used. The square (0,0), (1,0),
    // (1,1), (0,1) gives 2, so its order is kept; a clockwise one is reversed, because the corner
    // tests below take a left turn as convex.
    float area = 0.f;
    for (int i = 0; i < n; ++i) area += v[i].x * v[(i + 1) % n].y - v[(i + 1) % n].x * v[i].y;
    std::vector<int> idx(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) idx[size_t(i)] = area >= 0.f ? i : n - 1 - i;  // counter-clockwise
    // A convex polygon (every corner turns left: circles, boxes, the iris's 200-gon) loses
    // its ears from the front, each cut off against the last corner: the same triangles, in
    // the same order, as the search below finds, without its n * n tests.
    bool convex = true;
    // The comparison is strict, so a single corner on a straight line sends the polygon to the
    // search below.
    for (int i = 0; i < n && convex; ++i)
        convex = cross(v[idx[size_t((i + n - 1) % n)]], v[idx[size_t(i)]], v[idx[size_t((i + 1) % n)]]) > 0.f;
    if (convex) {
        out.reserve(size_t(n - 2) * 3);
        const int last = idx[size_t(n - 1)];
        // Five corners give {4,0,1}, {4,1,2} and, from the line after the loop, {2,3,4}.
        for (int i = 0; i + 3 < n; ++i) out.insert(out.end(), {last, idx[size_t(i)], idx[size_t(i + 1)]});
        out.insert(out.end(), {idx[size_t(n - 3)], idx[size_t(n - 2)], last});
        return out;
    }
    int guard = 0;
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            int a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
            // A corner that turns right or lies on a straight line cannot be an ear.
            if (cross(v[a], v[b], v[c]) <= 0.f) continue;
            bool ear = true;
            // A remaining corner inside the candidate, or just touching its edge, rules the ear
            // out.
            for (int k : idx)
                if (k != a && k != b && k != c && insideTriangle(v[k], v[a], v[b], v[c])) {
                    ear = false;
                    break;
                }
            if (!ear) continue;
            out.insert(out.end(), {a, b, c});
            idx.erase(idx.begin() + long(i));
            clipped = true;
            break;
        }
        if (!clipped) break;
    }
    if (idx.size() == 3) {
        out.insert(out.end(), {idx[0], idx[1], idx[2]});
    } else if (idx.size() > 3) {
        // No ear was found, so the remaining corners are joined as a fan from the first one.
        for (size_t i = 1; i + 1 < idx.size(); ++i) out.insert(out.end(), {idx[0], idx[i], idx[i + 1]});
    }
    return out;
}

int segmentsFor(float radius) {
    // Radius 10 gives 6, raised to 12; radius 50 gives 30; radius 200 gives 120, cut to 64.
    return std::clamp(int(radius * 0.6f), 12, 64);
}

}  // namespace

DrawNode* DrawNode::create() {
    return createObject<DrawNode>();
}

void DrawNode::addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4F& color) {
    // Indices are 16 bits wide.
    if (vertices_.size() + 3 > 65535) {
        // The flag is shared by all DrawNodes, so the message is logged once per run, not once per
        // node.
        static bool told = false;
        if (!told) log("DrawNode: too many shapes in one node; the rest is left out");
        told = true;
        return;
    }
    Color4B col = toBytes(color);
    // Taken before the vertices are appended, so it is the index of the first new one.
    auto base = uint16_t(vertices_.size());
    for (const Vec2& p : {a, b, c}) vertices_.push_back(Vertex{p.x, p.y, 0.f, 0.f, col});
    indices_.insert(indices_.end(), {base, uint16_t(base + 1), uint16_t(base + 2)});
}

// a-b-c-d around the quad.
void DrawNode::addQuad(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, const Color4F& color) {
    // The quad is split along the diagonal from a to c, so the corners must be given in order
    // around it.
    addTriangle(a, b, c, color);
    addTriangle(a, c, d, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, int segments,
                               const Color4F& color) {
    segments = std::max(segments, 3);
    std::vector<Vec2> pts;
    for (int i = 0; i < segments; ++i) {
        float a = angle + float(i) * 6.28318530718f / float(segments);
        pts.emplace_back(center.x + radius * std::cos(a), center.y + radius * std::sin(a));
    }
    drawSolidPoly(pts.data(), int(pts.size()), color);
}

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    drawSolidCircle(position, radius, 0.f, segmentsFor(radius), color);
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    Vec2 d = (to - from).normalized();
    // The direction turned a quarter left and scaled to the radius, so from + n and from - n are
    // the two corners at that end.
    Vec2 n(-d.y * radius, d.x * radius);
    // With no direction there is no quad, and the two dots alone make the shape.
    if (d != Vec2::ZERO) addQuad(from + n, from - n, to - n, to + n, color);
    drawDot(from, radius, color);
    drawDot(to, radius, color);
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (!verts || count < 2) return;
    // A fully transparent fill stores no triangles, so containsPoint() does not find the interior
    // of such a polygon.
    if (count >= 3 && fillColor.a > 0.f) {
        std::vector<int> tris = triangulate(verts, count);
        for (size_t i = 0; i + 2 < tris.size(); i += 3)
            addTriangle(verts[tris[i]], verts[tris[i + 1]], verts[tris[i + 2]], fillColor);
    }
    if (borderWidth <= 0.f || borderColor.a <= 0.f) return;
    // Mitred outline straddling the edges: an outer and an inner ring.
    std::vector<Vec2> outer(static_cast<size_t>(count)), inner(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Vec2 prev = verts[(i + count - 1) % count], cur = verts[i], next = verts[(i + 1) % count];
        Vec2 e0 = (cur - prev).normalized(), e1 = (next - cur).normalized();
        Vec2 n0(-e0.y, e0.x), n1(-e1.y, e1.x);
        Vec2 m = (n0 + n1).normalized();
        // Where the outline doubles back on itself the two normals cancel, and the next edge's
        // normal stands in.
        if (m == Vec2::ZERO) m = n1;
        // Dividing by the cosine between the mitre and the edge normal keeps the border equally
        // wide along the edges: a right angle has 0.707, so the corner moves out by 1.414 widths.
        // The floor of 0.25 limits spikes at sharp corners to 4 widths.
        float len = borderWidth / std::max(0.25f, std::fabs(m.dot(n1)));
        outer[size_t(i)] = cur + m * len;
        inner[size_t(i)] = cur - m * len;
    }
    for (int i = 0; i < count; ++i) {
        int j = (i + 1) % count;
        addQuad(outer[size_t(i)], inner[size_t(i)], inner[size_t(j)], outer[size_t(j)], borderColor);
    }
}

void DrawNode::drawSolidPoly(const Vec2* verts, int count, const Color4F& color) {
    drawPolygon(verts, count, color, 0.f, Color4F{0.f, 0.f, 0.f, 0.f});
}

void DrawNode::drawPoly(const Vec2* verts, int count, bool closed, const Color4F& color) {
    for (int i = 0; i + 1 < count; ++i) drawLine(verts[i], verts[i + 1], color);
    if (closed && count > 2) drawLine(verts[count - 1], verts[0], color);
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    Vec2 d = (to - from).normalized();
    // Half a unit to each side in node space, so the line is one unit wide before the transform
    // and grows with the node's scale.
    Vec2 n(-d.y * 0.5f, d.x * 0.5f);
    if (d != Vec2::ZERO) addQuad(from + n, from - n, to - n, to + n, color);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    Vec2 pts[4] = {origin, {destination.x, origin.y}, destination, {origin.x, destination.y}};
    drawPoly(pts, 4, true, color);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    addQuad(origin, {destination.x, origin.y}, destination, {origin.x, destination.y}, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    addTriangle(p1, p2, p3, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, int segments, bool drawLineToCenter,
                          const Color4F& color) {
    segments = std::max(segments, 3);
    std::vector<Vec2> pts;
    for (int i = 0; i < segments; ++i) {
        float a = angle + float(i) * 6.28318530718f / float(segments);
        pts.emplace_back(center.x + radius * std::cos(a), center.y + radius * std::sin(a));
    }
    drawPoly(pts.data(), int(pts.size()), true, color);
    // The first point lies at `angle`, so this radius shows the circle's rotation.
    if (drawLineToCenter) drawLine(center, pts[0], color);
}

void DrawNode::clear() {
    vertices_.clear();
    indices_.clear();
}

// Tests every stored triangle, so borders and thin lines count as well as fills.
bool DrawNode::containsPoint(const Vec2& point) const {
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const Vertex &a = vertices_[indices_[i]], &b = vertices_[indices_[i + 1]],
                     &c = vertices_[indices_[i + 2]];
        if (insideTriangle(point, {a.x, a.y}, {b.x, b.y}, {c.x, c.y})) return true;
    }
    return false;
}

void DrawNode::draw(Renderer& renderer, const AffineTransform& transform) {
    if (indices_.empty()) return;
    // Split so every command's indices fit in 16 bits.
    constexpr size_t kMaxVertices = 60000;
    TrianglesCommand cmd;
    cmd.blend = blend_;
    float opacity = displayedOpacity_ / 255.f;
    auto emit = [&] {
        // The same command is reused for the next batch: its blend function stays, while vertices
        // and indices start empty.
        if (!cmd.indices.empty()) renderer.drawTriangles(cmd);
        cmd.vertices.clear();
        cmd.indices.clear();
    };
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        // Checked before a whole triangle, so none is split between commands. A full node of 65535
        // vertices goes out as 60000 and 5535.
        if (cmd.vertices.size() + 3 > kMaxVertices) emit();
        for (size_t k = 0; k < 3; ++k) {
            Vertex v = vertices_[indices_[i + k]];
            Vec2 p = transform.apply({v.x, v.y});
            v.x = p.x;
            v.y = p.y;
            // Multiplies as fractions of 255 and rounds down: 200 tinted by 128 gives 100.
            v.color.r = uint8_t(v.color.r * displayedColor_.r / 255);
            v.color.g = uint8_t(v.color.g * displayedColor_.g / 255);
            v.color.b = uint8_t(v.color.b * displayedColor_.b / 255);
            v.color.a = uint8_t(float(v.color.a) * opacity);
            // Indices are renumbered for each command; pushed before its vertex, the index equals
            // the position the vertex is about to take.
            cmd.indices.push_back(uint16_t(cmd.vertices.size()));
            cmd.vertices.push_back(v);
        }
    }
    emit();
}

}  // namespace eng

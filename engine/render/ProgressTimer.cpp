/*
 * Turns a percentage into the triangles of the visible part of a sprite. Setters only store a
 * value and set dirty_; the geometry is rebuilt when the vertices or indices are next asked for,
 * so several changes between two draws cost one rebuild. The cached vertices are in node space,
 * and drawing applies transform and colour to copies. The two actions interpolate between two
 * percentages and feed the result through setPercentage(), which clamps it.
 */
#include "engine/render/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {
constexpr float kTwoPi = 6.28318530718f;
}

ProgressTimer::ProgressTimer() = default;

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    return createObjectWith<ProgressTimer>(
        [&](ProgressTimer& object) { return object.initWithSprite(sprite); });
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!sprite || !Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size::ZERO);
    dirty_ = true;
}

void ProgressTimer::setType(Type type) {
    type_ = type;
    dirty_ = true;
}

void ProgressTimer::setPercentage(float percentage) {
    percentage_ = std::clamp(percentage, 0.f, 100.f);
    dirty_ = true;
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    // Kept inside the unit square because rebuild() measures distances from the midpoint to the
    // square's edges, which would turn negative for a point outside.
    midpoint_ = {std::clamp(midpoint.x, 0.f, 1.f), std::clamp(midpoint.y, 0.f, 1.f)};
    dirty_ = true;
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
    barChangeRate_ = {std::clamp(rate.x, 0.f, 1.f), std::clamp(rate.y, 0.f, 1.f)};
    dirty_ = true;
}

void ProgressTimer::setReverseDirection(bool reverse) {
    reverse_ = reverse;
    dirty_ = true;
}

const std::vector<Vertex>& ProgressTimer::getVertices() const {
    if (dirty_) rebuild();
    return vertices_;
}

const std::vector<uint16_t>& ProgressTimer::getIndices() const {
    if (dirty_) rebuild();
    return indices_;
}

void ProgressTimer::rebuild() const {
    // Cleared before the early return, so an empty result is cached like any other.
    dirty_ = false;
    vertices_.clear();
    indices_.clear();
    if (!sprite_ || !sprite_->getTexture() || percentage_ <= 0.f) return;

    Texture2D* tex = sprite_->getTexture();
    const Rect& r = sprite_->getTextureRect();
    float tw = float(tex->getPixelsWide()), th = float(tex->getPixelsHigh());
    float u0 = r.origin.x / tw, u1 = (r.origin.x + r.size.width) / tw;
    float vTop = r.origin.y / th, vBottom = (r.origin.y + r.size.height) / th;
    if (sprite_->isFlippedX()) std::swap(u0, u1);
    if (sprite_->isFlippedY()) std::swap(vTop, vBottom);
    Size size = contentSize_;
    // Maps a point of the unit square (y up) to a vertex. Texture v runs down the picture, so n.y
    // = 0 takes vBottom and n.y = 1 takes vTop.
    auto vertexAt = [&](const Vec2& n) {
        return Vertex{n.x * size.width, n.y * size.height, u0 + n.x * (u1 - u0),
                      vBottom + n.y * (vTop - vBottom), Color4B{}};
    };
    float alpha = percentage_ / 100.f;

    if (type_ == Type::BAR) {
        Vec2 m = reverse_ ? Vec2(1.f - midpoint_.x, 1.f - midpoint_.y) : midpoint_;
        // s is the shown fraction per axis: a rate of 0 keeps the axis full, a rate of 1 follows
        // the percentage. At 25% with rate (1, 0), s is (0.25, 1).
        Vec2 s(1.f - barChangeRate_.x * (1.f - alpha), 1.f - barChangeRate_.y * (1.f - alpha));
        // Splits the hidden part in the midpoint's proportion, so the bar stays within the sprite:
        // with s.x = 0.25, a midpoint x of 0 gives 0 to 0.25, 0.5 gives 0.375 to 0.625, and 1
        // gives 0.75 to 1.
        Vec2 lo(m.x * (1.f - s.x), m.y * (1.f - s.y));
        Vec2 hi(lo.x + s.x, lo.y + s.y);
        vertices_ = {vertexAt(lo), vertexAt({hi.x, lo.y}), vertexAt({lo.x, hi.y}), vertexAt(hi)};
        indices_ = {0, 1, 2, 2, 1, 3};
        return;
    }

    // Radial: a fan around the midpoint from twelve o'clock through the swept corners.
    const Vec2 m = midpoint_;
    const float sx = reverse_ ? -1.f : 1.f;
    // Where the ray at angle theta from twelve o'clock leaves the unit square: the nearest of the
    // edges it heads for. The thresholds avoid dividing by a component near zero; a unit vector
    // always has one larger than that, so t is always set.
    auto hit = [&](float theta) {
        Vec2 d(sx * std::sin(theta), std::cos(theta));
        float t = std::numeric_limits<float>::max();
        if (d.x > 1e-6f) t = std::min(t, (1.f - m.x) / d.x);
        if (d.x < -1e-6f) t = std::min(t, -m.x / d.x);
        if (d.y > 1e-6f) t = std::min(t, (1.f - m.y) / d.y);
        if (d.y < -1e-6f) t = std::min(t, -m.y / d.y);
        return Vec2(m.x + d.x * t, m.y + d.y * t);
    };
    float end = alpha * kTwoPi;
    std::vector<std::pair<float, Vec2>> corners;
    for (Vec2 c : {Vec2(0.f, 0.f), Vec2(1.f, 0.f), Vec2(0.f, 1.f), Vec2(1.f, 1.f)}) {
        Vec2 d = c - m;
        // A corner lying on the midpoint has no direction, hence no angle to sort by.
        if (d.lengthSquared() < 1e-12f) continue;
        float a = std::atan2(sx * d.x, d.y);
        // atan2 gives negative angles for the second half of the turn; they are shifted so that
        // all run from 0 to a full turn.
        if (a < 0.f) a += kTwoPi;
        // Strict bounds, because the rays at 0 and at end already supply those points. From the
        // centre at 50%, end is half a turn and only (1, 1) and (1, 0) are kept, giving five
        // vertices and three triangles.
        if (a > 0.f && a < end) corners.emplace_back(a, c);
    }
    std::sort(corners.begin(), corners.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    vertices_.push_back(vertexAt(m));
    vertices_.push_back(vertexAt(hit(0.f)));
    for (const auto& c : corners) vertices_.push_back(vertexAt(c.second));
    vertices_.push_back(vertexAt(hit(end)));
    for (uint16_t i = 1; i + 1 < uint16_t(vertices_.size()); ++i) {
        indices_.push_back(0);
        indices_.push_back(i);
        indices_.push_back(uint16_t(i + 1));
    }
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& transform) {
    const auto& verts = getVertices();
    // Also covers a missing sprite or texture, for which rebuild() leaves no vertices; the sprite
    // is dereferenced only after this.
    if (verts.empty()) return;
    TrianglesCommand cmd;
    cmd.texture = sprite_->getTexture();
    cmd.blend = sprite_->getBlendFunc();
    const Color3B& c = sprite_->getColor();
    // Multiplies the sprite's own tint and opacity by the node's, with 255 as one: 128 and 128
    // give 64. Read at each draw, so a colour change needs no rebuild.
    Color4B color{uint8_t(c.r * displayedColor_.r / 255), uint8_t(c.g * displayedColor_.g / 255),
                  uint8_t(c.b * displayedColor_.b / 255),
                  uint8_t(sprite_->getOpacity() * displayedOpacity_ / 255)};
    cmd.vertices.reserve(verts.size());
    for (Vertex v : verts) {
        Vec2 p = transform.apply({v.x, v.y});
        v.x = p.x;
        v.y = p.y;
        v.color = color;
        cmd.vertices.push_back(v);
    }
    // Up to date because getVertices() above has already rebuilt both lists.
    cmd.indices = indices_;
    renderer.drawTriangles(cmd);
}

// --- actions ---

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    return createObjectWith<ProgressFromTo>([&](ProgressFromTo& a) {
        a.from_ = fromPercentage;
        a.to_ = toPercentage;
        return a.initWithDuration(duration);
    });
}

ProgressFromTo* ProgressFromTo::clone() const {
    return create(duration_, from_, to_);
}

void ProgressFromTo::update(float t) {
    // A target that is not a ProgressTimer is left alone. From 20 to 80, t = 0.5 sets 50.
    if (auto* p = dynamic_cast<ProgressTimer*>(target_)) p->setPercentage(from_ + (to_ - from_) * t);
}

ProgressTo* ProgressTo::create(float duration, float percentage) {
    return createObjectWith<ProgressTo>([&](ProgressTo& a) {
        a.to_ = percentage;
        return a.initWithDuration(duration);
    });
}

// Leaves out from_, since startWithTarget() reads it afresh from the target.
ProgressTo* ProgressTo::clone() const {
    return create(duration_, to_);
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (auto* p = dynamic_cast<ProgressTimer*>(target)) from_ = p->getPercentage();
}

void ProgressTo::update(float t) {
    if (auto* p = dynamic_cast<ProgressTimer*>(target_)) p->setPercentage(from_ + (to_ - from_) * t);
}

}  // namespace eng

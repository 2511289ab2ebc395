// Shows part of a sprite by percentage. RADIAL: a pie slice from the midpoint, growing
// clockwise from twelve o'clock (anticlockwise when reversed). BAR: a rectangle growing from the
// midpoint along the axes whose change rate is 1 (midpoint (0, y) with rate (1, 0) fills from
// the left; reversed grows from the opposite side). Content size: the sprite's.
#pragma once

#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Action.h"
#include "engine/core/Node.h"
#include "engine/render/Renderer.h"

namespace eng {

class Sprite;

class ProgressTimer : public Node {
public:
    enum class Type { RADIAL, BAR };

    // Null for a null sprite.
    static ProgressTimer* create(Sprite* sprite);
    bool initWithSprite(Sprite* sprite);

    void setType(Type type);
    Type getType() const { return type_; }
    // Clamped to [0, 100].
    void setPercentage(float percentage);
    float getPercentage() const { return percentage_; }
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return midpoint_; }
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return barChangeRate_; }
    void setReverseDirection(bool reverse);
    bool isReverseDirection() const { return reverse_; }
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }

    // The shown area as triangles in node space (positions and texture coordinates).
    const std::vector<Vertex>& getVertices() const;
    const std::vector<uint16_t>& getIndices() const;

    void draw(Renderer& renderer, const AffineTransform& transform) override;

    ProgressTimer();

private:
    void rebuild() const;
    RefPtr<Sprite> sprite_;
    Type type_ = Type::RADIAL;
    float percentage_ = 0.f;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1.f, 1.f};
    bool reverse_ = false;
    mutable bool dirty_ = true;
    mutable std::vector<Vertex> vertices_;
    mutable std::vector<uint16_t> indices_;
};

// Animates a ProgressTimer's percentage.
class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    ProgressFromTo* clone() const override;
    void update(float t) override;

protected:
    float from_ = 0.f, to_ = 100.f;
};

class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percentage);
    ProgressTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float from_ = 0.f, to_ = 100.f;
};

}  // namespace eng

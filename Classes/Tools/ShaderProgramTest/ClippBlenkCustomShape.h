// The iris of screen changes: a black screen with a round hole whose radius (the hole's scale,
// in pixels) is animated, so the picture behind opens from or closes into a point.
#pragma once

#include <functional>

#include "engine/core/Node.h"

namespace eng {
class ClippingNode;
class DrawNode;
class LayerColor;
}  // namespace eng

class ClippBlenkCustomShape : public eng::Node {
public:
    static ClippBlenkCustomShape* create();
    bool init() override;

    // Moves the hole to centre at startScale, scales it to endScale over duration seconds,
    // then sets clip over and calls done (when given).
    void runBlenkAction(const eng::Vec2& centre, float startScale, float endScale, float duration,
                        std::function<void()> done = nullptr);
    bool getClippOver() const { return clippOver_; }
    void setClippOver(bool over) { clippOver_ = over; }

    eng::ClippingNode* getClippingNode() const { return clipping_; }
    eng::DrawNode* getHole() const { return hole_; }
    eng::LayerColor* getBlackLayer() const { return black_; }

    ClippBlenkCustomShape() = default;

private:
    eng::ClippingNode* clipping_ = nullptr;
    eng::LayerColor* black_ = nullptr;
    eng::DrawNode* hole_ = nullptr;
    bool clippOver_ = false;
};

// A shine sweep: a light image slides once across a window image's shape, fades and removes
// the whole node.
#pragma once

#include <string>

#include "engine/core/Node.h"

namespace eng {
class ClippingNode;
class Sprite;
}  // namespace eng

class ClippLight : public eng::Node {
public:
    // angle: the light sprite turns to (angle − 90) degrees; the sweep direction rotates
    // (0, h/2) by angle taken in radians. Null when an image is missing.
    static ClippLight* create(const std::string& windowImage, const std::string& lightImage, float duration,
                              float angle, bool forward);
    bool init(const std::string& windowImage, const std::string& lightImage, float duration, float angle,
              bool forward);
    using eng::Node::init;

    eng::ClippingNode* getClippingNode() const { return clipping_; }
    eng::Sprite* getWindowSprite() const { return window_; }
    eng::Sprite* getLightSprite() const { return light_; }
    const eng::Vec2& getSweepStart() const { return start_; }
    const eng::Vec2& getSweepEnd() const { return end_; }

    ClippLight() = default;

private:
    eng::ClippingNode* clipping_ = nullptr;
    eng::Sprite* window_ = nullptr;
    eng::Sprite* light_ = nullptr;
    eng::Vec2 start_, end_;
};

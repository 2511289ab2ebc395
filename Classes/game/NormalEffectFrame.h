// A one-shot frame animation at a point: plays numbered images once (or `loops` times), runs an
// optional completion function, then removes itself. The caller adds it where it wants it.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Node.h"

namespace eng {
class Sprite;
}

class NormalEffectFrame : public eng::Node {
public:
    // firstFrame names the first image, e.g. "effects/otherEffect/destroySmoke0.png": the digit
    // before the first "." counts up to frameCount - 1. Each frame shows 1/15 s.
    static NormalEffectFrame* create(const std::string& firstFrame, int frameCount, int loops,
                                     const eng::Vec2& position, std::function<void()> onFinished);
    bool init(const std::string& firstFrame, int frameCount, int loops, const eng::Vec2& position,
              std::function<void()> onFinished);

    eng::Sprite* getEffectSprite() const { return sprite_; }
    int getFrameCount() const { return frameCount_; }

    static constexpr float kFrameDelay = 1.f / 15.f;

private:
    void finish();

    eng::Sprite* sprite_ = nullptr;
    int frameCount_ = 0;
    std::function<void()> onFinished_;
};

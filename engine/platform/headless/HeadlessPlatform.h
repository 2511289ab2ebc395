// Runs frames without a window: fixed dt, no drawing unless a renderer is installed,
// no sleeping between frames.
#pragma once

#include <functional>

#include "engine/platform/Application.h"

namespace eng {

class HeadlessPlatform final : public Platform {
public:
    // frameLimit 0 runs until the director ends.
    explicit HeadlessPlatform(unsigned frameLimit, float dt = 1.f / 60.f)
        : frameLimit_(frameLimit), dt_(dt) {}
    int run(Application& app) override;
    // Called after every frame with the frame number (from 1); the replay driver uses it.
    void setAfterFrame(std::function<void(unsigned)> fn) { afterFrame_ = std::move(fn); }
    // Called before every frame with the frame number (from 1), before input is dispatched.
    void setBeforeFrame(std::function<void(unsigned)> fn) { beforeFrame_ = std::move(fn); }

private:
    unsigned frameLimit_;
    float dt_;
    std::function<void(unsigned)> beforeFrame_;
    std::function<void(unsigned)> afterFrame_;
};

}  // namespace eng

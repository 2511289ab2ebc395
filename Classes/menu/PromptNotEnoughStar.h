// The notice shown when a chapter unlock finds too few stars: it grows, rises and fades over
// 3.2 s, runs its callback and removes itself. It takes no touches.
#pragma once

#include <functional>

#include "engine/core/Node.h"

class PromptNotEnoughStar : public eng::Node {
public:
    static constexpr float kLifetime = 3.2f;

    static PromptNotEnoughStar* create(std::function<void()> done) {
        return eng::createObject<PromptNotEnoughStar>(std::move(done));
    }
    bool init(std::function<void()> done);

private:
    std::function<void()> done_;
};

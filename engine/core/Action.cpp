/*
 * Keeps the progress of actions: starting binds a target and resets the clock or done flag, each
 * step advances it and calls update, and isDone tells when to stop. Each start and stop changes
 * runId_, which shows a caller that a callback intervened.
 */
#include "engine/core/Action.h"

#include <algorithm>

#include "engine/core/Node.h"

namespace eng {

namespace {
// See Action.h: a duration reached within this much counts as reached.
constexpr double kTimeEpsilon = 1e-4;
}  // namespace

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
    ++runId_;
}

void Action::stop() {
    target_ = nullptr;
    ++runId_;
}

bool Action::isDone() const {
    return true;
}

void Action::update(float) {}

bool ActionInterval::initWithDuration(float duration) {
    duration_ = std::max(0.f, duration);
    elapsed_ = 0.0;
    firstTick_ = true;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0;
    firstTick_ = true;
}

void ActionInterval::step(float dt) {
    firstTick_ = false;
    elapsed_ += dt;
    float t = 1.f;
    // Checking isDone first avoids dividing by a zero duration and makes the last update exactly
    // 1: at 0.49995 of 0.5 s the tolerance already ends it.
    if (!isDone()) t = static_cast<float>(std::clamp(elapsed_ / duration_, 0.0, 1.0));
    update(t);
}

bool ActionInterval::isDone() const {
    return elapsed_ + kTimeEpsilon >= duration_;
}

float ActionInterval::getOverrun() const {
    return static_cast<float>(std::max(0.0, elapsed_ - duration_));
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    done_ = true;
    update(1.f);
}

}  // namespace eng

// Action base classes. Timing rule: an interval action stepped with dt accumulates elapsed
// time and ends on the frame where elapsed reaches its duration (a 0.5 s action at dt 1/60
// ends on frame 30, with a small tolerance for float rounding); time left over beyond the
// duration is handed on by sequences to the next action.
#pragma once

#include "engine/base/Ref.h"

namespace eng {

class Node;

class Action : public Ref {
public:
    virtual Action* clone() const = 0;
    virtual void startWithTarget(Node* target);
    virtual void stop();
    virtual bool isDone() const;
    // Called once per frame by the action manager.
    virtual void step(float dt) = 0;
    // t in [0, 1] for interval actions.
    virtual void update(float t);

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    // True when the action was stopped or restarted since `run` was read from runId_; lets
    // composite actions notice that a child's callback stopped them.
    bool interrupted(unsigned run) const { return runId_ != run || target_ == nullptr; }

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = -1;
    unsigned runId_ = 0;  // bumped by every start and stop
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    FiniteTimeAction* clone() const override = 0;

protected:
    float duration_ = 0.f;
};

class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float duration);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    float getElapsed() const { return elapsed_; }
    // Time beyond the duration consumed by the last step (for sequences).
    virtual float getOverrun() const;
    ActionInterval* clone() const override = 0;

protected:
    double elapsed_ = 0.0;
    bool firstTick_ = true;
};

class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }
    ActionInstant* clone() const override = 0;

protected:
    bool done_ = false;
};

}  // namespace eng

// The concrete actions. Each has a static create(...) returning an autoreleased action.
#pragma once

#include <functional>
#include <vector>

#include "engine/base/Types.h"
#include "engine/core/Action.h"

namespace eng {

// Moves the target by an offset and lets other movements of the node add to it. Two of these can
// run on one node at the same time and their offsets sum up.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    MoveBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // delta_ is the whole offset, and previous_ is the position this action set last; a difference
    // from it reveals an outside move.
    Vec2 delta_, start_, previous_;
    Vec2 origin_;  // start_ as it was when the action started (start_ follows other movers)
};

// Moves to a fixed position by way of the MoveBy machinery; delta_ is worked out at each start.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // Kept apart from delta_, so that clone() and a restart do not depend on an earlier run.
    Vec2 end_;
};

// Scales both axes to given values, starting from the scale found at the start.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // endX_ and endY_ hold what create() was given and do not change during a run; the start and
    // delta values are set again at each start.
    float startX_ = 1.f, startY_ = 1.f, endX_ = 1.f, endY_ = 1.f, deltaX_ = 0.f, deltaY_ = 0.f;
    float toX_ = 1.f, toY_ = 1.f;  // the scale reached at the end of this run
};

// Multiplies the scale the target has when the action starts.
class ScaleBy : public ScaleTo {
public:
    // The arguments are factors, stored in endX_ and endY_: 2 doubles the current scale and 1
    // leaves it as it is.
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    ScaleBy* clone() const override;
    void startWithTarget(Node* target) override;
};

class RotateTo : public ActionInterval {
public:
    // Turns the shorter way round to the given angle (degrees, clockwise).
    static RotateTo* create(float duration, float degrees);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // dest_ stays as given, for clone(). diff_ is the signed turn, chosen at each start.
    float dest_ = 0.f, start_ = 0.f, diff_ = 0.f;
};

// Turns by a relative angle without shortening it, so 720 makes two full turns and a negative
// value turns the other way.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaDegrees);
    RotateBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float delta_ = 0.f, start_ = 0.f;
};

// Changes the opacity in a straight line from the value found at the start.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // to_ is configuration; from_ is read from the target at each start.
    uint8_t to_ = 255, from_ = 255;
};

// A FadeTo with the end value 255. It starts from the current opacity, so a node that is already
// opaque shows no change.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
};

// A FadeTo with the end value 0. It leaves the node's visible flag alone.
class FadeOut : public FadeTo {
public:
    // Returns its own type from clone() as well, so a copied FadeOut stays a FadeOut.
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
};

// Toggles visibility `times` times over the duration; restores the original visibility.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int times);
    Blink* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    int times_ = 1;
    // Read at each start and put back both at the end of the run and by stop().
    bool originalVisible_ = true;
};

// Does nothing for its duration. It holds back the next child of a Sequence, or lengthens a Spawn.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    void update(float) override {}
};

// Runs its children one after another. Only one child is active at a time.
class Sequence : public ActionInterval {
public:
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... A>
    static Sequence* create(A*... actions) {
        // Collects the arguments in a vector, which picks the overload above. Null pointers are
        // dropped there.
        return create(std::vector<FiniteTimeAction*>{actions...});
    }
    ~Sequence() override;
    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;
    bool isDone() const override;

protected:
    // Each entry holds a reference, given back in the destructor.
    std::vector<FiniteTimeAction*> actions_;
    // Index of the active child; equal to the size once all have finished.
    size_t current_ = 0;
    // Whether the child at current_ has had its startWithTarget() without a matching stop().
    bool started_ = false;
    double currentStart_ = 0.0;  // time at which actions_[current_] begins
};

// Runs its children at the same time, all from time 0.
class Spawn : public ActionInterval {
public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... A>
    static Spawn* create(A*... actions) {
        return create(std::vector<FiniteTimeAction*>{actions...});
    }
    ~Spawn() override;
    Spawn* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    std::vector<FiniteTimeAction*> actions_;
    // One flag per child, set when its duration is reached. A flagged child gets no further
    // updates or stop().
    std::vector<bool> finished_;
};

// Runs one action a fixed number of times in a row, as a single interval that can itself be put in
// a Sequence or eased.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;
    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;
    bool isDone() const override;

protected:
    FiniteTimeAction* inner_ = nullptr;
    unsigned times_ = 1;
    // Rounds completed in this run. A value below times_ means that the inner action is active.
    unsigned done_ = 0;
};

// Restarts its action whenever it finishes. It has no duration and is not a FiniteTimeAction, so
// it cannot be a child of a Sequence, Spawn or Repeat; run it on the node directly.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;
    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    // Ends only when it is stopped from outside.
    bool isDone() const override { return false; }
    void stop() override;

protected:
    ActionInterval* inner_ = nullptr;
};

// Calls a function once it is reached, usually as a step of a Sequence. An empty function is
// accepted and does nothing.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> func);
    CallFunc* clone() const override;
    void update(float t) override;

protected:
    // Whatever the function captured lives as long as the action or a clone of it.
    std::function<void()> func_;
};

// Removes the target from its parent (with cleanup) when it runs.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create();
    RemoveSelf* clone() const override;
    void update(float t) override;
};

class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override;
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override;
    void update(float t) override;
};

// Sets an absolute position at once, without a path between.
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    Place* clone() const override;
    void update(float t) override;

protected:
    Vec2 position_;
};

// Easing wrappers: they run the inner action with eased time.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    // Gives no extra reference; the pointer is good only while the wrapper lives.
    ActionInterval* getInnerAction() const { return inner_; }

protected:
    // Returns false for null and then leaves inner_ unset, which start, stop and update do not
    // allow for.
    bool initWithAction(ActionInterval* action);
    // Maps linear progress to eased progress. It should return 0 at 0 and 1 at 1, or the inner
    // action will not end on its end value.
    virtual float ease(float t) const = 0;
    // Retained by initWithAction() and released in the destructor.
    ActionInterval* inner_ = nullptr;
};

// Declares one easing class. They differ in their curve alone, so the rest stays in ActionEase.
#define ENG_DECLARE_EASE(Name)                       \
    class Name : public ActionEase {                 \
    public:                                          \
        static Name* create(ActionInterval* action); \
        Name* clone() const override;                \
                                                     \
    protected:                                       \
        float ease(float t) const override;          \
    };

ENG_DECLARE_EASE(EaseBackIn)
ENG_DECLARE_EASE(EaseBackOut)
ENG_DECLARE_EASE(EaseBackInOut)
ENG_DECLARE_EASE(EaseBounceIn)
ENG_DECLARE_EASE(EaseBounceOut)
ENG_DECLARE_EASE(EaseBounceInOut)
ENG_DECLARE_EASE(EaseSineInOut)
#undef ENG_DECLARE_EASE

// The easing curves themselves, for tests and custom actions.
namespace easing {
// The back curves leave the range 0 to 1 on purpose; the bounce and sine curves stay inside it.
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
float sineInOut(float t);
}  // namespace easing

}  // namespace eng

/*
 * Turns progress along a duration into changes of a node. An interval action reads the target's
 * state in startWithTarget(), and update(t) computes the new value from that state and t, which
 * runs from 0 to 1 unless an easing curve pushes it outside. Composites retain their children,
 * start them, feed them a t of their own and stop them. A child may run game code that stops or
 * restarts its parent, so Sequence, Spawn and the repeats save runId_ before calling a child and
 * return when interrupted() reports a change. clone() builds a fresh action from the
 * configuration, never from a run in progress.
 */
#include "engine/core/Actions.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/Log.h"
#include "engine/core/Node.h"

namespace eng {

namespace {

// Slack in seconds for comparing times. Times come from a float t multiplied by a duration, so a
// child's end can be missed by a rounding error; within 0.0001 s it counts as reached.
constexpr double kTimeEpsilon = 1e-4;

// Actions are set up field by field after construction; nothing there can fail.
template <class T>
T* make() {
    // The result can still be null, which is why the create() functions test it before they set
    // fields.
    return createObjectWith<T>([](T&) { return true; });
}

// Children arrive autoreleased, so a composite needs its own reference to keep them past the next
// pool drain. releaseAll() is the counterpart.
void retainAll(const std::vector<FiniteTimeAction*>& actions) {
    for (auto* a : actions) a->retain();
}

void releaseAll(std::vector<FiniteTimeAction*>& actions) {
    for (auto* a : actions) a->release();
    actions.clear();
}

// Keeps the order of the remaining actions. Dropping nulls here lets the composites call their
// children without testing each pointer.
std::vector<FiniteTimeAction*> withoutNulls(const std::vector<FiniteTimeAction*>& actions, const char* what) {
    std::vector<FiniteTimeAction*> out;
    for (auto* a : actions) {
        if (a)
            out.push_back(a);
        else
            log("%s: ignoring a null action", what);
    }
    return out;
}

// Copies each child, because an action stores its target and start values and so cannot serve two
// parents at once. The clones are autoreleased; the create() that receives them retains them.
std::vector<FiniteTimeAction*> cloneAll(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> out;
    for (auto* a : actions) out.push_back(a->clone());
    return out;
}

}  // namespace

// ---------------------------------------------------------------- move

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = make<MoveBy>();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->delta_ = delta;
    return a;
}

MoveBy* MoveBy::clone() const {
    return create(duration_, delta_);
}

// All three start equal, so the first update() sees no outside movement.
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = origin_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (!target_) return;
    // Movements stack: whatever moved the node since the last step (another action, the
    // game) shifts our path instead of being overwritten.
    start_ += target_->getPosition() - previous_;
    // Example: start x 0, delta 100. At t 0.5 the node is set to 50; something else then pushes it
    // to 60. The next update adds 10 to start_, so t 0.6 gives 10 + 60 = 70 and the run ends at
    // 110.
    Vec2 p = start_ + delta_ * t;
    target_->setPosition(p);
    previous_ = p;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = make<MoveTo>();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->end_ = position;
    return a;
}

MoveTo* MoveTo::clone() const {
    return create(duration_, end_);
}

// The base call must come first: it records start_, from which the delta to the fixed end is
// derived. A restart from another position therefore gets a new delta.
void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    delta_ = end_ - start_;
}

void MoveTo::update(float t) {
    MoveBy::update(t);
    // start + (end - start) is not always end in floats; land exactly when nothing else moved.
    if (target_ && t >= 1.f && start_ == origin_) {
        // When another mover has shifted start_, this is skipped, so the shift is kept and the
        // node ends beside end_ by that amount. previous_ follows, or a further update would take
        // the rounding correction for outside movement.
        target_->setPosition(end_);
        previous_ = end_;
    }
}

// ---------------------------------------------------------------- scale

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = make<ScaleTo>();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return a;
}

ScaleTo* ScaleTo::clone() const {
    return create(duration_, endX_, endY_);
}

// Copies the end scale into toX_ and toY_ instead of using it directly, so that ScaleBy can put a
// computed end there and share update().
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    toX_ = endX_;
    toY_ = endY_;
    deltaX_ = toX_ - startX_;
    deltaY_ = toY_ - startY_;
}

void ScaleTo::update(float t) {
    if (!target_) return;
    // The end scale is set as stored, since start plus delta may miss it by a rounding error.
    if (t >= 1.f)
        target_->setScale(toX_, toY_);
    else
        target_->setScale(startX_ + deltaX_ * t, startY_ + deltaY_ * t);
}

ScaleBy* ScaleBy::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    auto* a = make<ScaleBy>();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return a;
}

ScaleBy* ScaleBy::clone() const {
    return create(duration_, endX_, endY_);
}

// Treats endX_ and endY_ as factors and replaces the end and delta set by the base. With a start
// scale of 2 and a factor of 1.5, toX_ is 3 and deltaX_ is 1, so t 0.5 gives 2.5. The factors stay
// untouched, so a restart multiplies the scale found at that time.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    toX_ = startX_ * endX_;
    toY_ = startY_ * endY_;
    deltaX_ = toX_ - startX_;
    deltaY_ = toY_ - startY_;
}

// ---------------------------------------------------------------- rotate

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = make<RotateTo>();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->dest_ = degrees;
    return a;
}

RotateTo* RotateTo::clone() const {
    return create(duration_, dest_);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both angles are reduced to less than one turn before they are compared, so whole turns in
    // either do not count.
    start_ = std::fmod(target->getRotation(), 360.f);
    float dest = std::fmod(dest_, 360.f);
    diff_ = dest - start_;
    // From 350 to 10 the plain difference is -340; adding 360 gives +20, and the node turns
    // through 360 to 370 instead of nearly all the way back. A difference of exactly 180 or -180
    // is left as it is.
    if (diff_ > 180.f) diff_ -= 360.f;
    if (diff_ < -180.f) diff_ += 360.f;
}

void RotateTo::update(float t) {
    if (target_) target_->setRotation(start_ + diff_ * t);
}

RotateBy* RotateBy::create(float duration, float deltaDegrees) {
    auto* a = make<RotateBy>();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->delta_ = deltaDegrees;
    return a;
}

RotateBy* RotateBy::clone() const {
    return create(duration_, delta_);
}

// The rotation is taken unreduced, so repeated runs keep adding up past 360.
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

// ---------------------------------------------------------------- fade

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = make<FadeTo>();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->to_ = opacity;
    return a;
}

FadeTo* FadeTo::clone() const {
    return create(duration_, to_);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!target_) return;
    // The end value is set directly and needs no rounding.
    if (t >= 1.f) {
        target_->setOpacity(to_);
        return;
    }
    // Worked out in float because a fade down has a negative difference, which uint8_t cannot
    // hold. From 0 to 255, t 0.5 gives 127.5, rounded to 128.
    float v = from_ + (static_cast<float>(to_) - from_) * t;
    // An easing curve can pass a negative t. From 0 to 255 at t -0.09 the value is about -23,
    // which would wrap to a nearly opaque byte without the clamp.
    target_->setOpacity(static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
}

FadeIn* FadeIn::create(float duration) {
    auto* a = make<FadeIn>();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->to_ = 255;
    return a;
}

FadeIn* FadeIn::clone() const {
    return create(duration_);
}

FadeOut* FadeOut::create(float duration) {
    auto* a = make<FadeOut>();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->to_ = 0;
    return a;
}

FadeOut* FadeOut::clone() const {
    return create(duration_);
}

// ---------------------------------------------------------------- blink, delay

Blink* Blink::create(float duration, int times) {
    auto* a = make<Blink>();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    // At least one blink, because update() divides by times_.
    a->times_ = std::max(1, times);
    return a;
}

Blink* Blink::clone() const {
    return create(duration_, times_);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

void Blink::update(float t) {
    if (!target_) return;
    // Ends on the original visibility whatever slice the last step fell in.
    if (t >= 1.f) {
        target_->setVisible(originalVisible_);
        return;
    }
    // Each of the `times` slices shows the node in its first half and hides it in the second.
    float slice = 1.f / static_cast<float>(times_);
    // With two blinks a slice is 0.5: t 0.2 leaves 0.2, below 0.25, and keeps the original state;
    // t 0.3 inverts it; t 0.6 leaves 0.1 and is back to the original. A node hidden at the start
    // gets the opposite pattern.
    float m = std::fmod(t, slice);
    target_->setVisible(m < slice * 0.5f ? originalVisible_ : !originalVisible_);
}

// Puts the visibility back before the base stop(), while target_ can still be used. An action
// stopped in the second half of a slice would otherwise leave the node inverted.
void Blink::stop() {
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

DelayTime* DelayTime::create(float duration) {
    auto* a = make<DelayTime>();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    return a;
}

DelayTime* DelayTime::clone() const {
    return create(duration_);
}

// ---------------------------------------------------------------- sequence
// Composite actions are driven by time (update(t)), so the time a step overruns its child
// flows into the next child, and easing a composite works.

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* a = make<Sequence>();
    if (!a) return nullptr;
    a->actions_ = withoutNulls(actions, "Sequence");
    retainAll(a->actions_);
    // The total is the sum of the children's durations, so t maps linearly onto the time line that
    // update() walks. An empty list gives a total of 0.
    float total = 0.f;
    for (auto* child : a->actions_) total += child->getDuration();
    a->initWithDuration(total);
    return a;
}

Sequence::~Sequence() {
    releaseAll(actions_);
}

Sequence* Sequence::clone() const {
    return create(cloneAll(actions_));
}

void Sequence::startWithTarget(Node* target) {
    // A restart in the middle of a run stops the child that is still active before the position is
    // reset.
    if (started_ && current_ < actions_.size()) actions_[current_]->stop();
    ActionInterval::startWithTarget(target);
    current_ = 0;
    // The first child is not started here. update() starts each child only when its turn comes, so
    // it reads the node as its predecessors left it; a MoveTo after a MoveBy measures from where
    // that move ended.
    started_ = false;
    currentStart_ = 0.0;
}

void Sequence::step(float dt) {
    ActionInterval::step(dt);
}

bool Sequence::isDone() const {
    return ActionInterval::isDone();
}

// Converts t to seconds and walks forward from the current child, finishing as many children as
// the time covers. With children of 1 s and 2 s, t 0.5 is 1.5 s: the first gets update(1) and
// stop(), and the second starts and gets (1.5 - 1) / 2 = 0.25. The walk never goes back to a
// finished child.
void Sequence::update(float t) {
    if (!target_) return;
    unsigned run = runId_;
    Node* target = target_;
    double time = static_cast<double>(t) * duration_;
    // The last step uses the full duration itself, so the remaining children can finish.
    if (t >= 1.f) time = duration_;
    while (current_ < actions_.size()) {
        FiniteTimeAction* child = actions_[current_];
        double d = child->getDuration();
        if (!started_) {
            child->startWithTarget(target);
            started_ = true;
        }
        double end = currentStart_ + d;
        // A child of zero duration, such as a CallFunc, has its end at its own start, so it runs
        // in the same call in which its predecessor finishes.
        if (time + kTimeEpsilon >= end) {
            child->update(1.f);
            if (interrupted(run)) return;  // the child's callback stopped or restarted us
            child->stop();
            started_ = false;
            ++current_;
            // The next child begins at the planned end, not at the current time; this is how an
            // overrun passes on.
            currentStart_ = end;
            continue;
        }
        // The lower bound matters when an easing curve moves time backwards to before the current
        // child began: the child then stays at its start.
        child->update(static_cast<float>(std::max(0.0, time - currentStart_) / d));
        return;
    }
}

void Sequence::stop() {
    // Only a started child is stopped; later ones have not been touched yet. Clearing started_
    // keeps a second stop() from reaching the child again.
    if (started_ && current_ < actions_.size()) actions_[current_]->stop();
    started_ = false;
    ActionInterval::stop();
}

// ---------------------------------------------------------------- spawn

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* a = make<Spawn>();
    if (!a) return nullptr;
    a->actions_ = withoutNulls(actions, "Spawn");
    retainAll(a->actions_);
    // The spawn lasts as long as its longest child; shorter ones finish early and are then left
    // alone.
    float longest = 0.f;
    for (auto* child : a->actions_) longest = std::max(longest, child->getDuration());
    a->initWithDuration(longest);
    return a;
}

Spawn::~Spawn() {
    releaseAll(actions_);
}

Spawn* Spawn::clone() const {
    return create(cloneAll(actions_));
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    unsigned run = runId_;
    // Reset before any child starts, so that a stop() coming from a child's start code finds a
    // flag for each child.
    finished_.assign(actions_.size(), false);
    for (auto* child : actions_) {
        child->startWithTarget(target);
        if (interrupted(run)) return;
    }
}

void Spawn::update(float t) {
    if (!target_) return;
    unsigned run = runId_;
    // Children share one clock that starts at 0. With children of 1 s and 3 s, t 0.5 is 1.5 s: the
    // first is finished and the second gets 1.5 / 3 = 0.5.
    double time = t >= 1.f ? duration_ : static_cast<double>(t) * duration_;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* child = actions_[i];
        double d = child->getDuration();
        if (time + kTimeEpsilon >= d) {
            finished_[i] = true;
            child->update(1.f);
            if (interrupted(run)) return;
            child->stop();
        } else {
            child->update(static_cast<float>(time / d));
            if (interrupted(run)) return;
        }
    }
}

void Spawn::stop() {
    // finished_ is empty until the first start, hence the size test: a spawn that never ran stops
    // no child.
    for (size_t i = 0; i < actions_.size(); ++i)
        if (i < finished_.size() && !finished_[i]) actions_[i]->stop();
    // Marking all as finished makes a repeated stop() pass over the children.
    finished_.assign(actions_.size(), true);
    ActionInterval::stop();
}

// ---------------------------------------------------------------- repeat

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        log("Repeat: null action");
        return nullptr;
    }
    auto* a = make<Repeat>();
    if (!a) return nullptr;
    a->inner_ = action;
    action->retain();
    a->times_ = times;
    // Four rounds of a 0.5 s action make 2 s. With times 0 the duration is 0 and the inner action
    // is never started.
    a->initWithDuration(action->getDuration() * static_cast<float>(times));
    return a;
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

Repeat* Repeat::clone() const {
    return create(inner_->clone(), times_);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    done_ = 0;
    // The inner action is kept started as long as rounds remain; update() and stop() rely on this.
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::step(float dt) {
    ActionInterval::step(dt);
}

bool Repeat::isDone() const {
    return ActionInterval::isDone();
}

// Finishes every round that the time has passed, then places the inner action within the current
// one. With 0.5 s rounds and four repeats, t 0.6 is 1.2 s: rounds one and two end, and the third
// gets (1.2 - 1.0) / 0.5 = 0.4.
void Repeat::update(float t) {
    if (!target_) return;
    unsigned run = runId_;
    double innerD = inner_->getDuration();
    double time = t >= 1.f ? duration_ : static_cast<double>(t) * duration_;
    // Round ends are multiplied out from the count rather than summed up, so rounding errors do
    // not grow with the number of rounds.
    while (done_ < times_ && time + kTimeEpsilon >= (done_ + 1) * innerD) {
        inner_->update(1.f);
        if (interrupted(run)) return;
        inner_->stop();
        ++done_;
        if (done_ < times_) inner_->startWithTarget(target_);
        if (innerD <= 0.0 && t < 1.f) break;  // instant inner: once per step until the end
    }
    if (done_ < times_ && innerD > 0.0)
        inner_->update(static_cast<float>(std::max(0.0, time - done_ * innerD) / innerD));
}

void Repeat::stop() {
    // While rounds remain the inner action is in the middle of one; after the last round it has
    // already been stopped.
    if (done_ < times_) inner_->stop();
    ActionInterval::stop();
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        log("RepeatForever: null action");
        return nullptr;
    }
    auto* a = make<RepeatForever>();
    if (!a) return nullptr;
    a->inner_ = action;
    action->retain();
    return a;
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

RepeatForever* RepeatForever::clone() const {
    return create(inner_->clone());
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    if (!target_) return;
    unsigned run = runId_;
    inner_->step(dt);
    // The inner action may have run code that stopped or restarted this one, and then restarting
    // the inner action here would be wrong.
    if (interrupted(run)) return;
    if (!inner_->isDone()) return;
    // Read before the inner action is stopped and restarted, since it belongs to the round that
    // just ended.
    float over = inner_->getOverrun();
    inner_->stop();
    inner_->startWithTarget(target_);
    // Carry the overrun into the next round so a loop does not drift by a frame per turn.
    if (over > 0.f && inner_->getDuration() > kTimeEpsilon) inner_->step(over);
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

// ---------------------------------------------------------------- instants

CallFunc* CallFunc::create(std::function<void()> func) {
    auto* a = make<CallFunc>();
    if (a) a->func_ = std::move(func);
    return a;
}

// Copies the callable with its captures; captured pointers still lead to the same objects.
CallFunc* CallFunc::clone() const {
    return create(func_);
}

void CallFunc::update(float) {
    if (!func_) return;
    // The function may stop this action or remove its node; run a copy so the callable
    // stays alive until it returns.
    std::function<void()> f = func_;
    f();
}

RemoveSelf* RemoveSelf::create() {
    return make<RemoveSelf>();
}

RemoveSelf* RemoveSelf::clone() const {
    return create();
}

// Removal may stop the action that contains this one. In a Sequence or Spawn the interrupted()
// check after the child's update handles that.
void RemoveSelf::update(float) {
    if (target_) target_->removeFromParentAndCleanup(true);
}

Show* Show::create() {
    return make<Show>();
}
Show* Show::clone() const {
    return create();
}
void Show::update(float) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() {
    return make<Hide>();
}
Hide* Hide::clone() const {
    return create();
}
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

Place* Place::create(const Vec2& position) {
    auto* a = make<Place>();
    if (a) a->position_ = position;
    return a;
}
Place* Place::clone() const {
    return create(position_);
}
// A MoveBy running on the same node takes this jump for outside movement and continues its path
// from there.
void Place::update(float) {
    if (target_) target_->setPosition(position_);
}

// ---------------------------------------------------------------- easing

ActionEase::~ActionEase() {
    if (inner_) inner_->release();
}

// Retains the action only after the null test and takes over its duration, so easing changes the
// pace but not the length.
bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) return false;
    inner_ = action;
    action->retain();
    return initWithDuration(action->getDuration());
}

// The wrapper keeps the time; the inner action is only started, updated and stopped, and its own
// step() is not called here.
void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    inner_->stop();
    ActionInterval::stop();
}

// The curve may return values below 0 or above 1, so an inner action has to cope with a t outside
// that range.
void ActionEase::update(float t) {
    if (target_) inner_->update(ease(t));
}

// Generates the three members that differ between easing classes. create() rejects null before it
// builds anything, so initWithAction() has an action to retain; clone() copies the inner action
// too, because the two wrappers may run on different nodes.
#define ENG_DEFINE_EASE(Name, curve)             \
    Name* Name::create(ActionInterval* action) { \
        if (!action) {                           \
            log(#Name ": null action");          \
            return nullptr;                      \
        }                                        \
        auto* a = make<Name>();                  \
        if (a) a->initWithAction(action);        \
        return a;                                \
    }                                            \
    Name* Name::clone() const {                  \
        return create(inner_->clone());          \
    }                                            \
    float Name::ease(float t) const {            \
        return easing::curve(t);                 \
    }

ENG_DEFINE_EASE(EaseBackIn, backIn)
ENG_DEFINE_EASE(EaseBackOut, backOut)
ENG_DEFINE_EASE(EaseBackInOut, backInOut)
ENG_DEFINE_EASE(EaseBounceIn, bounceIn)
ENG_DEFINE_EASE(EaseBounceOut, bounceOut)
ENG_DEFINE_EASE(EaseBounceInOut, bounceInOut)
ENG_DEFINE_EASE(EaseSineInOut, sineInOut)
#undef ENG_DEFINE_EASE

namespace easing {

namespace {
// Sets how far the back curves swing past their ends; a larger value swings further.
constexpr float kOvershoot = 1.70158f;
}

// Every curve maps 0 to 0 and 1 to 1 exactly, so eased actions end on their end values.
float backIn(float t) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    // Goes below 0 first: backIn(0.5) = 0.25 * (1.35079 - 1.70158), about -0.088.
    return t * t * ((kOvershoot + 1.f) * t - kOvershoot);
}

float backOut(float t) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    // Shifts t to the range -1 to 0, which mirrors backIn: backOut(0.5) is about 1.088.
    t -= 1.f;
    return t * t * ((kOvershoot + 1.f) * t + kOvershoot) + 1.f;
}

float backInOut(float t) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    // Each half is squeezed into half the range, so the swing is enlarged to remain visible. At t
    // 0.25 the result is about -0.1.
    const float o = kOvershoot * 1.525f;
    t *= 2.f;
    if (t < 1.f) return (t * t * ((o + 1.f) * t - o)) * 0.5f;
    t -= 2.f;
    return (t * t * ((o + 1.f) * t + o)) * 0.5f + 1.f;
}

float bounceOut(float t) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    // Four parabolas with one steepness. This one reaches 1 at t = 1 / 2.75, about 0.364, because
    // 7.5625 is 2.75 squared.
    if (t < 1.f / 2.75f) return 7.5625f * t * t;
    if (t < 2.f / 2.75f) {
        // Centres the parabola on its lowest point: the value falls to 0.75 at t 0.545 and is back
        // at 1 at t 0.727. The next two arcs work alike, with low points of 0.9375 and 0.984375.
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float bounceIn(float t) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    // The same bounces with time and value both reversed, so the small ones come first.
    return 1.f - bounceOut(1.f - t);
}

float bounceInOut(float t) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    // Runs bounceIn at double speed in the lower half of the range, then bounceOut in the upper
    // half. At t 0.25, bounceOut(0.5) is 0.7656, so the result is 0.2344 / 2, about 0.117.
    if (t < 0.5f) return (1.f - bounceOut(1.f - 2.f * t)) * 0.5f;
    return bounceOut(2.f * t - 1.f) * 0.5f + 0.5f;
}

float sineInOut(float t) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    // Half a cosine wave: slow at both ends, 0.146 at t 0.25 and 0.5 in the middle.
    return -0.5f * (std::cos(3.14159265358979f * t) - 1.f);
}

}  // namespace easing

}  // namespace eng

/*
 * Runs per-frame callbacks and interval timers for targets identified by address. Each frame,
 * update() scales dt, calls the update entries in priority order, then advances the timers and
 * fires those that are due. Pausing is kept per target in one set that both loops consult before
 * each entry. Removal depends on updating_: outside a frame entries are erased at once, inside one
 * they are only flagged and the outermost update() erases them at its end.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

namespace eng {

namespace {
// Float dt sums drift; a timer due within this much is due now, so a 0.5 s timer at
// dt 1/60 fires on frame 30 and not 31.
constexpr double kTimeEpsilon = 1e-4;
}  // namespace

struct Scheduler::Timer {
    SchedulerFunc func;
    void* target = nullptr;
    std::string key;
    double interval = 0.0;
    double delay = 0.0;
    unsigned repeat = REPEAT_FOREVER;
    unsigned timesRun = 0;
    double elapsed = 0.0;
    // True until the first firing of a timer with a positive delay; while set, delay is the due
    // time instead of interval.
    bool useDelay = false;
    bool removed = false;
};

struct Scheduler::Update {
    SchedulerFunc func;
    void* target = nullptr;
    int priority = 0;
    bool removed = false;
};

Scheduler::Scheduler() = default;

// Defined here because destroying the unique_ptr vectors needs the complete Timer and Update
// types, which the header only declares.
Scheduler::~Scheduler() = default;

void Scheduler::update(float rawDt) {
    float dt = rawDt * timeScale_;
    // False for an update() called from a callback; such a call must not sweep entries the outer
    // loops still point to.
    bool outer = !updating_;
    updating_ = true;

    // Snapshots: callbacks may (un)schedule anything, including themselves; entries removed
    // meanwhile are flagged and skipped, entries added meanwhile start next frame. Nothing is
    // freed before the outer update ends, so the snapshots may hold plain pointers, and an
    // entry's function stays as it is while it runs (scheduling the target again makes a new
    // entry). A nested update takes snapshots of its own.
    std::vector<Update*> nestedUpdates;
    std::vector<Timer*> nestedTimers;
    std::vector<Update*>& updates = outer ? updateSnapshot_ : nestedUpdates;
    std::vector<Timer*>& timers = outer ? timerSnapshot_ : nestedTimers;
    updates.clear();
    timers.clear();
    for (const auto& u : updates_) updates.push_back(u.get());
    for (const auto& t : timers_) timers.push_back(t.get());
    for (Update* u : updates) {
        // Tested right before each call, so a pause or removal made by an earlier callback takes
        // effect in the same frame.
        if (u->removed || isTargetPaused(u->target)) continue;
        u->func(dt);
    }

    for (Timer* t : timers) {
        // A paused timer skips the addition too, so its clock stands still and resumes where it
        // stopped.
        if (t->removed || isTargetPaused(t->target)) continue;
        t->elapsed += dt;
        double due = t->useDelay ? t->delay : t->interval;
        if (t->elapsed + kTimeEpsilon < due) continue;
        double firedAfter = t->elapsed;
        // The remainder carries over to keep the rhythm: with interval 0.5, firing at 0.52 leaves
        // 0.02. Firing at 1.7 would leave 1.2, more than an interval, so it becomes 0. Firing
        // slightly early, at 0.49995, would leave a negative rest, which also becomes 0.
        t->elapsed -= due;
        // After a long stall fire once, not in a burst.
        if (t->elapsed > t->interval + kTimeEpsilon || t->elapsed < 0.0) t->elapsed = 0.0;
        t->useDelay = false;
        ++t->timesRun;
        bool last = t->repeat != REPEAT_FOREVER && t->timesRun > t->repeat;
        // Flagged before the call, so isScheduled() already returns false inside the final
        // callback. With repeat 2 this happens when timesRun reaches 3.
        if (last) t->removed = true;
        t->func(static_cast<float>(firedAfter));
    }

    if (outer) {
        updates.clear();
        timers.clear();
        updating_ = false;
        updates_.erase(
            std::remove_if(updates_.begin(), updates_.end(), [](const auto& u) { return u->removed; }),
            updates_.end());
        timers_.erase(
            std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->removed; }),
            timers_.end());
    }
}

void Scheduler::schedule(SchedulerFunc func, void* target, float interval, unsigned repeat, float delay,
                         bool paused, const std::string& key) {
    // An empty function returns before unschedule(), so an existing timer with this key stays.
    if (!func) return;
    unschedule(key, target);
    auto t = std::make_unique<Timer>();
    t->func = std::move(func);
    t->target = target;
    t->key = key;
    t->interval = std::max(0.f, interval);
    t->delay = std::max(0.f, delay);
    t->useDelay = delay > 0.f;
    t->repeat = repeat;
    timers_.push_back(std::move(t));
    // Pauses the whole target, including its update and other timers. Passing false does not
    // resume a target that is already paused.
    if (paused) pauseTarget(target);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (!(*it)->removed && (*it)->target == target && (*it)->key == key) {
            (*it)->removed = true;
            if (!updating_) {
                it = timers_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    for (const auto& t : timers_)
        if (!t->removed && t->target == target && t->key == key) return true;
    return false;
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, SchedulerFunc func) {
    if (!func) return;
    unscheduleUpdate(target);
    auto u = std::make_unique<Update>();
    u->func = std::move(func);
    u->target = target;
    u->priority = priority;
    // Stable position: after every live entry of lower or equal priority.
    auto pos =
        std::find_if(updates_.begin(), updates_.end(), [&](const auto& e) { return e->priority > priority; });
    // With priorities 0, 0, 5, a new 0 goes in before the 5. Inserting during update() shifts only
    // the owning pointers; the entries the snapshot points to do not move.
    updates_.insert(pos, std::move(u));
    if (paused) pauseTarget(target);
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto it = updates_.begin(); it != updates_.end();) {
        if (!(*it)->removed && (*it)->target == target) {
            (*it)->removed = true;
            if (!updating_) {
                it = updates_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    unscheduleUpdate(target);
    for (auto it = timers_.begin(); it != timers_.end();) {
        if ((*it)->target == target) {
            (*it)->removed = true;
            if (!updating_) {
                it = timers_.erase(it);
                continue;
            }
        }
        ++it;
    }
    // Drops the pause mark as well; otherwise a later object at the same address would start out
    // paused.
    resumeTarget(target);
}

void Scheduler::unscheduleAll() {
    for (auto& u : updates_) u->removed = true;
    for (auto& t : timers_) t->removed = true;
    if (!updating_) {
        updates_.clear();
        timers_.clear();
    }
    pausedTargets_.clear();
}

void Scheduler::pauseTarget(void* target) {
    pausedTargets_.insert(target);
}

void Scheduler::resumeTarget(void* target) {
    pausedTargets_.erase(target);
}

bool Scheduler::isTargetPaused(const void* target) const {
    return !pausedTargets_.empty() && pausedTargets_.count(target) != 0;
}

void Scheduler::moveTarget(void* target, Scheduler* destination) {
    if (!destination || destination == this) return;
    // Read first, because unscheduleAllForTarget() below clears the paused state.
    bool paused = isTargetPaused(target);
    for (auto& u : updates_) {
        if (u->removed || u->target != target) continue;
        destination->scheduleUpdate(target, u->priority, false, u->func);
    }
    for (auto& t : timers_) {
        if (t->removed || t->target != target) continue;
        destination->unschedule(t->key, target);
        // Copying the whole timer keeps elapsed, timesRun and a pending delay, so it continues on
        // the destination mid-interval. Going through schedule() would restart its clock.
        auto copy = std::make_unique<Timer>(*t);
        destination->timers_.push_back(std::move(copy));
    }
    unscheduleAllForTarget(target);
    if (paused) destination->pauseTarget(target);
}

}  // namespace eng

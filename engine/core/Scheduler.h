// Per-frame updates and timers. A target is any object address (usually a Node); a timer is
// identified by (target, key). Time scale multiplies the dt given to update().
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

using SchedulerFunc = std::function<void(float dt)>;

// A repeat count of REPEAT_FOREVER never stops; any other count n runs the timer n + 1 times.
inline constexpr unsigned REPEAT_FOREVER = std::numeric_limits<unsigned>::max() - 1;

// Update priority used by action managers: they run before node updates.
inline constexpr int PRIORITY_SYSTEM = std::numeric_limits<int>::min();

class Scheduler : public Ref {
public:
    Scheduler();
    ~Scheduler() override;

    // Advances every update callback and timer by dt * timeScale.
    void update(float dt);

    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    // Interval timer. interval 0 fires every frame. The first call comes after `delay`
    // (or after `interval` when delay is 0). The callback gets the time since its last call.
    // Scheduling an existing (target, key) again replaces that timer and restarts its clock.
    // Timers and updates added during update() first run in the next frame.
    void schedule(SchedulerFunc func, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void schedule(SchedulerFunc func, void* target, float interval, bool paused, const std::string& key) {
        schedule(std::move(func), target, interval, REPEAT_FOREVER, 0.f, paused, key);
    }
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, const void* target) const;

    // Per-frame update of a target; lower priority runs first, equal priorities in order of
    // scheduling. One update per target.
    void scheduleUpdate(void* target, int priority, bool paused, SchedulerFunc func);
    void unscheduleUpdate(void* target);

    // Removes the target's update and all its timers.
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(const void* target) const;

    // Moves the target's update and timers (and its paused state) to another scheduler.
    void moveTarget(void* target, Scheduler* destination);

private:
    struct Timer;
    struct Update;
    float timeScale_ = 1.f;
    // While update() runs nothing is erased from these (removed entries are flagged), so the
    // entries a frame started with stay where they are until its end.
    std::vector<std::unique_ptr<Update>> updates_;
    std::vector<std::unique_ptr<Timer>> timers_;
    std::unordered_set<const void*> pausedTargets_;
    bool updating_ = false;
    // The outer update's snapshots, kept so that a frame allocates nothing.
    std::vector<Update*> updateSnapshot_;
    std::vector<Timer*> timerSnapshot_;
};

}  // namespace eng

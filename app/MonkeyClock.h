// The monkey's clock: simulated seconds that only the monkey moves, so the stamina clock ticks
// as often as the monkey wants and at the same frames in every run of one seed.
//
// The stamina worker sleeps on it a second at a time. advance() moves the time on and settle()
// then waits until that second has been counted to the end: the worker is asleep again (its
// next second has not come) or has finished. Between the two the main thread does nothing, so
// the worker's writes land between frames, in the same order every run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

#include "engine/base/Clock.h"

class MonkeyClock final : public eng::Clock {
public:
    // 2026-01-01 08:00 UTC. The monkey reads dates in UTC (see Monkey.h), so the online
    // reward's change of day comes at the same frame on every machine.
    static constexpr int64_t kStart = 1767254400;

    explicit MonkeyClock(int64_t start = kStart) : now_(start) {}

    int64_t nowSeconds() override;
    // Blocks until the time has reached now + seconds (or the clock is released).
    void sleepSeconds(int64_t seconds) override;

    void advance(int64_t seconds);
    // Waits until every sleeper whose time has come has woken and either sleeps again for a time
    // still to come or has ended (`liveWorkers` tells how many workers are still alive; at most
    // one of them counts at a time, the others wait for it). False when that takes longer than
    // `timeoutSeconds` of real time: a worker that does not finish its second is stuck.
    bool settle(const std::function<int()>& liveWorkers, double timeoutSeconds);
    // From now on every sleep returns at once, so workers can be stopped and joined.
    void release();

private:
    int sleepersStillWaiting() const;  // mutex_ held

    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t now_;
    std::multiset<int64_t> wakeTimes_;
    bool released_ = false;
};

/*
 * Keeps simulated time under one mutex, with a set of the wake times of the threads asleep on it.
 * Moving the time or releasing the clock wakes them, and settling reads the set to tell when they
 * have caught up.
 */
#include "MonkeyClock.h"

#include <chrono>

int64_t MonkeyClock::nowSeconds() {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

void MonkeyClock::sleepSeconds(int64_t seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (released_) return;
    const int64_t wake = now_ + seconds;
    auto it = wakeTimes_.insert(wake);
    changed_.notify_all();
    changed_.wait(lock, [&] { return now_ >= wake || released_; });
    // Erased by iterator, so another sleeper with the same wake time keeps its entry.
    wakeTimes_.erase(it);
    changed_.notify_all();
}

void MonkeyClock::advance(int64_t seconds) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ += seconds;
    }
    changed_.notify_all();
}

int MonkeyClock::sleepersStillWaiting() const {
    int n = 0;
    // When 100 advances to 101, a sleeper due at 101 stops counting even before its thread wakes;
    // sleeping one second again registers 102, which counts.
    for (int64_t wake : wakeTimes_)
        if (wake > now_) ++n;
    return n;
}

bool MonkeyClock::settle(const std::function<int()>& liveWorkers, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // A worker that ends says so through its count, not through the clock: look again now
        // and then.
        if (liveWorkers() == 0 || sleepersStillWaiting() > 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
}

void MonkeyClock::release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

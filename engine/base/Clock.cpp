/*
 * Hands out the process-wide clock, falling back to the real one while none is installed.
 */
#include "engine/base/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace eng {

int64_t RealClock::nowSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

void RealClock::sleepSeconds(int64_t seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

namespace {
RealClock g_realClock;
std::atomic<Clock*> g_clock{nullptr};
}  // namespace

Clock& clock() {
    // Pairs with the release store in setClock, so a thread that sees a new clock also sees it
    // fully built.
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : g_realClock;
}

void setClock(Clock* c) {
    g_clock.store(c, std::memory_order_release);
}

}  // namespace eng

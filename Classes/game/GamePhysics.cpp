#include "game/GamePhysics.h"

#include <atomic>
#include <cstring>
#include <ctime>

namespace {
std::atomic<bool> profiling{false};
}  // namespace

namespace gamephysics {

void setStepProfiling(bool on) {
    profiling.store(on, std::memory_order_relaxed);
}

bool stepProfiling() {
    return profiling.load(std::memory_order_relaxed);
}

bool fixtureHasRole(const b2Fixture* fixture, const char* role) {
    const char* own = fixtureRole(fixture);
    if (!own || !role) return own == role;
    return std::strcmp(own, role) == 0;
}

void giveDefaultMassIfMassless(b2Body* body) {
    if (!body || body->GetType() != b2_dynamicBody || body->GetMass() > 0.f) return;
    b2MassData mass;
    mass.mass = 1.f;
    mass.center = body->GetLocalCenter();
    mass.I = 1.f;  // only read by bodies that may rotate
    body->SetMassData(&mass);
}

}  // namespace gamephysics

#if defined(__linux__)
// Box2D's own timer reads the wall clock (gettimeofday) in microseconds; this one reads the
// monotonic clock, with the nanoseconds kept where Box2D keeps its microseconds. A start of 0
// (profiling was off at the reset) reads as 0 ms.
b2Timer::b2Timer() {
    Reset();
}

void b2Timer::Reset() {
    m_start_sec = 0;
    m_start_usec = 0;
    if (!gamephysics::stepProfiling()) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    m_start_sec = static_cast<unsigned long long>(now.tv_sec);
    m_start_usec = static_cast<unsigned long long>(now.tv_nsec);
}

float b2Timer::GetMilliseconds() const {
    if (!gamephysics::stepProfiling() || (m_start_sec == 0 && m_start_usec == 0)) return 0.f;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double seconds = double(static_cast<unsigned long long>(now.tv_sec) - m_start_sec);
    const double nanoseconds = double(now.tv_nsec) - double(m_start_usec);
    return float(seconds * 1e3 + nanoseconds * 1e-6);
}
#endif

// Wall-clock time and sleeping behind an interface, so tests can run long timelines instantly.
#pragma once

#include <cstdint>

namespace eng {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time in whole seconds since the epoch.
    virtual int64_t nowSeconds() = 0;
    // Blocks the calling thread for the given number of seconds.
    virtual void sleepSeconds(int64_t seconds) = 0;
};

class RealClock final : public Clock {
public:
    int64_t nowSeconds() override;
    void sleepSeconds(int64_t seconds) override;
};

// The process clock; a RealClock unless a test installs another (not owned).
Clock& clock();
void setClock(Clock* clock);

}  // namespace eng

/*
 * Reports failed assertions through a replaceable handler and tells whether the caller is on the
 * startup thread.
 */
#include "engine/base/Assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace eng {

namespace {
std::atomic<AssertHandler> g_handler{nullptr};
// Static initialisation runs on the thread that starts the process, before main().
const std::thread::id g_mainThread = std::this_thread::get_id();
}  // namespace

AssertHandler setAssertHandler(AssertHandler handler) {
    // One atomic exchange, so the caller gets exactly the handler it displaced and can put it back
    // later.
    return g_handler.exchange(handler);
}

void assertionFailed(const char* condition, const char* message, const char* file, int line) {
    // A handler that returns lets the failed code carry on; without one the process aborts.
    if (AssertHandler handler = g_handler.load()) {
        handler(condition, message, file, line);
        return;
    }
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, message, condition);
    std::fflush(stderr);
    std::abort();
}

bool isMainThread() {
    return std::this_thread::get_id() == g_mainThread;
}

}  // namespace eng

/*
 * Formats each message into one line, then delivers it either to an installed sink or to stderr
 * and the optional log file. One mutex guards the sink and the file, so lines from several threads
 * don't mix and a destination can't change in the middle of a write. Formatting happens before the
 * lock is taken.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace eng {

namespace {

struct LogState {
    std::mutex mutex;
    FILE* file = nullptr;
    LogSink sink = nullptr;
    void* sinkUser = nullptr;
};

LogState& state() {
    static LogState* s = new LogState();  // outlives static destruction: logging at exit is safe
    return *s;
}

}  // namespace

void log(const char* format, ...) {
    char stackBuffer[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass for long messages needs its own copy.
    va_copy(copy, args);
    int needed = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
    va_end(args);
    std::string line;
    // On a formatting error the raw format string is logged, so the message isn't lost.
    if (needed < 0) {
        line = format;
    } else if (static_cast<size_t>(needed) < sizeof stackBuffer) {
        line.assign(stackBuffer, static_cast<size_t>(needed));
    } else {
        // needed leaves out the terminating null: a result of 512 doesn't fit the 512-byte buffer
        // and gets 513 here.
        std::vector<char> big(static_cast<size_t>(needed) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        line.assign(big.data(), static_cast<size_t>(needed));
    }
    va_end(copy);
    while (!line.empty() && line.back() == '\n') line.pop_back();

    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.sink) {
        // The sink runs with the mutex held, so it must not call log or the setters: the mutex
        // isn't recursive.
        s.sink(line, s.sinkUser);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    if (s.file) {
        std::fprintf(s.file, "%s\n", line.c_str());
        std::fflush(s.file);
    }
}

void setLogFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    if (path.empty()) return;
    s.file = std::fopen(path.c_str(), "a");
    if (!s.file) std::fprintf(stderr, "log: cannot open log file %s\n", path.c_str());
}

void setLogSink(LogSink sink, void* user) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sink = sink;
    s.sinkUser = sink ? user : nullptr;
}

}  // namespace eng

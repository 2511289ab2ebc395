// printf-style logging to standard error and, once a log file is set, to that file too.
#pragma once

#include <string>

namespace eng {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens (appends to) the log file; an empty path closes it. Thread-safe.
void setLogFile(const std::string& path);

// Tests capture log lines through a sink; null restores the default (stderr + file).
using LogSink = void (*)(const std::string& line, void* user);
void setLogSink(LogSink sink, void* user);

}  // namespace eng

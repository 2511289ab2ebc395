// Test environment: every test binary runs with a fresh temporary writable directory, the
// asset search paths of the build, and a fixed random seed. Helpers for per-test folders.
#pragma once

#include <string>
#include <vector>

namespace testenv {

// The random seed every test binary starts with; the fixtures that give each test a fresh game
// seed it again, so that a test draws the same numbers whatever ran before it in the process.
inline constexpr unsigned kRandomSeed = 12345;

// The process-wide temporary directory (removed at exit).
const std::string& rootDir();
// A new empty directory below rootDir(), made the engine's writable directory; the settings
// store is reset so it reads from there.
std::string freshWritableDir();
// Folder of committed test fixtures (tests/fixtures).
std::string fixturesDir();

// Collects engine log lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(const std::string& fragment) const;
    size_t count(const std::string& fragment) const;

private:
    static void sink(const std::string& line, void* self);
    std::vector<std::string> lines_;
};

}  // namespace testenv

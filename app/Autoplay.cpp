/*
 * Runs each level of a range through the caller's `runLevel` and turns the outcome into one table
 * row. A level goes through finding its file, loading it, timing the run and comparing the result;
 * a failure at one of these steps fills the row and the loop goes on. The result is read through
 * static `Replay` functions, so it must be read after a level's run and before the next one. The
 * counters gathered on the way give the summary and the exit status.
 */
#include "Autoplay.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>

#include "game/replay/Replay.h"

namespace {

struct Row {
    std::string result;  // won, failed, playing, or why nothing was played
    int stars = -1;      // -1: none to show
    double simulatedSeconds = 0.0;
    double wallMilliseconds = 0.0;
    std::string note;  // a missed expectation
    bool ok = false;
};

void printRow(std::FILE* out, int level, const Row& row) {
    // Stays "-" for a negative star count; 16 bytes hold the digits of a 32-bit `int`.
    char stars[16] = "-";
    if (row.stars >= 0) std::snprintf(stars, sizeof stars, "%d", row.stars);
    std::fprintf(out, "%5d  %-10s  %5s  %11.2f  %9.2f%s%s\n", level, row.result.c_str(), stars,
                 row.simulatedSeconds, row.wallMilliseconds, row.note.empty() ? "" : "  ", row.note.c_str());
}

}  // namespace

int runAutoplay(int first, int last, const std::string& replaysDir, const AutoplayLevelRunner& runLevel,
                std::FILE* out) {
    std::error_code ec;
    if (!std::filesystem::is_directory(replaysDir, ec)) {
        std::fprintf(stderr, "jumpgame: no replays folder %s (give one with --replays DIR)\n",
                     replaysDir.c_str());
        return 1;
    }
    std::fprintf(out, "level  result      stars  simulated s    wall ms\n");
    int played = 0, asExpected = 0, missing = 0;
    double simulated = 0.0, wall = 0.0;
    for (int level = first; level <= last; ++level) {
        Row row;
        const std::string path = replaysDir + "/level" + std::to_string(level) + ".replay";
        if (!std::filesystem::exists(path, ec)) {
            row.result = "no replay";
            ++missing;
            printRow(out, level, row);
            continue;
        }
        std::optional<Replay> replay = Replay::load(path);
        if (!replay) {
            row.result = "bad replay";
            row.note = "(the log says why)";
            printRow(out, level, row);
            continue;
        }
        ++played;
        const auto start = std::chrono::steady_clock::now();
        const bool built = runLevel(level, *replay);
        row.wallMilliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The run steps one frame past the replay's last one.
        row.simulatedSeconds = double(replay->lastFrame() + 1) / 60.0;
        if (!built) {
            row.result = "not built";
            row.note = "(the log says why)";
        } else {
            // Takes the second word as the outcome and the fourth as the stars: "result won stars
            // 3" would give "won" and 3. A failed number read can store 0, so the count is put
            // back to -1.
            std::istringstream words(Replay::resultLine());
            std::string word, outcome;
            words >> word >> outcome;
            row.result = outcome;
            if (!(words >> word >> row.stars)) row.stars = -1;
            // Stands in when the replay states no expectation. It asks for a win with the stars
            // just read, so no particular count is demanded.
            ReplayExpectation won;
            won.result = ReplayExpectation::Result::Won;
            won.stars = row.stars;
            const ReplayExpectation& expect = replay->expectation() ? *replay->expectation() : won;
            const std::string mismatch = Replay::checkExpectation(expect);
            row.ok = mismatch.empty() && (replay->expectation() || outcome == "won");
            if (!mismatch.empty()) row.note = "(" + mismatch + ")";
            // Replaces the mismatch text set just above, so a lost run without an expectation gets
            // this note.
            if (!replay->expectation() && outcome != "won") row.note = "(a committed replay must win)";
        }
        if (row.ok) ++asExpected;
        // Levels that could not be built add to both totals as well; those without a usable replay
        // have left the loop before this.
        simulated += row.simulatedSeconds;
        wall += row.wallMilliseconds;
        printRow(out, level, row);
    }
    const int levels = last - first + 1;
    std::fprintf(out,
                 "%d levels: %d played as their replays expect, %d not, %d without a replay; %.2f s "
                 "simulated in %.2f ms\n",
                 levels, asExpected, played - asExpected, missing, simulated, wall);
    // Compared with the whole range and not with `played`, so a missing or unreadable replay also
    // makes the run return 1.
    if (asExpected == levels) return 0;
    std::fprintf(stderr, "jumpgame: autoplay: %d of %d levels were not played as their replays expect\n",
                 levels - asExpected, levels);
    return 1;
}

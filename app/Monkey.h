// --monkey SEED: the game from its splash on, played by pseudo-random touches, keys and gamepad
// buttons (MonkeyInput) over every screen it reaches, with the invariants of the save file, the
// hub and the screen checked after every frame (MonkeyInvariants). Headless: 1/60 s a frame,
// the stamina clock on a simulated clock that the monkey moves (MonkeyClock), the game's random
// generator seeded with the seed, dates read in UTC; so one seed gives the same events and the
// same result on every run and every machine.
//
// Now and then, when a level starts, the monkey plays that level's committed replay (won or
// lost) instead of its own input, so the win screen and the economy behind it are reached
// often. When the exit dialog's 确定 ends the game, the monkey notes it and starts again at the
// main menu, as a player who starts the game again.
//
// Other drivers (a kill harness) run it the same way: runMonkey() with their own afterFrame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace eng {
class Application;
}

struct MonkeyOptions {
    uint32_t seed = 0;
    // The seed of the game's own random generator (clouds, lottery, the loading screen's
    // runner); the monkey's seed when not given.
    std::optional<uint32_t> gameSeed;
    unsigned frames = 20000;
    // The save database the game writes (jump.mqa of its data folder).
    std::string savePath;
    // Where level<N>.replay and level<N>-lose.replay are; empty: the monkey plays no replay.
    std::string replaysDir;
    // When set, every event and every change of the screen in front, a line each (to find
    // where two runs part).
    std::FILE* trace = nullptr;
    // When set, a record of the save file's contents after every frame that changed it, and
    // after every stamina tick (MonkeySaveLog.h): what the game had shown, for a kill harness
    // to compare a killed run's file with.
    std::FILE* saveStates = nullptr;
    // After every frame whose invariants held, with the frame number (from 1).
    std::function<void(unsigned frame)> afterFrame;
};

struct MonkeyResult {
    bool passed = false;
    unsigned frames = 0;  // frames run
    // The broken invariant and the frame after which it was found.
    std::string failure;
    unsigned failedFrame = 0;
    uint64_t events = 0;
    uint64_t eventDigest = 0;                        // equal for runs with the same events
    std::map<std::string, uint64_t> eventsBySource;  // finger, keyboard, gamepad, mouse, replay
    // Every screen, panel and dialog seen, in the order first seen, with the frames it was in
    // front.
    std::vector<std::pair<std::string, unsigned>> screens;
    unsigned levelsStarted = 0, levelsWon = 0, levelsFailed = 0, replaysPlayed = 0;
    unsigned exits = 0;                     // times 确定 ended the game and the monkey started it again
    int64_t clockSeconds = 0;               // simulated seconds the stamina clock ran
    std::vector<std::string> recentEvents;  // the last events before the end, oldest first
};

// Runs the game (the first scene from GameApplication's factory, the splash) for
// options.frames frames. The caller has set up what main() sets up for a headless run (assets,
// data folder, fonts, the host); the hub may not exist yet.
MonkeyResult runMonkey(const MonkeyOptions& options, eng::Application& app);

// The summary printed after a run: events, frames, screens visited.
std::string describeMonkeyRun(const MonkeyOptions& options, const MonkeyResult& result);

// A new empty folder for the save, settings and log of one run (under the system's temporary
// folder); empty, with why, when it cannot be made.
std::string makeMonkeyDataFolder(std::string& error);

// What --monkey does: runs, prints the summary to `out` and, for a broken invariant, the seed,
// the frame, the invariant and the last events to `err`. The game's log goes to the file
// `logPath` only (the monkey's own lines are what stdout and stderr show); empty: as always.
// The exit code: 0, or 1 on a fault.
int runMonkeyAndReport(const MonkeyOptions& options, eng::Application& app, std::FILE* out, std::FILE* err,
                       const std::string& logPath);

// Recorded input for a level, or for the whole game loop from the chapter wheel on: one event
// per line with the frame it belongs to (see docs/replay-format.md). A driver runs the first
// scene (the level, or the wheel for a replay that starts there) and calls queueFrame(n) before
// running frame n (frames count from 1), which hands that frame's events to the director's
// input queue; the director then dispatches them at the start of the frame like live input.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/input/KeyCode.h"

struct ReplayEvent {
    enum class Kind { KeyDown, KeyUp, TouchBegan, TouchMoved, TouchEnded };
    unsigned frame = 0;
    Kind kind = Kind::KeyDown;
    eng::KeyCode key = eng::KeyCode::NONE;  // key events
    int touchId = 0;                        // touch events
    eng::Vec2 position;                     // touch events, design pixels
};

// What a replay says its run must reach ("expect won stars N", "expect failed",
// "expect playing").
struct ReplayExpectation {
    enum class Result { Won, Failed, Playing };
    Result result = Result::Won;
    int stars = 0;  // for Won
};

class Replay {
public:
    // Frame numbers (events and "end") go up to this: an hour at 60 frames a second. A run
    // longer than that is a broken file, not a level.
    static constexpr unsigned kMaxFrame = 216000;

    // Reads a replay file (through the file search paths; absolute paths as they are). Null and
    // one log line naming the file and line when it is missing, not a regular file, or
    // malformed.
    static std::optional<Replay> load(const std::string& path);
    // The same for text in memory; sourceName names it in the log line.
    static std::optional<Replay> parse(const std::string& text, const std::string& sourceName);

    // The name a key has in replay files ("left", "jump", "escape", ...), or null for a key that
    // replays do not carry (sound and full-screen keys, which change nothing in a level).
    static const char* keyName(eng::KeyCode key);

    // Queues the events of `frame` into eng::Director::queueKey / queueTouch, in file order.
    void queueFrame(unsigned frame) const;

    // The last frame the replay covers: its "end" line, or else its last event's frame.
    unsigned lastFrame() const { return lastFrame_; }
    // The level named by its "level" line, or 0.
    int level() const { return level_; }
    // True for a replay that begins with "start wheel": it starts at the chapter wheel, and its
    // touches choose, confirm and play the levels.
    bool startsAtWheel() const { return startsAtWheel_; }
    // True for a replay that begins with "start splash": it starts with the game's first
    // screen, the splash, and its touches go through the main menu to the wheel and on.
    bool startsAtSplash() const { return startsAtSplash_; }
    const std::vector<ReplayEvent>& events() const { return events_; }
    // The replay's "expect" line, if it has one.
    const std::optional<ReplayExpectation>& expectation() const { return expect_; }

    // The outcome of the last level played (the running level, or else the last one that ran)
    // as one line without its newline: "result won stars N", "result failed" or
    // "result playing" (also when no level has run).
    static std::string resultLine();
    // The number of that level as "level N" ("level 0" when no level has run).
    static std::string levelLine();
    // Empty when the running level's outcome is what `expect` says; otherwise why not, e.g.
    // "expected won stars 3, got won stars 2".
    static std::string checkExpectation(const ReplayExpectation& expect);
    static std::string describe(const ReplayExpectation& expect);

    // The text printed after a replay: each player of the running level with its status and
    // position in pixels, e.g.
    //   players 1
    //   player0 status 1 x 1012.4 y 140.0
    static std::string describePlayers();

private:
    std::vector<ReplayEvent> events_;  // by frame, file order within a frame
    unsigned lastFrame_ = 0;
    int level_ = 0;
    bool startsAtWheel_ = false;
    bool startsAtSplash_ = false;
    std::optional<ReplayExpectation> expect_;
};

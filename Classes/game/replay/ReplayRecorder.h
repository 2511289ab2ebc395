// Records a played run of a level as a replay (docs/replay-format.md): every key and touch the
// director dispatches, in the frame it is dispatched in, so the replay hands the same events to
// the same frames. Keyboard keys, the gamepad (which presses the arrow keys and Esc) and
// touches or the mouse all arrive there; the on-screen controls turn keys into fingers only
// later, which the replay repeats by itself. Keys that change nothing in a level (sound, full
// screen) are left out.
//
// The driver tells the recorder which frame runs next (beginFrame, numbered from 1 like a
// replay's frames) and, after each frame, what the level's outcome is; the run is complete
// when the level is decided, and the replay then ends a few frames later with an "expect" line
// for that decision.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "game/LevelOutcome.h"

class ReplayRecorder {
public:
    // Frames the replay runs on after the decision: past the result, and well before a restart
    // that spends a life could replace the level (its closing iris takes half a second), should
    // a replay ever be played with lives.
    static constexpr unsigned kFramesAfterDecision = 10;

    explicit ReplayRecorder(int level) : level_(level) {}

    void beginFrame(unsigned frame) { frame_ = frame; }
    // From the director's input observer.
    void record(const eng::Director::DispatchedInput& input);
    // After frame `frame` ran: the first decision (won or lost) completes the recording.
    void endFrame(unsigned frame, const LevelOutcome& outcome);

    bool isComplete() const { return complete_; }
    size_t eventCount() const { return lines_.size(); }
    // The replay as text: comment, "level N", the events, the "expect" line of the decision
    // (none when the run was not decided) and the "end" line.
    std::string text() const;

private:
    int level_ = 0;
    unsigned frame_ = 1;
    unsigned lastFrame_ = 0;
    bool complete_ = false;
    LevelOutcome outcome_;
    std::vector<std::string> lines_;
};

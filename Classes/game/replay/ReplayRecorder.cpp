/*
 * Turns dispatched input into lines of replay text, stamped with the frame number last given to
 * beginFrame, and joins them into a whole replay on request. While a run is open, record appends
 * lines; endFrame closes it at the first outcome other than Playing, after which both calls do
 * nothing. The outcome kept at that moment decides whether text writes an expect line or a plain
 * remark.
 */
#include "game/replay/ReplayRecorder.h"

#include <algorithm>
#include <cstdio>

#include "game/replay/Replay.h"

void ReplayRecorder::record(const eng::Director::DispatchedInput& input) {
    if (complete_) return;
    using Kind = eng::Director::DispatchedInput::Kind;
    using Phase = eng::Director::TouchPhase;
    char line[96];
    if (input.kind == Kind::Key) {
        const char* name = Replay::keyName(input.key);
        if (!name) return;
        std::snprintf(line, sizeof line, "%u key %s %s", frame_, input.pressed ? "down" : "up", name);
    } else if (input.kind == Kind::Touch) {
        // The desktop never cancels a touch, and a level passes cancelled touches to no layer.
        if (input.phase == Phase::Cancelled || input.id < 0) return;
        const char* phase = input.phase == Phase::Began   ? "began"
                            : input.phase == Phase::Moved ? "moved"
                                                          : "ended";
        // Two decimals keep the point on the same side of every button edge.
        std::snprintf(line, sizeof line, "%u touch %s %d %.2f %.2f", frame_, phase, input.id,
                      double(input.position.x), double(input.position.y));
    } else {
        return;  // the mouse wheel turns nothing in a level
    }
    lines_.emplace_back(line);
    lastFrame_ = frame_;
}

void ReplayRecorder::endFrame(unsigned frame, const LevelOutcome& outcome) {
    if (complete_) return;
    // Frames without input count too, so a run closed while idle ends at the last frame played,
    // not at the last event.
    lastFrame_ = std::max(lastFrame_, frame);
    if (outcome.result == LevelResult::Playing) return;
    outcome_ = outcome;
    // A level decided in frame 500 gets "end 510".
    lastFrame_ = frame + kFramesAfterDecision;
    complete_ = true;
}

std::string ReplayRecorder::text() const {
    std::string out = "# Level " + std::to_string(level_) + ", recorded with jumpgame --record.\n";
    out += "level " + std::to_string(level_) + "\n";
    for (const std::string& line : lines_) out += line + "\n";
    if (outcome_.result == LevelResult::Won)
        out += "expect won stars " + std::to_string(outcome_.stars) + "\n";
    else if (outcome_.result == LevelResult::Failed)
        out += "expect failed\n";
    else
        out += "# The window was closed before the level was decided.\n";
    // Frames count from 1, so a recording in which nothing ran still ends at 1, not 0.
    out += "end " + std::to_string(std::max(lastFrame_, 1u)) + "\n";
    return out;
}

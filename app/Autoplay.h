// --autoplay FIRST-LAST: every level of the range played from its committed winning replay
// (level<N>.replay in the replays folder) in one headless run, with a table of the outcomes.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

class Replay;

// Builds the level and plays the replay on it as `--headless --replay` does; false when the
// level could not be built.
using AutoplayLevelRunner = std::function<bool(int level, const Replay& replay)>;

// Prints the table (level, result, stars, simulated seconds, wall milliseconds) and a summary
// line to `out`. 0 when every level had a replay that reached what it expects (a won level
// when it says nothing), 1 otherwise, with the reason on stderr.
int runAutoplay(int first, int last, const std::string& replaysDir, const AutoplayLevelRunner& runLevel,
                std::FILE* out);

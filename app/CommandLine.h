// The command line of jumpgame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Frames of a --monkey run without --frames: between five and six minutes of play.
inline constexpr unsigned kMonkeyFrames = 20000;

struct CommandLine {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool fullscreen = false;
    std::string dataDir;
    std::string assetsDir;
    int level = 0;      // 0: no level; the game starts with the splash
    bool cave = false;  // start in the cave level select
    std::string replayPath;
    int autoplayFirst = 0;  // --autoplay FIRST-LAST; 0: not asked for
    int autoplayLast = 0;
    std::string replaysDir;  // where --autoplay finds level<N>.replay; empty: the source tree's
    std::optional<uint32_t> seed;
    std::optional<uint32_t> monkeySeed;  // --monkey SEED
    // --save-states FILE (with --monkey): the save's contents after each frame that changed it.
    std::string saveStatesPath;
    unsigned frames = 0;  // 0: no limit (headless: 1 frame, or the replay's length; --monkey: kMonkeyFrames)
    std::string screenshot;
    // Level files to check (--check-level, repeatable): the run checks them and exits.
    std::vector<std::string> checkLevels;
    // Where a windowed run of --level N records the player's input as a replay.
    std::string recordPath;
};

// False with a message for unknown options, missing or malformed values.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);
// The help text; the man page is made from it too (sections start with a line "Name:").
std::string commandLineHelp();

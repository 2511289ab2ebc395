/*
 * Turns the arguments into a `CommandLine` in one pass from left to right, then checks which
 * options may go together. The first fault puts one message in `error` and returns false, with
 * `out` holding whatever was parsed until then, so a caller must not act on it after a failure.
 * Numbers go through `parseNumber()`, which ties each to its range. The help text is built apart
 * from the parser.
 */
#include "CommandLine.h"

#include <charconv>
#include <cstring>

namespace {

// Succeeds when the whole text is one number from `lo` to `hi`. `std::from_chars` skips no spaces
// and takes no plus sign, and it reports missing digits and overflow in `ec`; `ptr == end` refuses
// trailing text, so "12x" fails. The range is tested after the number has been stored: "77"
// against 1 to 76 returns false but leaves 77 in `value`.
template <class T>
bool parseNumber(const char* text, T& value, T lo, T hi) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end && value >= lo && value <= hi;
}

}  // namespace

// The literals join into one string, so each line carries its own "\n". Nothing ties the numbers
// written here to the code: a change to a level limit in `parseCommandLine()` or to
// `kMonkeyFrames` has to be made here as well.
std::string commandLineHelp() {
    return "usage: jumpgame [options]\n"
           "A casual side-view platformer: 27 characters, 76 levels in 4 chapters.\n"
           "\n"
           "Options:\n"
           "  --headless         run without a window, sound device or drawing (dt 1/60)\n"
           "  --data-dir DIR     keep the save database, settings, log and screenshots in DIR\n"
           "  --assets DIR       read the game's assets from DIR (it must hold asset-manifest.txt)\n"
           "  --level N          start directly in level N (1-76); without it the game\n"
           "                     starts with the splash and the loading screen\n"
           "  --cave             start in the cave level select\n"
           "  --replay FILE      play the input events of FILE as one attempt (1/60 s a\n"
           "                     frame, also in a window, which then takes no input), print\n"
           "                     each player's final status and position, the last level\n"
           "                     played and its \"result\" line; exit 1 when the replay's\n"
           "                     \"expect\" line is not met (level: --level N, else the\n"
           "                     replay's \"level\"; a replay that begins with \"start wheel\"\n"
           "                     starts at the chapter wheel)\n"
           "  --autoplay A-B     with --headless: play levels A to B (or one level A) from their\n"
           "                     committed winning replays in one run and print a table of\n"
           "                     level, result, stars, simulated seconds and wall milliseconds;\n"
           "                     exit 1 when a level has no replay or its replay is not met\n"
           "  --replays DIR      the folder of level<N>.replay files for --autoplay and --monkey\n"
           "                     (default: tests/levels of the source tree)\n"
           "  --monkey SEED      with --headless: play the game from the splash with pseudo-random\n"
           "                     taps, drags, keys and gamepad buttons made from SEED, checking\n"
           "                     the save and the screens after every frame; print a summary;\n"
           "                     exit 1 with the seed, frame and broken invariant on a fault\n"
           "                     (--frames N, default 20000; without --data-dir the save is a\n"
           "                     fresh one in a temporary folder)\n"
           "  --save-states FILE with --monkey: after every frame that changed the save, write\n"
           "                     a record of what it holds to FILE (a kill harness compares a\n"
           "                     killed run's file with them; docs/monkey.md)\n"
           "  --record FILE      with --level N in a window: write the keys, gamepad and\n"
           "                     touches of the run to FILE as a replay, with an \"expect\"\n"
           "                     line for how the level ended\n"
           "  --check-level FILE load the level file FILE as the game does, print one line\n"
           "                     per fault (skipped objects, stars, keys and doors, spawns,\n"
           "                     switches, portals, objects outside the map) and exit 1 when\n"
           "                     there is one; may be given several times\n"
           "  --seed N           seed the random generator\n"
           "  --frames N         stop after N frames\n"
           "  --fullscreen       start in full screen (F11 or Alt+Enter toggles)\n"
           "  --screenshot FILE  save the frame after --frames N as PNG (needs a window)\n"
           "  --help             show this help\n"
           "  --version          print the version\n"
           "\n"
           "Keys:\n"
           "  arrows             walk and jump (a gamepad's d-pad, left stick and south button too);\n"
           "                     on the menus they move the highlight, Enter or Space presses it\n"
           "  Esc                back, pause, leave (gamepad: east button or Back)\n"
           "  M                  mute or unmute all sound\n"
           "  - and =            volume down and up (gamepad shoulder buttons on the menus)\n"
           "  F11, Alt+Enter     full screen on and off\n"
           "  F12                save a screenshot in the data folder\n"
           "  F3                 physics outlines and the renderer's draw counts (for level authors)\n"
           "\n"
           "Assets:\n"
           "  The first of these folders that holds asset-manifest.txt is used: --assets DIR,\n"
           "  $JUMPGAME_ASSETS, the executable's own folder, ../share/jumpgame beside it, and\n"
           "  the build tree. When none does, jumpgame names the folders it tried and exits 1.\n"
           "\n"
           "Files:\n"
           "  $XDG_DATA_HOME/jumpgame (~/.local/share/jumpgame)\n"
           "                     the data folder: save database jump.mqa, log jumpgame.log,\n"
           "                     screenshots, and extra gamepad mappings gamecontrollerdb.txt\n"
           "  $XDG_CONFIG_HOME/jumpgame/settings.ini (~/.config/jumpgame/settings.ini)\n"
           "                     settings: volume, window size and place, game switches\n"
           "  With --data-dir DIR, all of these are in DIR.\n"
           "\n"
           "Exit status:\n"
           "  0 on success; 1 when the game cannot do what it was asked (no assets, no data\n"
           "  folder, no display without --headless, ...); 2 for a bad command line.\n";
}

bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    // Starts at 1 because `argv[0]` is by convention the program's name. `value()` below moves `i`
    // too, so an option's value is not read again as an option.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Fetches the argument after the current option and steps past it, or fails with the
        // option's name when there is none. It takes the text as it stands: after `--data-dir`,
        // even "--headless" is a folder name.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        // Sets a flag without ending the pass, so a bad option later on the line still makes the
        // whole parse fail.
        if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--version") {
            out.version = true;
        } else if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--fullscreen") {
            out.fullscreen = true;
        } else if (arg == "--data-dir") {
            if (!value(v)) return false;
            out.dataDir = v;
        } else if (arg == "--assets") {
            if (!value(v)) return false;
            // An empty text can come from a quoted shell variable that is not set. It is refused
            // here because `findAssetFolders()` reads an empty option as "not given" and would go
            // on to the other folders.
            if (!*v) {
                error = "--assets needs a folder";
                return false;
            }
            out.assetsDir = v;
        } else if (arg == "--level") {
            if (!value(v)) return false;
            // The lower bound of 1 keeps 0 free to mean "no level", which the checks after the
            // loop rely on.
            if (!parseNumber(v, out.level, 1, 76)) {
                error = "--level takes a level number from 1 to 76";
                return false;
            }
        } else if (arg == "--cave") {
            out.cave = true;
        } else if (arg == "--replay") {
            if (!value(v)) return false;
            out.replayPath = v;
        } else if (arg == "--autoplay") {
            if (!value(v)) return false;
            std::string range = v;
            size_t dash = range.find('-');
            // Without a dash `find()` gives `npos` and `substr()` returns the whole text, so "5"
            // plays level 5 alone, while "3-7" splits into "3" and "7". In "3-" or "-3" one half
            // is empty, and `parseNumber()` refuses it.
            std::string first = range.substr(0, dash);
            std::string last = dash == std::string::npos ? first : range.substr(dash + 1);
            if (!parseNumber(first.c_str(), out.autoplayFirst, 1, 76) ||
                !parseNumber(last.c_str(), out.autoplayLast, 1, 76) || out.autoplayLast < out.autoplayFirst) {
                error = "--autoplay takes levels FIRST-LAST (or one level) from 1 to 76, FIRST <= LAST";
                // `parseNumber()` may have stored values before the test failed: "9-4" leaves 9
                // and 4. Both go back to 0, as a positive `autoplayFirst` means that autoplay was
                // asked for.
                out.autoplayFirst = out.autoplayLast = 0;
                return false;
            }
        } else if (arg == "--replays") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--replays needs a folder";
                return false;
            }
            out.replaysDir = v;
        } else if (arg == "--record") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--record needs a file";
                return false;
            }
            out.recordPath = v;
        } else if (arg == "--check-level") {
            if (!value(v)) return false;
            // Appends, so each use adds a file. The other options with a value overwrite it, and
            // the last one given counts.
            out.checkLevels.push_back(v);
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            // Parsed into a local so that the optional is filled by a valid number alone. The
            // range is all of `uint32_t`: 4294967295 passes, 4294967296 overflows and is refused.
            uint32_t seed = 0;
            if (!parseNumber(v, seed, 0u, 0xffffffffu)) {
                error = "--seed takes a whole number";
                return false;
            }
            out.seed = seed;
        } else if (arg == "--monkey") {
            if (!value(v)) return false;
            uint32_t seed = 0;
            if (!parseNumber(v, seed, 0u, 0xffffffffu)) {
                error = "--monkey takes a seed, a whole number";
                return false;
            }
            // Seed 0 turns the mode on like any other, because the checks below ask whether the
            // optional holds a value, not whether it is nonzero.
            out.monkeySeed = seed;
        } else if (arg == "--save-states") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--save-states needs a file";
                return false;
            }
            out.saveStatesPath = v;
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            // Zero is refused because in `frames` it stands for "no limit given".
            if (!parseNumber(v, out.frames, 1u, 100000000u)) {
                error = "--frames takes a positive whole number";
                return false;
            }
        } else if (arg == "--screenshot") {
            if (!value(v)) return false;
            out.screenshot = v;
        } else {
            // Reached by whatever matched no name exactly, including a bare word, an empty
            // argument and the joined form "--level=3".
            error = "unknown option " + arg;
            return false;
        }
    }
    // The combinations are checked after the loop, so the order of the options on the line does
    // not matter. When several rules are broken, the message is that of the first check to fail.
    if (out.cave && out.level > 0) {
        error = "--cave and --level both choose where the game starts; give one";
        return false;
    }
    if (out.autoplayFirst > 0 && !out.headless) {
        error = "--autoplay runs headless: add --headless";
        return false;
    }
    if (out.autoplayFirst > 0 && (!out.replayPath.empty() || out.level > 0 || out.cave)) {
        error = "--autoplay plays its own levels: leave out --replay, --level and --cave";
        return false;
    }
    // Recording demands a window and `--autoplay` demands headless, so these two cannot pass
    // together although no check names the pair.
    if (!out.recordPath.empty()) {
        if (out.headless) {
            error = "--record needs a window (leave out --headless)";
            return false;
        }
        // A level can come from a replay file too, but here it must be given by `--level`, since
        // recording and replaying exclude each other.
        if (out.level == 0) {
            error = "--record needs --level N: a replay is the run of one level";
            return false;
        }
        if (!out.replayPath.empty()) {
            error = "--record and --replay do not go together";
            return false;
        }
    }
    if (out.monkeySeed && !out.headless) {
        error = "--monkey runs headless: add --headless";
        return false;
    }
    // `--record` needs no mention in this list: it has been refused with `--headless` above, and
    // `--monkey` cannot get here without `--headless`.
    if (out.monkeySeed && (!out.replayPath.empty() || out.autoplayFirst > 0 || !out.checkLevels.empty() ||
                           out.level > 0 || out.cave)) {
        error =
            "--monkey plays the game from its first screen: leave out --replay, --autoplay, --check-level, "
            "--level and --cave";
        // Takes back the seed so that `out` no longer asks for a monkey run; the conflicting
        // options keep their values.
        out.monkeySeed.reset();
        return false;
    }
    // Has to follow the parsing of the whole line, since `--save-states` may stand before the
    // `--monkey` it depends on.
    if (!out.saveStatesPath.empty() && !out.monkeySeed) {
        error = "--save-states writes what a --monkey run saved: add --monkey SEED";
        return false;
    }
    // This also rules out screenshots with `--autoplay` and `--monkey`, as both have been held to
    // headless by now.
    if (!out.screenshot.empty() && out.headless) {
        error = "--screenshot needs a window (leave out --headless)";
        return false;
    }
    // Defaults are not filled in: an empty `replaysDir` or a `frames` of 0 goes out as it is, and
    // the caller has to give it its meaning.
    return true;
}

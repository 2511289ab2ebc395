#include "CommandLine.h"

#include <charconv>
#include <cstring>

namespace {

template <class T>
bool parseNumber(const char* text, T& value, T lo, T hi) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end && value >= lo && value <= hi;
}

}  // namespace

std::string commandLineHelp() {
    return "usage: jumpgame [options]\n"
           "  --headless         run without a window, sound device or drawing (dt 1/60)\n"
           "  --data-dir DIR     keep the save database, settings and log in DIR\n"
           "                     (default: $XDG_DATA_HOME/jumpgame or ~/.local/share/jumpgame)\n"
           "  --level N          start directly in level N (1-76)\n"
           "  --replay FILE      play the input events of FILE (1/60 s a frame, also in a\n"
           "                     window), print each player's final status and position and\n"
           "                     a \"result\" line; exit 1 when the replay's \"expect\" line\n"
           "                     is not met (level: --level N, else the replay's \"level\")\n"
           "  --seed N           seed the random generator\n"
           "  --frames N         stop after N frames\n"
           "  --fullscreen       start in full screen (F11 or Alt+Enter toggles)\n"
           "  --screenshot FILE  save the frame after --frames N as PNG (needs a window)\n"
           "  --help             show this help\n"
           "  --version          print the version\n";
}

bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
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
        } else if (arg == "--level") {
            if (!value(v)) return false;
            if (!parseNumber(v, out.level, 1, 76)) {
                error = "--level takes a level number from 1 to 76";
                return false;
            }
        } else if (arg == "--replay") {
            if (!value(v)) return false;
            out.replayPath = v;
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            uint32_t seed = 0;
            if (!parseNumber(v, seed, 0u, 0xffffffffu)) {
                error = "--seed takes a whole number";
                return false;
            }
            out.seed = seed;
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            if (!parseNumber(v, out.frames, 1u, 100000000u)) {
                error = "--frames takes a positive whole number";
                return false;
            }
        } else if (arg == "--screenshot") {
            if (!value(v)) return false;
            out.screenshot = v;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (!out.screenshot.empty() && out.headless) {
        error = "--screenshot needs a window (leave out --headless)";
        return false;
    }
    return true;
}

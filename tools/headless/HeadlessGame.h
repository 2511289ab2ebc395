// What a program that plays the game without its executable sets up: the benchmarks and the
// level authors' replay tools (level_planner, levels3_search, levelsim). The game's assets, a
// data folder of the program's own, no sound; a level built as the game builds it; the hidden
// window the GL benchmarks draw into.
#pragma once

#include <string>

namespace eng {
class SdlGLContext;
}

namespace headless {

// What a Game sets up beyond the files and a sound engine that plays nothing (`|` them together).
// kLog: log lines to stderr; without it they are dropped (a benchmark is not after missing art,
// and a search tool's output is read by a script).
inline constexpr unsigned kLog = 1;
// kText: fonts and the scene files' node kinds, as `jumpgame --headless` has them: text is laid
// out, so every size is the game's.
inline constexpr unsigned kText = 2;

// Made at the top of main(); at the end of it, it ends the director, the hub and what it set up,
// and removes the data folder. The data folder is made as /tmp/<name>-XXXXXX, so runs side by
// side never share a save; `assets`, when not empty, is searched before the game's own assets.
class Game {
public:
    explicit Game(const std::string& name, unsigned features = 0, const std::string& assets = "");
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // False (after a line on stderr) when the data folder could not be made.
    bool ready() const { return !dataDir_.empty(); }
    const std::string& dataDir() const { return dataDir_; }

private:
    std::string dataDir_;
    bool text_ = false;
};

// Builds the level as the game does and runs it on a fresh director. False when it cannot be
// built.
bool startLevel(int level);

// A hidden 1280 × 720 window with the GL renderer, made on first use and kept until the process
// ends; null without a display (run under xvfb-run -a).
eng::SdlGLContext* hiddenWindow();

}  // namespace headless

// The backends a window needs beyond the engine core: SDL's window with the GL renderer, the
// sound device (SDL_mixer) and SDL_ttf's text. They are built into a library of their own,
// loaded only when a window opens, so that a run without one (--headless, --autoplay,
// --check-level) maps none of the video, audio or GL libraries (about 60 of them) and starts
// in milliseconds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/platform/WindowPlatform.h"
#include "engine/render/FontRasterizer.h"

class WindowBackends {
public:
    virtual std::unique_ptr<eng::WindowPlatform> createPlatform(eng::WindowOptions options) const = 0;
    // The sound device; the null backend (and one log line) when none opens.
    virtual std::unique_ptr<eng::AudioEngine> createAudioEngine() const = 0;
    virtual std::unique_ptr<eng::FontRasterizer> createFontRasterizer() const = 0;

protected:
    ~WindowBackends() = default;
};

// The library's file name, and where it is looked for from the executable's folder: beside
// it (the build tree), then the installed tree's library folder.
inline constexpr const char* kWindowLibrary = "jumpgame-window.so";
std::vector<std::string> windowLibraryCandidates(const std::string& executableDir);

// Loads the library from the first candidate that has it; it stays loaded for the rest of the
// run. Null, with `error` naming each file tried and why it did not load, when none does.
const WindowBackends* loadWindowBackends(const std::string& executableDir, std::string& error);

// What the library exports: its backends, or null when it was built for another version of
// the game (its interfaces may differ).
extern "C" const WindowBackends* jumpgame_window_backends(const char* version);

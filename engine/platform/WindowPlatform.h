// A main loop with a window: what the application asks of it. The desktop backend (platform/sdl/)
// implements it; the application may reach that backend through a library it loads only when
// a window is wanted, so everything it needs of a window is in this interface.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/input/KeyCode.h"
#include "engine/platform/Application.h"

namespace eng {

// Where the window is when it is not full screen, and whether it is full screen.
struct WindowGeometry {
    std::optional<int> x, y;  // absent: centred on the first display
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
};

struct WindowOptions {
    std::string title = "My Game";
    int width = 1280;
    int height = 720;
    // A remembered position; ignored (centred) when the window would land on no display.
    std::optional<int> x, y;
    bool fullscreen = false;
    bool vsync = true;
    // Ends after this many frames (0: until the director ends or the window closes).
    unsigned frameLimit = 0;
    // Saves the last frame (frame frameLimit, or frame 1 without a limit) as PNG, then ends.
    std::string screenshotPath;
    bool hidden = false;
    // Above 0: every frame steps exactly this long (a replay gives the same run as headless),
    // and frames are paced to it in real time even with a frame limit.
    float fixedFrameTime = 0.f;
    // False: what is pressed in the window reaches nothing (keys, mouse, touches, the wheel,
    // game controllers), so input fed in by the caller (a replay) plays as recorded whatever
    // the hands do. The window's own keys (F11, Alt+Enter, F12) still work, and so do the keys
    // `passKey` lets through (ones that cannot change the run, such as the volume).
    bool liveInput = true;
    std::function<bool(KeyCode)> passKey;
    // PNG shown as the window icon (through the file search path); empty: none.
    std::string iconPath;
    // The window's class (X11) and application id (Wayland), by which desktops match the
    // window to its desktop entry; empty: the executable's name.
    std::string windowClass;
    // Extra game controller mappings (SDL's gamecontrollerdb.txt format), read when the file
    // exists. A file that cannot be read gives one log line; the built-in mappings stay.
    std::string controllerMappingsPath;
    // F12 saves the next frame as a PNG in this folder (empty: F12 does nothing) and reports
    // the file (empty when it failed) to onScreenshot.
    std::string screenshotDir;
    std::function<void(const std::string& path)> onScreenshot;
};

class WindowPlatform : public Platform {
public:
    // Opens the window and its GL context; run() does it when not done yet. False (and
    // failure() says why) when there is no display or no usable GL.
    virtual bool open() = 0;

    enum class Failure { None, NoDisplay, NoWindow, NoGL };
    virtual Failure failure() const = 0;
    // The windowed size and place (kept while full screen) and the full-screen state, as the
    // window last was; the options' values before the window opens.
    virtual WindowGeometry windowGeometry() const = 0;

    // Called before every frame with the frame number (from 1), after the window's events
    // were queued; a replay driver queues its input here.
    virtual void setBeforeFrame(std::function<void(unsigned)> fn) = 0;
    // Called after every frame (drawn, not yet shown) with the frame number.
    virtual void setAfterFrame(std::function<void(unsigned)> fn) = 0;
};

}  // namespace eng

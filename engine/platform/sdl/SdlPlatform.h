// The desktop platform: an SDL2 window with an OpenGL ES 2.0 context, the GL renderer, input
// (mouse = touch 0, fingers = touches 1.., keyboard, hot-plugged game controllers) and the
// main loop. The 1280 × 720 design area is stretched over the whole window (exact fit).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/base/Types.h"
#include "engine/input/KeyCode.h"
#include "engine/platform/Application.h"

namespace eng {

class GLES2Renderer;

// Where the window is when it is not full screen, and whether it is full screen.
struct WindowGeometry {
    std::optional<int> x, y;  // absent: centred on the first display
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
};

struct SdlPlatformOptions {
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

class SdlPlatform final : public Platform {
public:
    explicit SdlPlatform(SdlPlatformOptions options = {});
    ~SdlPlatform() override;
    // Starts SDL's video and opens the window and its GL context; run() does it when not done
    // yet. False (and failure() says why) when there is no display or no usable GL.
    bool open();
    int run(Application& app) override;

    enum class Failure { None, NoDisplay, NoWindow, NoGL };
    Failure failure() const { return failure_; }
    // The windowed size and place (kept while full screen) and the full-screen state, as the
    // window last was; the options' values before the window opens.
    WindowGeometry windowGeometry() const;

    // What F11 and F12 do, for the running window (from the frame hooks, say).
    void setFullscreen(bool on);
    bool isFullscreen() const;
    // Saves the next frame into options.screenshotDir (nothing without one).
    void requestScreenshot();
    // The game controllers in use: a pad plugged in counts once its device event was handled.
    size_t controllerCount() const;

    // The folder of the running executable (SDL's base path, with a trailing '/'), or empty.
    static std::string executableDir();
    // The next F12-style screenshot path in a folder: "screenshot-YYYYMMDD-HHMMSS.png", with a
    // number added when that name is taken.
    static std::string screenshotFileIn(const std::string& dir);
    // Called before every frame with the frame number (from 1), after the window's events
    // were queued; a replay driver queues its input here.
    void setBeforeFrame(std::function<void(unsigned)> fn) { beforeFrame_ = std::move(fn); }
    // Called after every frame (drawn, not yet shown) with the frame number.
    void setAfterFrame(std::function<void(unsigned)> fn) { afterFrame_ = std::move(fn); }

    // Window point (pixels from the top-left) to design coordinates (y up) under exact fit.
    static Vec2 windowToDesign(float x, float y, int windowWidth, int windowHeight, const Size& design);

private:
    void updateSizes();
    void rememberWindowed();

    struct State;
    SdlPlatformOptions options_;
    Failure failure_ = Failure::None;
    std::unique_ptr<State> s_;
    std::function<void(unsigned)> beforeFrame_;
    std::function<void(unsigned)> afterFrame_;
};

// A window (hidden by default) with a current GL ES 2 context and an initialised renderer
// installed as the director's renderer; for render tests and benchmarks.
class SdlGLContext {
public:
    SdlGLContext();
    ~SdlGLContext();
    SdlGLContext(const SdlGLContext&) = delete;
    SdlGLContext& operator=(const SdlGLContext&) = delete;

    // False and one log line when no window or context can be made (no display).
    bool create(int width, int height, bool hidden = true, bool vsync = false);
    GLES2Renderer* renderer() const { return renderer_.get(); }
    void swap();
    void destroy();

private:
    void* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<GLES2Renderer> renderer_;
};

}  // namespace eng

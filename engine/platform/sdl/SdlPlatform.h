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
#include "engine/platform/WindowPlatform.h"

namespace eng {

class GLES2Renderer;

class SdlPlatform final : public WindowPlatform {
public:
    explicit SdlPlatform(WindowOptions options = {});
    ~SdlPlatform() override;
    // Starts SDL's video and opens the window and its GL context.
    bool open() override;
    int run(Application& app) override;

    Failure failure() const override { return failure_; }
    WindowGeometry windowGeometry() const override;

    // What F11 and F12 do, for the running window (from the frame hooks, say).
    void setFullscreen(bool on);
    bool isFullscreen() const;
    // Saves the next frame into options.screenshotDir (nothing without one).
    void requestScreenshot();
    // The game controllers in use: a pad plugged in counts once its device event was handled.
    size_t controllerCount() const;

    // The next F12-style screenshot path in a folder: "screenshot-YYYYMMDD-HHMMSS.png", with a
    // number added when that name is taken.
    static std::string screenshotFileIn(const std::string& dir);
    void setBeforeFrame(std::function<void(unsigned)> fn) override { beforeFrame_ = std::move(fn); }
    void setAfterFrame(std::function<void(unsigned)> fn) override { afterFrame_ = std::move(fn); }

    // Window point (pixels from the top-left) to design coordinates (y up) under exact fit.
    static Vec2 windowToDesign(float x, float y, int windowWidth, int windowHeight, const Size& design);

private:
    void updateSizes();
    void rememberWindowed();

    struct State;
    WindowOptions options_;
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

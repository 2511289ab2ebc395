// The desktop platform: an SDL2 window with an OpenGL ES 2.0 context, the GL renderer, input
// (mouse = touch 0, fingers = touches 1.., keyboard, hot-plugged game controllers) and the
// main loop. The 1280 × 720 design area is stretched over the whole window (exact fit).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Types.h"
#include "engine/platform/Application.h"

namespace eng {

class GLES2Renderer;

struct SdlPlatformOptions {
    std::string title = "My Game";
    int width = 1280;
    int height = 720;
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
};

class SdlPlatform final : public Platform {
public:
    explicit SdlPlatform(SdlPlatformOptions options = {});
    ~SdlPlatform() override;
    int run(Application& app) override;
    // Called before every frame with the frame number (from 1), after the window's events
    // were queued; a replay driver queues its input here.
    void setBeforeFrame(std::function<void(unsigned)> fn) { beforeFrame_ = std::move(fn); }
    // Called after every frame (drawn, not yet shown) with the frame number.
    void setAfterFrame(std::function<void(unsigned)> fn) { afterFrame_ = std::move(fn); }

    // Window point (pixels from the top-left) to design coordinates (y up) under exact fit.
    static Vec2 windowToDesign(float x, float y, int windowWidth, int windowHeight, const Size& design);

private:
    struct State;
    SdlPlatformOptions options_;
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

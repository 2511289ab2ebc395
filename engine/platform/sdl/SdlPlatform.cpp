#include "engine/platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <algorithm>
#include <map>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/input/KeyCode.h"
#include "engine/render/Image.h"
#include "engine/render/gles2/GLES2Renderer.h"

namespace eng {

namespace {

void setContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

KeyCode mapKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_LEFT:
            return KeyCode::LEFT_ARROW;
        case SDLK_RIGHT:
            return KeyCode::RIGHT_ARROW;
        case SDLK_UP:
            return KeyCode::UP_ARROW;
        case SDLK_DOWN:
            return KeyCode::DOWN_ARROW;
        case SDLK_SPACE:
            return KeyCode::SPACE;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::ENTER;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::ESCAPE;
        case SDLK_a:
            return KeyCode::A;
        case SDLK_d:
            return KeyCode::D;
        case SDLK_w:
            return KeyCode::W;
        case SDLK_s:
            return KeyCode::S;
        case SDLK_p:
            return KeyCode::P;
        case SDLK_r:
            return KeyCode::R;
        default:
            return KeyCode::NONE;
    }
}

// What one game controller holds down, by source, so the d-pad and the stick can both steer.
struct PadState {
    SDL_GameController* controller = nullptr;
    bool dpadLeft = false, dpadRight = false, stickLeft = false, stickRight = false;
    bool south = false, east = false, back = false;
};

// Stick hysteresis: pressed beyond the first, released inside the second.
constexpr int kStickPress = 16000;
constexpr int kStickRelease = 8000;

}  // namespace

struct SdlPlatform::State {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GLES2Renderer> renderer;
    bool vsyncActive = false;
    bool fullscreen = false;
    bool background = false;
    bool quit = false;
    bool mouseDown = false;
    std::map<SDL_JoystickID, PadState> pads;
    bool heldLeft = false, heldRight = false, heldUp = false, heldEscape = false;
    std::map<SDL_FingerID, int> fingers;
    bool videoStarted = false;
};

SdlPlatform::SdlPlatform(SdlPlatformOptions options)
    : options_(std::move(options)), s_(std::make_unique<State>()) {}

SdlPlatform::~SdlPlatform() {
    for (auto& [id, pad] : s_->pads)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
    s_->pads.clear();
    if (Director* d = Director::getInstanceIfExists())
        if (d->getRenderer() == s_->renderer.get()) d->setRenderer(nullptr);
    s_->renderer.reset();
    if (s_->context) SDL_GL_DeleteContext(s_->context);
    if (s_->window) SDL_DestroyWindow(s_->window);
    if (s_->videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

Vec2 SdlPlatform::windowToDesign(float x, float y, int windowWidth, int windowHeight, const Size& design) {
    if (windowWidth <= 0 || windowHeight <= 0) return {};
    return {x * design.width / float(windowWidth),
            (float(windowHeight) - y) * design.height / float(windowHeight)};
}

int SdlPlatform::run(Application& app) {
    State& s = *s_;
    Director* director = Director::getInstance();
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        log("SdlPlatform: SDL does not start: %s", SDL_GetError());
        return 1;
    }
    s.videoStarted = true;
    setContextAttributes();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    s.fullscreen = options_.fullscreen;
    s.window = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options_.width, options_.height, flags);
    if (!s.window) {
        log("SdlPlatform: no window: %s", SDL_GetError());
        return 1;
    }
    s.context = SDL_GL_CreateContext(s.window);
    if (!s.context) {
        log("SdlPlatform: no OpenGL ES 2.0 context: %s", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(s.window, s.context);
    s.vsyncActive = options_.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!options_.vsync) SDL_GL_SetSwapInterval(0);

    s.renderer = std::make_unique<GLES2Renderer>();
    if (!s.renderer->init()) return 1;
    auto updateSizes = [&] {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(s.window, &w, &h);
        s.renderer->setWindowPixelSize(w, h);
        s.renderer->setDesignSize(director->getWinSize());
    };
    updateSizes();
    director->setRenderer(s.renderer.get());

    if (!app.applicationDidFinishLaunching()) {
        log("SdlPlatform: the application did not start");
        return 1;
    }
    Size design = director->getWinSize();
    s.renderer->setDesignSize(design);

    auto toDesign = [&](int x, int y) {
        int w = 0, h = 0;
        SDL_GetWindowSize(s.window, &w, &h);
        return windowToDesign(float(x), float(y), w, h, director->getWinSize());
    };
    auto toggleFullscreen = [&] {
        s.fullscreen = !s.fullscreen;
        SDL_SetWindowFullscreen(s.window, s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        updateSizes();
    };
    auto enterBackground = [&] {
        if (s.background) return;
        s.background = true;
        app.applicationDidEnterBackground();
    };
    auto enterForeground = [&] {
        if (!s.background) return;
        s.background = false;
        app.applicationWillEnterForeground();
    };
    auto updatePadKeys = [&] {
        bool left = false, right = false, up = false, escape = false;
        for (const auto& [id, p] : s.pads) {
            left |= p.dpadLeft || p.stickLeft;
            right |= p.dpadRight || p.stickRight;
            up |= p.south;
            escape |= p.east || p.back;
        }
        auto send = [&](bool now, bool& held, KeyCode key) {
            if (now != held) director->queueKey(key, now);
            held = now;
        };
        send(left, s.heldLeft, KeyCode::LEFT_ARROW);
        send(right, s.heldRight, KeyCode::RIGHT_ARROW);
        send(up, s.heldUp, KeyCode::UP_ARROW);
        send(escape, s.heldEscape, KeyCode::ESCAPE);
    };

    auto handle = [&](const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                s.quit = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        updateSizes();
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        enterBackground();
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        enterForeground();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (e.key.repeat) break;
                bool down = e.type == SDL_KEYDOWN;
                SDL_Keycode k = e.key.keysym.sym;
                if (k == SDLK_F11 ||
                    ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))) {
                    if (down) toggleFullscreen();
                    break;
                }
                KeyCode code = mapKey(k);
                if (code != KeyCode::NONE) director->queueKey(code, down);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                s.mouseDown = true;
                director->queueTouch(Director::TouchPhase::Began, 0, toDesign(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || !s.mouseDown) break;
                director->queueTouch(Director::TouchPhase::Moved, 0, toDesign(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !s.mouseDown)
                    break;
                s.mouseDown = false;
                director->queueTouch(Director::TouchPhase::Ended, 0, toDesign(e.button.x, e.button.y));
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
                director->queueScroll(flip * float(e.wheel.x), flip * float(e.wheel.y));
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                Size d = director->getWinSize();
                Vec2 p(e.tfinger.x * d.width, (1.f - e.tfinger.y) * d.height);
                auto it = s.fingers.find(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN) {
                    if (it != s.fingers.end()) break;
                    int id = 1;  // the smallest free id; 0 is the mouse
                    for (bool used = true; used; ++id) {
                        used = false;
                        for (const auto& [f, fid] : s.fingers) used |= fid == id;
                        if (!used) break;
                    }
                    s.fingers[e.tfinger.fingerId] = id;
                    director->queueTouch(Director::TouchPhase::Began, id, p);
                } else if (it != s.fingers.end()) {
                    bool up = e.type == SDL_FINGERUP;
                    director->queueTouch(up ? Director::TouchPhase::Ended : Director::TouchPhase::Moved,
                                         it->second, p);
                    if (up) s.fingers.erase(it);
                }
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                    if (s.pads.count(id)) {
                        SDL_GameControllerClose(c);
                    } else {
                        s.pads[id].controller = c;
                        log("SdlPlatform: game controller %s connected", SDL_GameControllerName(c));
                    }
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED: {
                auto it = s.pads.find(e.cdevice.which);
                if (it != s.pads.end()) {
                    SDL_GameControllerClose(it->second.controller);
                    s.pads.erase(it);
                    updatePadKeys();
                }
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                auto it = s.pads.find(e.cbutton.which);
                if (it == s.pads.end()) break;
                bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
                PadState& p = it->second;
                switch (e.cbutton.button) {
                    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                        p.dpadLeft = down;
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                        p.dpadRight = down;
                        break;
                    case SDL_CONTROLLER_BUTTON_A:
                        p.south = down;
                        break;
                    case SDL_CONTROLLER_BUTTON_B:
                        p.east = down;
                        break;
                    case SDL_CONTROLLER_BUTTON_BACK:
                        p.back = down;
                        break;
                    default:
                        break;
                }
                updatePadKeys();
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                auto it = s.pads.find(e.caxis.which);
                if (it == s.pads.end() || e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) break;
                PadState& p = it->second;
                int v = e.caxis.value;
                if (v <= -kStickPress) p.stickLeft = true;
                if (v >= kStickPress) p.stickRight = true;
                if (v > -kStickRelease) p.stickLeft = false;
                if (v < kStickRelease) p.stickRight = false;
                updatePadKeys();
                break;
            }
            default:
                break;
        }
    };

    const Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    unsigned frame = 0;
    unsigned shotFrame = options_.screenshotPath.empty() ? 0 : std::max(1u, options_.frameLimit);
    int exitCode = 0;
    while (!s.quit && !director->isEnding()) {
        SDL_Event e;
        if (!director->isAnimating()) {
            // In the background: no frames, just wait for the window to come back.
            if (SDL_WaitEventTimeout(&e, 100)) handle(e);
            while (SDL_PollEvent(&e)) handle(e);
            last = SDL_GetPerformanceCounter();
            continue;
        }
        while (SDL_PollEvent(&e)) handle(e);
        if (s.quit) break;

        Uint64 now = SDL_GetPerformanceCounter();
        float dt = float(double(now - last) / double(frequency));
        last = now;
        // The first frame and stalls (dragging the window, a debugger) would hand physics a huge
        // step; a tiny one would waste a frame.
        dt = frame == 0 ? director->getAnimationInterval() : std::clamp(dt, 1.f / 1000.f, 0.1f);
        if (options_.fixedFrameTime > 0.f) dt = options_.fixedFrameTime;
        if (director->getWinSize() != design) {
            design = director->getWinSize();
            s.renderer->setDesignSize(design);
        }
        if (beforeFrame_) beforeFrame_(frame + 1);
        director->stepFrame(dt);
        ++frame;
        if (afterFrame_) afterFrame_(frame);

        if (frame == shotFrame) {
            int w = s.renderer->getWindowPixelWidth(), h = s.renderer->getWindowPixelHeight();
            std::vector<uint8_t> rgba;
            if (s.renderer->readPixels(0, 0, 0, w, h, rgba) &&
                Image(w, h, std::move(rgba)).saveToFile(options_.screenshotPath)) {
                log("SdlPlatform: saved frame %u to %s", frame, options_.screenshotPath.c_str());
            } else {
                log("SdlPlatform: could not save the screenshot %s", options_.screenshotPath.c_str());
                exitCode = 1;
            }
            break;
        }
        SDL_GL_SwapWindow(s.window);
        if (options_.frameLimit && frame >= options_.frameLimit) break;
        if (!s.vsyncActive) {
            double spent = double(SDL_GetPerformanceCounter() - now) / double(frequency);
            const double interval =
                options_.fixedFrameTime > 0.f ? options_.fixedFrameTime : director->getAnimationInterval();
            double wait = interval - spent;
            if (wait > 0.001 && (options_.frameLimit == 0 || options_.fixedFrameTime > 0.f))
                SDL_Delay(Uint32(wait * 1000.0));
        }
    }
    director->setRenderer(nullptr);
    return exitCode;
}

// --- test and benchmark context ---

SdlGLContext::SdlGLContext() = default;
SdlGLContext::~SdlGLContext() {
    destroy();
}

bool SdlGLContext::create(int width, int height, bool hidden, bool vsync) {
    destroy();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("SdlGLContext: SDL video does not start: %s", SDL_GetError());
        return false;
    }
    setContextAttributes();
    Uint32 flags = SDL_WINDOW_OPENGL | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    SDL_Window* window =
        SDL_CreateWindow("render", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (!window) {
        log("SdlGLContext: no window: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    window_ = window;
    context_ = SDL_GL_CreateContext(window);
    if (!context_) {
        log("SdlGLContext: no OpenGL ES 2.0 context: %s", SDL_GetError());
        destroy();
        return false;
    }
    SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context_));
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    renderer_ = std::make_unique<GLES2Renderer>();
    if (!renderer_->init()) {
        destroy();
        return false;
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    renderer_->setWindowPixelSize(w, h);
    renderer_->setDesignSize(Director::getInstance()->getWinSize());
    Director::getInstance()->setRenderer(renderer_.get());
    return true;
}

void SdlGLContext::swap() {
    if (window_) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

void SdlGLContext::destroy() {
    if (renderer_) {
        if (Director* d = Director::getInstanceIfExists())
            if (d->getRenderer() == renderer_.get()) d->setRenderer(nullptr);
        renderer_.reset();
    }
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    if (window_) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    window_ = nullptr;
}

}  // namespace eng

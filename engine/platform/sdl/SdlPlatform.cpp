/*
 * Runs the game in an SDL window with an OpenGL ES 2.0 context. open() builds the video subsystem,
 * window, context and renderer in that order, since each needs the one before; run() then launches
 * the application and loops: drain SDL events into the director's input queue, step one frame,
 * take a wanted screenshot, swap, and wait if the display did not do the pacing. State holds what
 * events and frames share: window, renderer, full-screen state, pads and fingers. The separate
 * SdlGLContext sets up the same kind of context without a loop, leaving frames and swaps to its
 * caller.
 */
#include "engine/platform/sdl/SdlPlatform.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/input/KeyCode.h"
#include "engine/render/Image.h"
#include "engine/render/gles2/GLES2Renderer.h"

namespace eng {

namespace {

// SDL reads these attributes when it creates a window, so both callers set them before
// SDL_CreateWindow; later changes would not reach an existing window.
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

// SDL falls back to its off-screen driver when it reaches no display; that "window" shows
// nothing to anyone, so it counts as no display unless it was asked for by name.
bool invisibleDriver(const char* driver) {
    // The environment variable may hold a list, hence the substring search: "x11,offscreen" counts
    // as asking for "offscreen" by name.
    if (!driver) return true;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return false;
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    return !wanted || std::strstr(wanted, driver) == nullptr;
}

// Whether an EWMH window manager runs on the X display. SDL's full screen is a request to the
// window manager; without one nothing resizes the window (the picture stays at the old size,
// and SDL believes the new one). SDL loads Xlib at run time, so its copy is borrowed here.
bool x11HasWindowManager() {
    // RTLD_NOLOAD only finds a library that is already in the process and loads nothing, but it
    // does take a reference, which the dlclose at the end gives back.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return true;  // cannot tell: trust the window manager
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using RootWindow = unsigned long (*)(void*);
    using GetProperty = int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long,
                                unsigned long*, int*, unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(xlib, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(xlib, "XCloseDisplay"));
    auto internAtom = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
    auto rootWindow = reinterpret_cast<RootWindow>(dlsym(xlib, "XDefaultRootWindow"));
    auto getProperty = reinterpret_cast<GetProperty>(dlsym(xlib, "XGetWindowProperty"));
    auto xfree = reinterpret_cast<Free>(dlsym(xlib, "XFree"));
    // Stays true when a symbol is missing or no second connection to the display opens, so doubt
    // leads to the ordinary full-screen request rather than the emulated one.
    bool found = true;
    if (openDisplay && closeDisplay && internAtom && rootWindow && getProperty && xfree) {
        if (void* display = openDisplay(nullptr)) {
            found = false;
            constexpr unsigned long kWindowType = 33;  // XA_WINDOW
            // The 1 asks only for an existing atom. On a server where nobody has ever named it the
            // result is 0, which already means that no such window manager has run.
            unsigned long check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", 1);
            unsigned long type = 0, items = 0, after = 0;
            int format = 0;
            unsigned char* data = nullptr;
            // Asks for one item of window type on the root window, where an EWMH window manager
            // announces itself. The call returns 0 on success even if the property is absent, so
            // the item count decides. The returned buffer belongs to Xlib and goes back through
            // XFree.
            if (check != 0 && getProperty(display, rootWindow(display), check, 0, 1, 0, kWindowType, &type,
                                          &format, &items, &after, &data) == 0) {
                found = items == 1;
                if (data) xfree(data);
            }
            closeDisplay(display);
        }
    }
    dlclose(xlib);
    return found;
}

// The display a rectangle overlaps most, or -1 when it overlaps none.
int displayShowing(const SDL_Rect& r) {
    int best = -1, bestArea = 0;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds, overlap;
        // Skips a display whose bounds cannot be read or that the rectangle misses altogether. On
        // a 1920x1080 display at the origin, a 1280x720 window at x = 1870 overlaps by only 50
        // pixels in width and fails the next test.
        if (SDL_GetDisplayBounds(i, &bounds) != 0 || !SDL_IntersectRect(&r, &bounds, &overlap)) continue;
        // At least a grip's worth must show, or the player cannot reach the window.
        if (overlap.w < 64 || overlap.h < 32) continue;
        if (overlap.w * overlap.h > bestArea) {
            bestArea = overlap.w * overlap.h;
            best = i;
        }
    }
    return best;
}

// Copies the image into a new surface that the caller must free; null when SDL cannot create one.
// Rows are copied one at a time because a surface's pitch may be larger than width * 4, while the
// image rows are read as tightly packed RGBA.
SDL_Surface* surfaceFromImage(const Image& image) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, image.getWidth(), image.getHeight(), 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    for (int y = 0; y < image.getHeight(); ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch,
                    image.getData() + size_t(y) * image.getWidth() * 4, size_t(image.getWidth()) * 4);
    return surface;
}

// Works on key codes, which follow the keyboard layout, not on physical positions. Several keys
// share one result, such as the main and keypad Enter, or plus and equals. NONE marks a key the
// game does not use, and run() drops it.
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
        case SDLK_m:
            return KeyCode::M;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            return KeyCode::MINUS;
        case SDLK_EQUALS:
        case SDLK_PLUS:
        case SDLK_KP_PLUS:
            return KeyCode::EQUALS;
        case SDLK_F3:
            return KeyCode::F3;
        default:
            return KeyCode::NONE;
    }
}

// What one game controller holds down, by source, so the d-pad and the stick can both steer.
struct PadState {
    // Open for as long as the entry is in State::pads; closed when the device is removed or the
    // platform is destroyed.
    SDL_GameController* controller = nullptr;
    bool dpadLeft = false, dpadRight = false, dpadUp = false, dpadDown = false, stickLeft = false,
         stickRight = false;
    // Named by position: south is SDL's A button, east its B. East and back both end up as ESCAPE
    // in updatePadKeys.
    bool south = false, east = false, back = false, start = false, leftShoulder = false,
         rightShoulder = false;
};

// Stick hysteresis: pressed beyond the first, released inside the second.
constexpr int kStickPress = 16000;
constexpr int kStickRelease = 8000;

}  // namespace

// Everything that outlives a single call of open(), run() or an event handler. Keeping it here
// keeps SDL and renderer members out of the class itself.
struct SdlPlatform::State {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GLES2Renderer> renderer;
    // True only when vsync was wanted and the driver accepted it; otherwise run() waits out the
    // rest of each frame itself.
    bool vsyncActive = false;
    bool fullscreen = false;
    // Full screen as a borderless window over the display, when no window manager does it.
    bool emulatedFullscreen = false;
    // The windowed size and place, kept while full screen.
    WindowGeometry windowed;
    // Set by requestScreenshot and taken back by run() after the next stepped frame, when there is
    // a finished picture to read.
    bool screenshotWanted = false;
    // Minimising a window usually brings a focus loss as well; this flag makes sure the
    // application hears of one change only once.
    bool background = false;
    bool quit = false;
    bool mouseDown = false;
    // Keyed by joystick instance id, which is what button, axis and removal events carry.
    std::map<SDL_JoystickID, PadState> pads;
    // The merged state of all pads as last passed on. updatePadKeys compares against it and queues
    // a key only when it changes.
    bool heldLeft = false, heldRight = false, heldSouth = false, heldEscape = false, heldEnter = false;
    bool heldLeftShoulder = false, heldRightShoulder = false, heldPadUp = false, heldPadDown = false;
    // SDL's finger id to the small touch id given to the director. Touch id 0 is left for the
    // mouse.
    std::map<SDL_FingerID, int> fingers;
    // Tells the destructor that there is a successful SDL_InitSubSystem to balance.
    bool videoStarted = false;
};

// The windowed geometry starts from the options so that windowGeometry() has an answer before any
// window exists.
SdlPlatform::SdlPlatform(WindowOptions options)
    : options_(std::move(options)), s_(std::make_unique<State>()) {
    s_->windowed.x = options_.x;
    s_->windowed.y = options_.y;
    s_->windowed.width = options_.width;
    s_->windowed.height = options_.height;
    s_->windowed.fullscreen = options_.fullscreen;
}

// Tears down in reverse order of dependence: the pads while their subsystem still runs, the
// renderer while its GL context exists, then context, window and subsystems. The director loses
// its pointer first, but only if it still points at this renderer, so that another one installed
// meanwhile stays.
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

// Stretches the window onto the design area and turns y around, since SDL counts it downwards and
// the design upwards. In a 1280x720 window with a 640x360 design, (320, 180) becomes (160, 270). A
// window without area gives the origin instead of a division by zero.
Vec2 SdlPlatform::windowToDesign(float x, float y, int windowWidth, int windowHeight, const Size& design) {
    if (windowWidth <= 0 || windowHeight <= 0) return {};
    return {x * design.width / float(windowWidth),
            (float(windowHeight) - y) * design.height / float(windowHeight)};
}

WindowGeometry SdlPlatform::windowGeometry() const {
    WindowGeometry g = s_->windowed;
    g.fullscreen = s_->window ? s_->fullscreen : options_.fullscreen;
    return g;
}

// Builds a name from the local time to the second. If that file exists, "-2", "-3" and so on are
// appended until a name is free, so two shots within one second do not overwrite each other. The
// error code keeps exists() from throwing; a folder that cannot be examined counts as having no
// such file.
std::string SdlPlatform::screenshotFileIn(const std::string& dir) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = dir;
    if (!base.empty() && base.back() != '/') base += '/';
    base += std::string("screenshot-") + stamp;
    std::string path = base + ".png";
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(path, ec); ++n) path = base + "-" + std::to_string(n) + ".png";
    return path;
}

bool SdlPlatform::open() {
    State& s = *s_;
    if (s.window) return true;
    // Fingers arrive as touch events of their own. Without these hints SDL would also report a
    // finger as a mouse, and a mouse as a finger, and one press would reach the game twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Without a runtime directory no Wayland compositor can be reached, and the Wayland
    // library says so on stderr; the other drivers are asked quietly.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("XDG_RUNTIME_DIR"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    if (!options_.windowClass.empty()) {
        // SDL reads these from the environment when it makes the window; a value the player
        // set stays.
        setenv("SDL_VIDEO_X11_WMCLASS", options_.windowClass.c_str(), 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", options_.windowClass.c_str(), 0);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        log("SdlPlatform: no display to open a window on (%s)", SDL_GetError());
        failure_ = Failure::NoDisplay;
        return false;
    }
    // Set before the driver check, since the subsystems are running from here on and must be shut
    // down even if open() fails further along.
    s.videoStarted = true;
    if (invisibleDriver(SDL_GetCurrentVideoDriver())) {
        log("SdlPlatform: no display to open a window on (SDL found only its \"%s\" driver)",
            SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none");
        failure_ = Failure::NoDisplay;
        return false;
    }
    if (!options_.controllerMappingsPath.empty()) {
        std::error_code ec;
        // A file that is not there is no error and is passed over without a log line.
        if (std::filesystem::exists(options_.controllerMappingsPath, ec)) {
            int added = SDL_GameControllerAddMappingsFromFile(options_.controllerMappingsPath.c_str());
            if (added < 0)
                log("SdlPlatform: cannot read the controller mappings %s (%s); the built-in ones stay",
                    options_.controllerMappingsPath.c_str(), SDL_GetError());
            else
                log("SdlPlatform: %d controller mappings from %s", added,
                    options_.controllerMappingsPath.c_str());
        }
    }

    setContextAttributes();
    // With high-DPI allowed, the drawable may have more pixels than the window has units. The
    // renderer therefore works with the drawable size, while mouse positions are scaled by the
    // window size.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    // The remembered place counts only as a pair, and only if enough of the window would show on
    // some display, for instance not on a monitor that has since been unplugged.
    if (options_.x && options_.y) {
        SDL_Rect wanted{*options_.x, *options_.y, options_.width, options_.height};
        if (displayShowing(wanted) >= 0) {
            x = *options_.x;
            y = *options_.y;
        }
    }
    s.window = SDL_CreateWindow(options_.title.c_str(), x, y, options_.width, options_.height, flags);
    if (!s.window) {
        log("SdlPlatform: no window: %s", SDL_GetError());
        failure_ = Failure::NoWindow;
        return false;
    }
    SDL_SetWindowMinimumSize(s.window, 320, 180);
    // The icon is optional: if it cannot be loaded or converted, the window simply opens without
    // it. SDL makes its own copy, so the surface can be freed at once.
    if (!options_.iconPath.empty()) {
        if (std::unique_ptr<Image> icon = Image::fromFile(options_.iconPath)) {
            if (SDL_Surface* surface = surfaceFromImage(*icon)) {
                SDL_SetWindowIcon(s.window, surface);
                SDL_FreeSurface(surface);
            }
        }
    }
    s.context = SDL_GL_CreateContext(s.window);
    if (!s.context) {
        log("SdlPlatform: no OpenGL ES 2.0 context: %s", SDL_GetError());
        failure_ = Failure::NoGL;
        return false;
    }
    SDL_GL_MakeCurrent(s.window, s.context);
    // SDL returns 0 when the interval was accepted. A driver may refuse it, and run() must then
    // pace the frames itself.
    s.vsyncActive = options_.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!options_.vsync) SDL_GL_SetSwapInterval(0);
    s.renderer = std::make_unique<GLES2Renderer>();
    // The renderer looks up its GL functions through SDL, which needs the context to be current by
    // now.
    if (!s.renderer->init(SDL_GL_GetProcAddress)) {
        failure_ = Failure::NoGL;
        return false;
    }
    int px = 0, py = 0;
    // Reads back where the window really is: a centred one only now has coordinates, and the
    // window manager may have chosen another place or size.
    SDL_GetWindowPosition(s.window, &px, &py);
    s.windowed.x = px;
    s.windowed.y = py;
    SDL_GetWindowSize(s.window, &s.windowed.width, &s.windowed.height);
    return true;
}

// Passes the drawable size in pixels and the design size to the renderer. Does nothing until both
// window and renderer exist.
void SdlPlatform::updateSizes() {
    State& s = *s_;
    if (!s.window || !s.renderer) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(s.window, &w, &h);
    s.renderer->setWindowPixelSize(w, h);
    s.renderer->setDesignSize(Director::getInstance()->getWinSize());
}

// The windowed size and place, remembered while the window is not full screen (nor
// maximised), so full screen and the next start go back to them.
void SdlPlatform::rememberWindowed() {
    State& s = *s_;
    // The full-screen, maximised or minimised size must not replace the remembered one, or there
    // would be no normal size to return to.
    if (!s.window || s.fullscreen ||
        (SDL_GetWindowFlags(s.window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)))
        return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(s.window, &x, &y);
    s.windowed.x = x;
    s.windowed.y = y;
    SDL_GetWindowSize(s.window, &s.windowed.width, &s.windowed.height);
}

bool SdlPlatform::isFullscreen() const {
    return s_->fullscreen;
}

// Does nothing without a window or when the state is already as asked. The way in is recorded in
// emulatedFullscreen, because the way out has to undo the same thing.
void SdlPlatform::setFullscreen(bool on) {
    State& s = *s_;
    if (!s.window || on == s.fullscreen) return;
    if (on) {
        // Must come before the flag is set, since rememberWindowed ignores a window marked as full
        // screen.
        rememberWindowed();
        s.fullscreen = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        // The window manager is looked for only under the x11 driver and afresh on each switch, as
        // one may have started or ended since.
        s.emulatedFullscreen = driver && std::strcmp(driver, "x11") == 0 && !x11HasWindowManager();
        if (s.emulatedFullscreen) {
            SDL_Rect bounds;
            // SDL gives a negative index when it cannot tell the display; the first one is used
            // then.
            int display = std::max(0, SDL_GetWindowDisplayIndex(s.window));
            if (SDL_GetDisplayBounds(display, &bounds) == 0) {
                SDL_SetWindowBordered(s.window, SDL_FALSE);
                SDL_SetWindowPosition(s.window, bounds.x, bounds.y);
                SDL_SetWindowSize(s.window, bounds.w, bounds.h);
            }
        } else {
            // The desktop variant covers the display at its current resolution and does not switch
            // the video mode.
            SDL_SetWindowFullscreen(s.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
    } else {
        s.fullscreen = false;
        if (s.emulatedFullscreen)
            SDL_SetWindowBordered(s.window, SDL_TRUE);
        else
            SDL_SetWindowFullscreen(s.window, 0);
        s.emulatedFullscreen = false;
        // Some window managers leave the window at the screen's size; put it back.
        SDL_SetWindowSize(s.window, s.windowed.width, s.windowed.height);
        // Both coordinates must be known; until then the window stays where the system puts it.
        if (s.windowed.x && s.windowed.y) SDL_SetWindowPosition(s.window, *s.windowed.x, *s.windowed.y);
    }
    updateSizes();
}

// Only raises a flag, as the picture has to be read between drawing a frame and swapping it.
// Without a screenshot folder the request is dropped.
void SdlPlatform::requestScreenshot() {
    if (!options_.screenshotDir.empty()) s_->screenshotWanted = true;
}

size_t SdlPlatform::controllerCount() const {
    return s_->pads.size();
}

// Returns 0 after a normal end, and 1 when the window or the application does not start or the
// screenshot asked for in the options cannot be saved. The lambdas below capture locals by
// reference and are used only inside this call.
int SdlPlatform::run(Application& app) {
    State& s = *s_;
    Director* director = Director::getInstance();
    if (!open()) return 1;

    // Full screen is entered here rather than in open(), so a caller that only opens the window
    // gets it in its windowed size.
    if (options_.fullscreen) setFullscreen(true);
    updateSizes();
    // Installed before the application launches, so that its start-up code already finds a
    // renderer in the director.
    director->setRenderer(s.renderer.get());

    if (!app.applicationDidFinishLaunching()) {
        log("SdlPlatform: the application did not start");
        return 1;
    }
    // Read again because the application may have set its own design size while launching.
    Size design = director->getWinSize();
    s.renderer->setDesignSize(design);

    // Uses the window size and not the drawable size, because SDL reports mouse positions in
    // window units.
    auto toDesign = [&](int x, int y) {
        int w = 0, h = 0;
        SDL_GetWindowSize(s.window, &w, &h);
        return windowToDesign(float(x), float(y), w, h, director->getWinSize());
    };
    // Without live input only the caller's input (a replay's) reaches the game.
    auto queueKey = [&](KeyCode key, bool down) {
        if (options_.liveInput || (options_.passKey && options_.passKey(key))) director->queueKey(key, down);
    };
    // Guards mouse presses, the wheel and touches. Motion and release need no check of their own:
    // they count only after an accepted press has set mouseDown.
    const bool pointer = options_.liveInput;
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
    // Rebuilds the key state from all pads and queues the differences. Call it after any change to
    // s.pads, including a removal.
    auto updatePadKeys = [&] {
        bool left = false, right = false, south = false, escape = false, enter = false, leftShoulder = false,
             rightShoulder = false, padUp = false, padDown = false;
        // A key is down while any source on any pad holds it. With the d-pad and the stick both to
        // the left, letting go of one changes nothing; the key goes up when the second is released
        // too.
        for (const auto& [id, p] : s.pads) {
            left |= p.dpadLeft || p.stickLeft;
            right |= p.dpadRight || p.stickRight;
            padUp |= p.dpadUp;
            padDown |= p.dpadDown;
            south |= p.south;
            escape |= p.east || p.back;
            enter |= p.start;
            leftShoulder |= p.leftShoulder;
            rightShoulder |= p.rightShoulder;
        }
        auto send = [&](bool now, bool& held, KeyCode key) {
            // The held state is updated even if queueKey filters the key out, so a blocked press
            // is not tried again on the next event.
            if (now != held) queueKey(key, now);
            held = now;
        };
        send(left, s.heldLeft, KeyCode::LEFT_ARROW);
        send(right, s.heldRight, KeyCode::RIGHT_ARROW);
        // A is Space: it jumps in a level as Space does, and presses the highlighted button on
        // the menus, where the arrows move the highlight.
        send(south, s.heldSouth, KeyCode::SPACE);
        send(escape, s.heldEscape, KeyCode::ESCAPE);
        // Start confirms, as Enter does: it starts the level on the confirmation panel.
        send(enter, s.heldEnter, KeyCode::ENTER);
        send(leftShoulder, s.heldLeftShoulder, KeyCode::PAD_LEFT_SHOULDER);
        send(rightShoulder, s.heldRightShoulder, KeyCode::PAD_RIGHT_SHOULDER);
        // Up and down on the d-pad have codes of their own and are not sent as arrow keys, unlike
        // left and right.
        send(padUp, s.heldPadUp, KeyCode::PAD_UP);
        send(padDown, s.heldPadDown, KeyCode::PAD_DOWN);
    };

    auto handle = [&](const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                // Only marks the end; the frame loop looks at the flag once the event queue is
                // empty.
                s.quit = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        // The renderer needs the new size in full screen as well, whereas
                        // rememberWindowed filters out the states it must not keep.
                        updateSizes();
                        rememberWindowed();
                        break;
                    case SDL_WINDOWEVENT_MOVED:
                        rememberWindowed();
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // This reports the change to the application. Whether frames stop is
                        // decided by the director's isAnimating, which the loop below asks.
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
                // Auto-repeat is dropped, so a key held down gives the game one press and one
                // release.
                if (e.key.repeat) break;
                bool down = e.type == SDL_KEYDOWN;
                SDL_Keycode k = e.key.keysym.sym;
                // The window's own keys are taken out before the mapping and act on the press.
                // Their release is swallowed too, so that Alt+Enter does not reach the game as
                // ENTER.
                if (k == SDLK_F11 ||
                    ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))) {
                    if (down) setFullscreen(!s.fullscreen);
                    break;
                }
                if (k == SDLK_F12) {
                    if (down) requestScreenshot();
                    break;
                }
                KeyCode code = mapKey(k);
                if (code != KeyCode::NONE) queueKey(code, down);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                // Only the left button acts as a touch. Mouse events that SDL derives from a
                // finger are ignored here as well, whatever the hints achieved.
                if (!pointer || e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                s.mouseDown = true;
                director->queueTouch(Director::TouchPhase::Began, 0, toDesign(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                // Movement matters only as a drag; without a button down there is no touch to
                // move.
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
                if (!pointer || e.wheel.which == SDL_TOUCH_MOUSEID) break;
                // A system with reversed scrolling reports the opposite sign and marks the event
                // as flipped. Turning it back gives one direction everywhere: a flipped y of 1 is
                // queued as -1.
                const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
                director->queueScroll(flip * float(e.wheel.x), flip * float(e.wheel.y));
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                if (!pointer) break;
                Size d = director->getWinSize();
                // Finger positions run from 0 to 1 across the window with y downwards. In a
                // 640x360 design, (0.25, 0.25) becomes (160, 270).
                Vec2 p(e.tfinger.x * d.width, (1.f - e.tfinger.y) * d.height);
                auto it = s.fingers.find(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN) {
                    // A second press of a finger that is already down is ignored; it would
                    // otherwise get a new id and leave the first touch without an end.
                    if (it != s.fingers.end()) break;
                    int id = 1;  // the smallest free id; 0 is the mouse
                    // Tries 1, 2, 3 and so on until no finger holds the id. With 1 and 2 taken,
                    // the third pass finds 3 free and leaves by the break, which skips the loop's
                    // ++id. Once finger 1 lifts, the next finger gets 1 again.
                    for (bool used = true; used; ++id) {
                        used = false;
                        for (const auto& [f, fid] : s.fingers) used |= fid == id;
                        if (!used) break;
                    }
                    s.fingers[e.tfinger.fingerId] = id;
                    director->queueTouch(Director::TouchPhase::Began, id, p);
                } else if (it != s.fingers.end()) {
                    bool up = e.type == SDL_FINGERUP;
                    // Movement and release of an unknown finger never get here. The entry is
                    // erased only after queueing, because the call still reads its touch id.
                    director->queueTouch(up ? Director::TouchPhase::Ended : Director::TouchPhase::Moved,
                                         it->second, p);
                    if (up) s.fingers.erase(it);
                }
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // For this event "which" is a device index, which may shift as devices come and
                // go, so the lasting instance id is fetched from the opened controller.
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                    // Opening a controller twice only raises SDL's reference count. The extra
                    // reference is given back and the existing entry, with its held buttons,
                    // stays.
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
                    // The removed pad sends no more button releases, so any key that it alone held
                    // is released here.
                    updatePadKeys();
                }
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                auto it = s.pads.find(e.cbutton.which);
                // Events from a controller that was not opened, or that is already gone, are
                // ignored.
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
                    case SDL_CONTROLLER_BUTTON_DPAD_UP:
                        p.dpadUp = down;
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                        p.dpadDown = down;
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
                    case SDL_CONTROLLER_BUTTON_START:
                        p.start = down;
                        break;
                    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
                        p.leftShoulder = down;
                        break;
                    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
                        p.rightShoulder = down;
                        break;
                    default:
                        break;
                }
                updatePadKeys();
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                auto it = s.pads.find(e.caxis.which);
                // Only the horizontal axis of the left stick steers; the other axes, triggers
                // included, are ignored.
                if (it == s.pads.end() || e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) break;
                PadState& p = it->second;
                int v = e.caxis.value;
                // Between the two limits the last state holds. A reading of 17000 presses right,
                // 10000 keeps it, 7000 releases it; coming from rest, 10000 does nothing. A flick
                // from one side straight to the other is handled in one event, since each side is
                // released as soon as the stick leaves its range.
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

    // A frame the device cannot start on yet is not drawn (nor shown); the screenshots below
    // read the window through the renderer, which draws such a frame first.
    director->setSkippingBusyFrames(true);
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    unsigned frame = 0;
    // 0 means no screenshot, as the comparison below starts with frame 1. A path without a frame
    // limit gives 1, a limit of 300 gives frame 300.
    unsigned shotFrame = options_.screenshotPath.empty() ? 0 : std::max(1u, options_.frameLimit);
    int exitCode = 0;
    while (!s.quit && !director->isEnding()) {
        SDL_Event e;
        if (!director->isAnimating()) {
            // In the background: no frames, just wait for the window to come back.
            if (SDL_WaitEventTimeout(&e, 100)) handle(e);
            while (SDL_PollEvent(&e)) handle(e);
            // Time spent in the background must not count as the length of the next frame. The
            // wait above ends after 100 ms at the latest, so the loop also notices an ending
            // director when no event arrives.
            last = SDL_GetPerformanceCounter();
            continue;
        }
        while (SDL_PollEvent(&e)) handle(e);
        if (s.quit) break;

        Uint64 now = SDL_GetPerformanceCounter();
        // Seconds since the previous frame began. The limits that follow turn a stall of 3 s into
        // a step of 0.1 s, so the game slows down for a moment and does not jump.
        float dt = float(double(now - last) / double(frequency));
        last = now;
        // The first frame and stalls (dragging the window, a debugger) would hand physics a huge
        // step; a tiny one would waste a frame.
        dt = frame == 0 ? director->getAnimationInterval() : std::clamp(dt, 1.f / 1000.f, 0.1f);
        // Comes last on purpose: a fixed step replaces the measured one, the first frame's
        // included, so the run does not depend on the machine's speed.
        if (options_.fixedFrameTime > 0.f) dt = options_.fixedFrameTime;
        // The application may change the design size while running, and no window event tells of
        // that.
        if (director->getWinSize() != design) {
            design = director->getWinSize();
            s.renderer->setDesignSize(design);
        }
        // The counter goes up only after the step, hence the + 1: both callbacks receive the same
        // number for the same frame.
        if (beforeFrame_) beforeFrame_(frame + 1);
        director->stepFrame(dt);
        ++frame;
        if (afterFrame_) afterFrame_(frame);

        if (frame == shotFrame) {
            // Read before the swap, because the content of the back buffer is undefined
            // afterwards. The image is built and written only if the pixels could be read.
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
        if (s.screenshotWanted) {
            // Cleared before the attempt, so one request gives one try even if saving fails.
            s.screenshotWanted = false;
            std::string path = screenshotFileIn(options_.screenshotDir);
            int w = s.renderer->getWindowPixelWidth(), h = s.renderer->getWindowPixelHeight();
            std::vector<uint8_t> rgba;
            bool saved =
                s.renderer->readPixels(0, 0, 0, w, h, rgba) && Image(w, h, std::move(rgba)).saveToFile(path);
            if (saved)
                log("SdlPlatform: screenshot saved to %s", path.c_str());
            else
                log("SdlPlatform: could not save the screenshot %s", path.c_str());
            if (options_.onScreenshot) options_.onScreenshot(saved ? path : std::string());
        }
        // An undrawn frame is not shown either, and without a swap nothing waits for the
        // display: the frame is paced below as without vsync.
        const bool shown = !director->isFrameSkipped();
        if (shown) SDL_GL_SwapWindow(s.window);
        // Tested after the swap, so the last frame still reaches the window.
        if (options_.frameLimit && frame >= options_.frameLimit) break;
        if (!s.vsyncActive || !shown) {
            // Counted from the start of this frame, so updating, drawing and any screenshot are
            // taken off the wait.
            double spent = double(SDL_GetPerformanceCounter() - now) / double(frequency);
            const double interval =
                options_.fixedFrameTime > 0.f ? options_.fixedFrameTime : director->getAnimationInterval();
            double wait = interval - spent;
            // At 60 frames per second with 4 ms spent, about 12.67 ms remain and SDL_Delay gets
            // 12, as the cast drops the fraction. A remainder of 1 ms or less is not worth a
            // sleep. With a frame limit and no fixed step there is no wait at all, so such a run
            // finishes as fast as it can.
            if (wait > 0.001 && (options_.frameLimit == 0 || options_.fixedFrameTime > 0.f))
                SDL_Delay(Uint32(wait * 1000.0));
        }
    }
    // Takes a last reading while the window still exists, so that windowGeometry() can be asked
    // after the loop, for example to save it for the next start.
    rememberWindowed();
    director->setSkippingBusyFrames(false);
    // The renderer belongs to this object, so the director must not keep the pointer beyond the
    // run.
    director->setRenderer(nullptr);
    return exitCode;
}

// --- test and benchmark context ---

SdlGLContext::SdlGLContext() = default;
SdlGLContext::~SdlGLContext() {
    destroy();
}

// May be called again: what an earlier call built is destroyed first. Unlike SdlPlatform::open it
// takes whatever video driver SDL finds, the off-screen one included. On success the renderer is
// installed in the director and already has its sizes.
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
        // destroy() shuts the subsystem down only when window_ is set, which it is not yet, so
        // this path has to do it by hand.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Stored before the context is made, so that the failures below can leave the whole clean-up
    // to destroy().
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
    if (!renderer_->init(SDL_GL_GetProcAddress)) {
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

// Can be called in any state and more than once, since every step checks its member and clears it.
// The renderer goes first, while its context is alive. A set window_ also stands for one started
// video subsystem, which is why the two end together.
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

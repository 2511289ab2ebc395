// The director runs scenes and frames. One frame (stepFrame) is:
//   queued input events → queued main-thread functions → scheduler (updates, timers,
//   actions) → draw (when a renderer is set) → autorelease pool drain.
// With setSkippingBusyFrames on, the draw is left out while the graphics device is still
// drawing the last frame (it would only queue behind it, and a software rasteriser takes its
// cores from everything else); the step itself always runs, and the next frame drawn shows
// the state as it is then.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/Types.h"
#include "engine/input/KeyCode.h"

namespace eng {

class ActionManager;
class EventDispatcher;
class Node;
class Renderer;
class Scene;
class Scheduler;

class Director {
public:
    static Director* getInstance();
    // Drops every scene, timer, action and listener; for tests and process exit.
    static void destroyInstance();
    // The director if one exists, without creating it (for destructors running at shutdown).
    static Director* getInstanceIfExists();

    // Enters the first scene at once (later calls act like replaceScene).
    void runWithScene(Scene* scene);
    // The swap happens at the start of the next frame.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return runningScene_; }
    // The scene waiting for the next frame's swap, or null.
    Scene* getNextScene() const { return nextScene_; }

    void setDesignResolutionSize(float width, float height) { designSize_ = {width, height}; }
    Size getWinSize() const { return designSize_; }
    Size getVisibleSize() const { return designSize_; }
    Vec2 getVisibleOrigin() const { return {}; }

    void setAnimationInterval(float seconds) { animationInterval_ = seconds; }
    float getAnimationInterval() const { return animationInterval_; }
    // Background: the main loop stops calling stepFrame until startAnimation.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // Asks the main loop to end after the current frame.
    void end() { ending_ = true; }
    bool isEnding() const { return ending_; }

    void stepFrame(float dt);
    unsigned getTotalFrames() const { return totalFrames_; }
    // Frames drawn by stepFrame and drawSkippedFrame (at most one a step).
    unsigned getDrawnFrames() const { return drawnFrames_; }

    // Off by default (every step draws); the window's loop turns it on.
    void setSkippingBusyFrames(bool on) { skippingBusyFrames_ = on; }
    bool isSkippingBusyFrames() const { return skippingBusyFrames_; }
    // Whether the last step left its frame undrawn, so the window shows an older one.
    bool isFrameSkipped() const { return frameSkipped_; }
    // Draws the last step's frame if it was left undrawn: for anything about to show or read
    // the window's pixels (a screenshot, a test). The GL renderer calls it before it reads the
    // window back.
    void drawSkippedFrame();
    // dt of the frame being run.
    float getDeltaTime() const { return deltaTime_; }

    // Thread-safe; the function runs on the main thread in the next frame.
    void runOnMainThread(std::function<void()> fn);

    // Input, queued from the platform (design coordinates) and dispatched in the next frame.
    enum class TouchPhase { Began, Moved, Ended, Cancelled };
    void queueTouch(TouchPhase phase, int id, const Vec2& designPosition);
    void queueKey(KeyCode key, bool pressed);
    // A turn of the mouse wheel, in notches (see EventMouse).
    void queueScroll(float scrollX, float scrollY);

    // One input event as the frame hands it to the listeners (touches one by one).
    struct DispatchedInput {
        enum class Kind { Key, Touch, Scroll };
        Kind kind = Kind::Key;
        KeyCode key = KeyCode::NONE;           // Key
        bool pressed = false;                  // Key
        TouchPhase phase = TouchPhase::Began;  // Touch
        int id = 0;                            // Touch
        Vec2 position;                         // Touch: design pixels; Scroll: notches
    };
    // Sees every input event just before it is dispatched, in dispatch order (recording a
    // replay takes the input there, so it plays back exactly as it was played). Empty: none.
    void setInputObserver(std::function<void(const DispatchedInput&)> observer) {
        inputObserver_ = std::move(observer);
    }

    Scheduler* getScheduler() const { return scheduler_; }
    ActionManager* getActionManager() const { return actionManager_; }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_.get(); }

    void setRenderer(Renderer* renderer) {
        renderer_ = renderer;
        frameSkipped_ = false;
    }
    Renderer* getRenderer() const { return renderer_; }

    // Draws the running scene into the renderer (used by stepFrame and by screen captures).
    void drawScene();

    // A node kept above every scene (toasts, dialogs of the host): entered while set, updated
    // with the scheduler, drawn after the running scene, and its scene-graph listeners are asked
    // before the scene's. Retained; null removes it.
    void setOverlayNode(Node* node);
    Node* getOverlayNode() const { return overlayNode_; }

private:
    Director();
    ~Director();
    void swapScenes();
    void dispatchQueuedInput();
    void runQueuedFunctions();

    struct QueuedInput {
        bool isKey = false;
        bool isScroll = false;
        TouchPhase phase = TouchPhase::Began;
        int id = 0;
        Vec2 position;
        KeyCode key{};
        bool pressed = false;
    };
    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    Node* overlayNode_ = nullptr;
    Size designSize_{1280.f, 720.f};
    float animationInterval_ = 1.f / 60.f;
    bool animating_ = true;
    bool ending_ = false;
    unsigned totalFrames_ = 0;
    unsigned drawnFrames_ = 0;
    bool skippingBusyFrames_ = false;
    bool frameSkipped_ = false;
    float deltaTime_ = 0.f;
    Scheduler* scheduler_ = nullptr;
    ActionManager* actionManager_ = nullptr;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    Renderer* renderer_ = nullptr;
    std::mutex queueMutex_;
    std::vector<std::function<void()>> mainThreadQueue_;
    std::vector<QueuedInput> inputQueue_;
    std::function<void(const DispatchedInput&)> inputObserver_;
};

}  // namespace eng

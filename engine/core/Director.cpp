/*
 * Runs the main loop around one shared director. Each stepFrame() swaps in a pending scene,
 * dispatches queued input, runs functions queued for the main thread, updates the scheduler (which
 * drives the action manager), draws, and drains the autorelease pool. Other threads reach the loop
 * only through queues guarded by queueMutex_, which are swapped out under the lock and worked
 * through without it. Scenes and the overlay node are retained while held here, and they get their
 * enter, exit and cleanup calls from this code.
 */
#include "engine/core/Director.h"

#include <atomic>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/core/ActionManager.h"
#include "engine/core/JobQueue.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Transition.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Renderer.h"

namespace eng {

namespace {
// Atomic because runOnMainThread may be called from workers while the main thread creates
// the director; nodes are only ever touched on the main thread.
std::atomic<Director*> g_director{nullptr};
// Serialises creation only; once the director exists, getInstance() does not take it.
std::mutex g_creationMutex;
}  // namespace

// Checks twice. The first load is the fast path; the second, under the lock, catches a director
// made while this thread waited. The release store pairs with the acquire loads, so a thread that
// sees the pointer also sees a fully constructed object.
Director* Director::getInstance() {
    Director* d = g_director.load(std::memory_order_acquire);
    if (d) return d;
    std::lock_guard<std::mutex> lock(g_creationMutex);
    d = g_director.load(std::memory_order_acquire);
    if (!d) {
        ENG_ASSERT_MAIN_THREAD("making the director");
        d = new Director();
        g_director.store(d, std::memory_order_release);
    }
    return d;
}

// For callers that must not bring a director into being, for example during shutdown. Returns null
// when there is none.
Director* Director::getInstanceIfExists() {
    return g_director.load(std::memory_order_acquire);
}

// Takes things down from the outside in: workers, queues, overlay, scenes, actions and timers,
// autoreleased objects, listeners, and the director last. The pointer stays published until nearly
// the end, so that exit and cleanup code can still reach the director.
void Director::destroyInstance() {
    Director* d = g_director.load(std::memory_order_acquire);
    if (!d) return;
    // A job handing its result back must not find the director half gone.
    if (JobQueue* jobs = JobQueue::getInstanceIfExists()) jobs->waitUntilIdle();
    // Queued functions may hold references (captured RefPtrs); drop them first.
    {
        // Declared outside the locked block, so the functions are destroyed after the unlock. A
        // captured object's destructor may call runOnMainThread(), which would deadlock on a held
        // queueMutex_.
        std::vector<std::function<void()>> dropped;
        {
            std::lock_guard<std::mutex> lock(d->queueMutex_);
            dropped.swap(d->mainThreadQueue_);
            d->inputQueue_.clear();
        }
    }
    d->setOverlayNode(nullptr);
    // A pending scene has not been made the running one, so it only gives back its reference.
    if (d->nextScene_) {
        Scene* next = d->nextScene_;
        d->nextScene_ = nullptr;
        next->release();
    }
    if (Scene* running = d->runningScene_) {
        // Cleared before the exit calls, so code run by them no longer finds a running scene.
        d->runningScene_ = nullptr;
        if (running->isRunning()) {
            running->onExitTransitionDidStart();
            running->onExit();
        }
        running->cleanup();
        running->release();
    }
    d->actionManager_->removeAllActions();
    d->scheduler_->unscheduleAll();
    // Drained while g_director is still set: a destructor that calls getInstance() gets this
    // director and does not create a second one.
    AutoreleasePool::instance().drain();
    d->eventDispatcher_->removeAllEventListeners();
    g_director.store(nullptr, std::memory_order_release);
    delete d;
}

Director::Director() {
    scheduler_ = new Scheduler();
    actionManager_ = new ActionManager();
    eventDispatcher_ = std::make_unique<EventDispatcher>();
    ActionManager* am = actionManager_;
    // The callback holds a bare pointer to the action manager, so the destructor must unschedule
    // it before giving up its reference.
    scheduler_->scheduleUpdate(am, PRIORITY_SYSTEM, false, [am](float dt) { am->update(dt); });
}

Director::~Director() {
    eventDispatcher_.reset();
    scheduler_->unscheduleAll();
    // Nodes that outlive the director (held by game singletons) still hold references.
    actionManager_->release();
    scheduler_->release();
}

// Starts the first scene at once instead of at the next frame. If a scene is already running, the
// call becomes a replaceScene().
void Director::runWithScene(Scene* scene) {
    ENG_ASSERT_MAIN_THREAD("Director::runWithScene");
    if (!scene) {
        log("Director::runWithScene: null scene");
        return;
    }
    if (runningScene_) {
        replaceScene(scene);
        return;
    }
    if (nextScene_ && nextScene_ != scene) nextScene_->release();
    // nextScene_ owns one reference. If this scene is already pending, that reference exists and
    // must not be taken twice.
    if (nextScene_ != scene) scene->retain();
    nextScene_ = scene;
    swapScenes();
}

// Only records the scene; the swap happens at the start of the next stepFrame(), so a scene can
// ask for its own replacement from a callback without being torn down under it. Of several calls
// in a frame the last one wins, and the earlier pending scene is released.
void Director::replaceScene(Scene* scene) {
    ENG_ASSERT_MAIN_THREAD("Director::replaceScene");
    if (!scene) {
        log("Director::replaceScene: null scene");
        return;
    }
    if (scene == nextScene_) return;
    if (scene == runningScene_) {
        log("Director::replaceScene: the scene is already running");
        return;
    }
    scene->retain();
    if (nextScene_) nextScene_->release();
    nextScene_ = scene;
}

// Needs a non-null nextScene_. Normally the old scene exits, is cleaned up and released, and the
// new one enters. An incoming fade instead takes over the old scene still running, and a scene
// handed over by a finished fade is not entered a second time.
void Director::swapScenes() {
    Scene* old = runningScene_;
    Scene* next = nextScene_;
    auto* incomingFade = dynamic_cast<TransitionFade*>(next);
    auto* outgoingFade = dynamic_cast<TransitionFade*>(old);
    // A fade ending hands over its in scene, which already entered during the fade.
    bool alreadyEntered = outgoingFade && outgoingFade->getInScene() == next && next->isRunning();

    if (old && !incomingFade) {
        if (old->isRunning()) {
            old->onExitTransitionDidStart();
            old->onExit();
        }
        old->cleanup();
    }
    nextScene_ = nullptr;
    // The reference moves along with the pointer from nextScene_ to runningScene_, so no retain is
    // needed.
    runningScene_ = next;
    if (old) {
        if (incomingFade) {
            // The outgoing scene keeps running under the curtain; the fade owns it now.
            if (incomingFade->outScene_) incomingFade->outScene_->release();
            incomingFade->outScene_ = old;
        } else {
            old->release();
        }
    }
    if (!alreadyEntered) next->onEnter();
    // onEnter() runs scene code, so the scene is checked again before it is told that the
    // transition is over.
    if (runningScene_ == next && next->isRunning()) next->onEnterTransitionDidFinish();
}

// The order matters: a new scene is in place before input arrives, and input and queued functions
// take effect in this frame's update and drawing.
void Director::stepFrame(float dt) {
    ENG_ASSERT_MAIN_THREAD("Director::stepFrame");
    deltaTime_ = dt;
    if (nextScene_) swapScenes();
    dispatchQueuedInput();
    runQueuedFunctions();
    scheduler_->update(dt);
    if (renderer_) {
        // Only the drawing is skipped; the updates above have run. The flag lets
        // drawSkippedFrame() catch up later.
        if (skippingBusyFrames_ && renderer_->isBusyWithLastFrame())
            frameSkipped_ = true;
        else
            drawScene();
    }
    // Autoreleased objects that nobody retained during the frame are let go here, after drawing.
    AutoreleasePool::instance().drain();
    ++totalFrames_;
}

void Director::drawScene() {
    if (!renderer_) return;
    renderer_->beginFrame(Color4F{0.f, 0.f, 0.f, 1.f});
    // The overlay is visited after the scene and so is drawn on top of it.
    if (runningScene_) runningScene_->visit(*renderer_, AffineTransform::IDENTITY);
    if (overlayNode_) overlayNode_->visit(*renderer_, AffineTransform::IDENTITY);
    renderer_->endFrame();
    frameSkipped_ = false;
    ++drawnFrames_;
}

// Draws the state of the last update if its drawing was skipped. drawScene() clears the flag, so a
// second call does nothing.
void Director::drawSkippedFrame() {
    if (frameSkipped_) drawScene();
}

// May be called from other threads. Even on the main thread the function does not run at once but
// when the queue is next worked through.
void Director::runOnMainThread(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(queueMutex_);
    mainThreadQueue_.push_back(std::move(fn));
}

void Director::runQueuedFunctions() {
    // Swapping the queue out keeps the lock short and lets the functions call runOnMainThread()
    // themselves.
    std::vector<std::function<void()>> queue;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue.swap(mainThreadQueue_);
    }
    // Functions queued by these functions run next frame.
    for (auto& fn : queue) fn();
}

// Stores the touch for the next frame. The entry is filled in before the lock is taken, and order
// of arrival is kept across touches, keys and scrolling.
void Director::queueTouch(TouchPhase phase, int id, const Vec2& designPosition) {
    QueuedInput in;
    in.phase = phase;
    in.id = id;
    in.position = designPosition;
    std::lock_guard<std::mutex> lock(queueMutex_);
    inputQueue_.push_back(in);
}

void Director::queueKey(KeyCode key, bool pressed) {
    QueuedInput in;
    in.isKey = true;
    in.key = key;
    in.pressed = pressed;
    std::lock_guard<std::mutex> lock(queueMutex_);
    inputQueue_.push_back(in);
}

void Director::queueScroll(float scrollX, float scrollY) {
    QueuedInput in;
    in.isScroll = true;
    // The position field carries the scroll amounts here, and dispatchQueuedInput() reads them
    // back from it.
    in.position = Vec2(scrollX, scrollY);
    std::lock_guard<std::mutex> lock(queueMutex_);
    inputQueue_.push_back(in);
}

namespace {
EventTouch::EventCode toCode(Director::TouchPhase phase) {
    switch (phase) {
        case Director::TouchPhase::Began:
            return EventTouch::EventCode::BEGAN;
        case Director::TouchPhase::Moved:
            return EventTouch::EventCode::MOVED;
        case Director::TouchPhase::Ended:
            return EventTouch::EventCode::ENDED;
        case Director::TouchPhase::Cancelled:
            return EventTouch::EventCode::CANCELLED;
    }
    // Reached only by a value outside the enumerators, which is treated as a cancelled touch.
    return EventTouch::EventCode::CANCELLED;
}
}  // namespace

void Director::dispatchQueuedInput() {
    std::vector<QueuedInput> queue;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue.swap(inputQueue_);
    }
    // The observer sees the whole batch, entry by entry and ungrouped, before any of it is
    // dispatched.
    if (inputObserver_) {
        for (const QueuedInput& in : queue) {
            DispatchedInput seen;
            seen.kind = in.isKey      ? DispatchedInput::Kind::Key
                        : in.isScroll ? DispatchedInput::Kind::Scroll
                                      : DispatchedInput::Kind::Touch;
            seen.key = in.key;
            seen.pressed = in.pressed;
            seen.phase = in.phase;
            seen.id = in.id;
            seen.position = in.position;
            inputObserver_(seen);
        }
    }
    // Consecutive touches of one phase (distinct ids) form one multi-touch event.
    size_t i = 0;
    while (i < queue.size()) {
        const QueuedInput& in = queue[i];
        if (in.isKey) {
            eventDispatcher_->dispatchKey(in.key, in.pressed);
            ++i;
            continue;
        }
        if (in.isScroll) {
            eventDispatcher_->dispatchScroll(in.position.x, in.position.y);
            ++i;
            continue;
        }
        // Example: Began 0, Began 1, Moved 0, Moved 1, Moved 0 becomes three events: Began with
        // both ids, Moved with both, and Moved with 0 alone.
        std::vector<std::pair<int, Vec2>> points{{in.id, in.position}};
        size_t j = i + 1;
        for (; j < queue.size(); ++j) {
            const QueuedInput& o = queue[j];
            if (o.isKey || o.isScroll || o.phase != in.phase) break;
            bool duplicate = false;
            for (const auto& p : points) duplicate = duplicate || p.first == o.id;
            // A second entry for the same id is a later position of that finger. It starts a new
            // event, so no movement is lost or reordered.
            if (duplicate) break;
            points.emplace_back(o.id, o.position);
        }
        eventDispatcher_->dispatchTouches(toCode(in.phase), points);
        i = j;
    }
}

// Swaps the node drawn above every scene; null just removes it. The overlay has no parent to pass
// on enter and exit calls, so the director makes them, and scene changes leave it alone.
void Director::setOverlayNode(Node* node) {
    if (node == overlayNode_) return;
    if (Node* old = overlayNode_) {
        overlayNode_ = nullptr;
        if (old->isRunning()) {
            old->onExitTransitionDidStart();
            old->onExit();
        }
        old->cleanup();
        old->release();
    }
    if (node) {
        if (node->getParent()) {
            log("Director::setOverlayNode: the node already has a parent");
            return;
        }
        node->retain();
        overlayNode_ = node;
        node->onEnter();
        // onEnter() may itself have set another overlay; this node has then already exited.
        if (overlayNode_ == node) node->onEnterTransitionDidFinish();
    }
}

}  // namespace eng

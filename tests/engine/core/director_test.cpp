/*
 * Steps the director one frame at a time and checks what a frame does and in what order. Helper
 * scenes and nodes write what happens to them into vectors owned by the test, and test renderers
 * record the quads or count the frames they are given. Scene changes and functions queued with
 * runOnMainThread take effect in a later step, so the tests make the call, step, then look. The
 * renderers are locals, so the director is given null before they go out of scope. The thread
 * tests have no fixture and destroy the director themselves.
 */
#include "engine/core/Director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Transition.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/null/NullRenderer.h"
#include "tests/support/DirectorFixture.h"
#include "tests/support/RecordingRenderer.h"

using namespace eng;

namespace {

class DirectorTest : public testenv::DirectorFixture {
protected:
    std::vector<std::string> log;  // outlives TearDown, where the last scene exits
};

// Draws one quad with its bottom-left corner at the node's world origin.
struct TaggedQuad : Node {
    void draw(Renderer& renderer, const AffineTransform& transform) override {
        QuadCommand q;
        // The origin put through the world transform gives the node's position. All four corners
        // get that same point, so a test can read it from any vertex.
        const Vec2 at = transform.apply(Vec2());
        for (Vertex& v : q.vertices) {
            v.x = at.x;
            v.y = at.y;
        }
        renderer.drawQuad(q);
    }
};

// A scene that writes its life-cycle calls to a shared log. Each override logs first and then
// calls the base, which does the real work; without that call the scene would not enter or exit
// properly.
struct LifeLog : Scene {
    static LifeLog* make(std::vector<std::string>* log, const std::string& name) {
        auto* s = createObject<LifeLog>();
        // The log has to be set before the scene is handed to the director, since the overrides
        // write through this pointer without checking it.
        s->log = log;
        s->setName(name);
        return s;
    }
    void onEnter() override {
        log->push_back("enter " + getName());
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        log->push_back("ready " + getName());
        Scene::onEnterTransitionDidFinish();
    }
    void onExit() override {
        log->push_back("exit " + getName());
        Scene::onExit();
    }
    void cleanup() override {
        log->push_back("cleanup " + getName());
        Scene::cleanup();
    }
    std::vector<std::string>* log = nullptr;
};

TEST_F(DirectorTest, ReplaceSceneSwapsAtTheStartOfTheNextFrame) {
    auto* first = LifeLog::make(&log, "first");
    director->replaceScene(first);
    // The call only notes the new scene; the old one keeps running until the next step.
    EXPECT_EQ(director->getRunningScene(), scene);
    step();
    EXPECT_EQ(director->getRunningScene(), first);

    auto* second = LifeLog::make(&log, "second");
    int firstTimer = 0;
    // This timer would fire on every frame the scene runs. It stays at 0 because the swap comes
    // before the timers in the step below.
    first->schedule([&](float) { ++firstTimer; }, "t");
    director->replaceScene(second);
    step();
    EXPECT_EQ(director->getRunningScene(), second);
    EXPECT_EQ(firstTimer, 0) << "the old scene's timers stop with it";
    // The old scene is fully gone, exit and cleanup, before the new one enters.
    EXPECT_EQ(log, (std::vector<std::string>{"enter first", "ready first", "exit first", "cleanup first",
                                             "enter second", "ready second"}));
}

TEST_F(DirectorTest, FadeTransitionCoversThenRevealsTheNewScene) {
    auto* next = LifeLog::make(&log, "next");
    testenv::RecordingRenderer renderer;
    director->setRenderer(&renderer);
    RefPtr<Scene> old(scene);  // watched after the fade has let go of it
    auto* fade = TransitionFade::create(1.f, next, Color3B{255, 0, 0});
    ASSERT_NE(fade, nullptr);
    director->replaceScene(fade);
    // This step both swaps the fade in and counts as its first frame, so the 14 that follow bring
    // it to 15 frames, or 0.25 s.
    step();
    EXPECT_EQ(director->getRunningScene(), fade);
    EXPECT_TRUE(scene->isRunning()) << "the old scene stays under the curtain for the first half";
    step(14);  // 0.25 s: half covered, in the transition's colour
    ASSERT_EQ(renderer.quads.size(), 1u);
    EXPECT_EQ(renderer.quads[0].vertices[0].color.r, 255);
    EXPECT_EQ(renderer.quads[0].vertices[0].color.g, 0);
    // The curtain goes from clear to full over the first 0.5 s, so at 0.25 s its alpha is half of
    // 255, and rounding may give 127 or 128.
    EXPECT_NEAR(renderer.quads[0].vertices[0].color.a, 128, 1);
    step(15);  // 0.5 s: fully covered, the new scene enters behind the curtain
    EXPECT_FALSE(scene->isRunning());
    EXPECT_TRUE(next->isRunning());
    // The new scene has entered but is not ready: that call waits until the fade is over and the
    // director has made it the running scene.
    EXPECT_EQ(log, (std::vector<std::string>{"enter next"}));
    EXPECT_EQ(renderer.quads.at(0).vertices[0].color.a, 255);
    step(15);
    EXPECT_NEAR(renderer.quads.at(0).vertices[0].color.a, 128, 1);
    step(15);  // 1 s: uncovered; the director switches on the next frame
    step();
    EXPECT_EQ(director->getRunningScene(), next);
    EXPECT_EQ(log, (std::vector<std::string>{"enter next", "ready next"}));
    // More frames after the switch make sure the finished fade does not replace the scene again.
    step(5);
    EXPECT_EQ(director->getRunningScene(), next);
    director->setRenderer(nullptr);
}

TEST_F(DirectorTest, ReplacingDuringAFadeLeavesNothingRunning) {
    auto* middle = Scene::create();
    director->replaceScene(TransitionFade::create(1.f, middle));
    // 40 frames are past the middle of the fade at 30, so the new scene has already entered while
    // the fade is still the director's running scene.
    step(40);
    EXPECT_TRUE(middle->isRunning());
    // Replacing the fade drops its hold on this scene, so the test keeps a reference of its own to
    // be able to ask it afterwards.
    middle->retain();
    auto* last = Scene::create();
    director->replaceScene(last);
    step();
    EXPECT_EQ(director->getRunningScene(), last);
    EXPECT_FALSE(middle->isRunning());
    middle->release();
}

TEST_F(DirectorTest, FrameOrderIsInputThenQueuedFunctionsThenSchedulerThenDrain) {
    std::vector<std::string> order;
    Node* n = Node::create();
    scene->addChild(n);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&](KeyCode, Event*) { order.push_back("input"); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, n);
    // Timer, queued function and key are set up in the reverse of the order expected, so the
    // result can only come from the frame's own order.
    n->schedule([&](float) { order.push_back("timer"); }, "t");
    director->runOnMainThread([&] { order.push_back("queued"); });
    director->queueKey(KeyCode::ESCAPE, true);
    step();
    EXPECT_EQ(order, (std::vector<std::string>{"input", "queued", "timer"}));

    Node* pooled = Node::create();
    // One reference belongs to the autorelease pool and one to the test. The drain takes the
    // first, leaving the count at 1.
    pooled->retain();
    EXPECT_EQ(pooled->getReferenceCount(), 2u);
    step();
    EXPECT_EQ(pooled->getReferenceCount(), 1u) << "the frame ends by draining the autorelease pool";
    pooled->release();
}

TEST_F(DirectorTest, OverlayIsAboveEveryScene) {
    std::vector<std::string> drawn;
    struct Tagger : Node {
        std::vector<std::string>* out = nullptr;
        void draw(Renderer&, const AffineTransform&) override { out->push_back(getName()); }
    };
    auto* overlay = createObject<Tagger>();
    overlay->out = &drawn;
    overlay->setName("overlay");
    auto* content = createObject<Tagger>();
    content->out = &drawn;
    content->setName("scene");
    // Even a child with a z order of 1000 is drawn before the overlay, because the overlay is not
    // part of the scene's sorting.
    scene->addChild(content, 1000);
    int ticks = 0;
    overlay->schedule([&](float) { ++ticks; }, "t");
    director->setOverlayNode(overlay);
    EXPECT_TRUE(overlay->isRunning());
    NullRenderer renderer;
    director->setRenderer(&renderer);
    step();
    EXPECT_EQ(drawn, (std::vector<std::string>{"scene", "overlay"}));
    director->replaceScene(Scene::create());
    step();
    EXPECT_TRUE(overlay->isRunning());
    // One tick for each of the two steps: the overlay's timer runs through the scene change.
    EXPECT_EQ(ticks, 2);
    // The overlay's timer and draw write to locals of this test, so it has to be detached before
    // they go.
    director->setOverlayNode(nullptr);
    director->setRenderer(nullptr);
}

// A renderer whose device is behind on the steps the script says, drawing a tagged node.
struct BusyRenderer : testenv::RecordingRenderer {
    bool isBusyWithLastFrame() override {
        ++asked;
        return busy;
    }
    // Counts finished frames. Comparing the count before and after a step tells whether that step
    // drew.
    void endFrame() override { ++frames; }
    bool busy = false;
    int asked = 0, frames = 0;
};

// Busy steps leave their frame undrawn only where skipping is on; every step still runs its
// updates; the next frame drawn, and a skipped frame drawn on demand, show the state as it is
// then, never an older one.
TEST_F(DirectorTest, BusyFramesAreSkippedButEveryStepRunsAndTheNextDrawIsCurrent) {
    // Both strings have one letter for each step and must be equally long, since drawn is compared
    // with the letters collected over busy.
    struct Case {
        bool skipping;
        std::string busy;   // one letter a step: B busy, . idle
        std::string drawn;  // one letter a step: D drawn, - skipped
    };
    const Case cases[] = {
        {true, "....", "DDDD"},
        {true, ".BB.", "D--D"},
        {true, "BBBB", "----"},
        {false, "BBBB", "DDDD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("skipping " + std::to_string(c.skipping) + ", busy " + c.busy);
        BusyRenderer renderer;
        director->setRenderer(&renderer);
        director->setSkippingBusyFrames(c.skipping);
        Node* mover = Node::create();
        scene->addChild(mover);
        auto* sprite = createObject<TaggedQuad>();
        mover->addChild(sprite);
        int ticks = 0;
        // The position equals the number of steps so far, so a quad drawn at x = 3 shows the state
        // after the third step and not an older one.
        mover->schedule([&](float) { mover->setPositionX(float(++ticks)); }, "walk");
        // The director is shared by all cases and its counter runs on, so only the difference
        // belongs to this case.
        const unsigned drawnBefore = director->getDrawnFrames();
        std::string drawn;
        for (char b : c.busy) {
            renderer.busy = b == 'B';
            const int framesBefore = renderer.frames;
            step();
            drawn += renderer.frames > framesBefore ? 'D' : '-';
            EXPECT_EQ(director->isFrameSkipped(), renderer.frames == framesBefore);
            if (renderer.frames > framesBefore) {
                ASSERT_EQ(renderer.quads.size(), 1u);
                EXPECT_EQ(renderer.quads[0].vertices[0].x, float(ticks)) << "drawn where the step left it";
            }
        }
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(ticks, int(c.busy.size())) << "a skipped frame still steps";
        EXPECT_EQ(director->getDrawnFrames() - drawnBefore,
                  unsigned(std::count(drawn.begin(), drawn.end(), 'D')));

        // Something about to read the window: a skipped frame is drawn once, a drawn one not again.
        const int framesBefore = renderer.frames;
        const bool wasSkipped = director->isFrameSkipped();
        // Moves the node after the last step, to a place no step can have put it. A skipped frame
        // drawn now must show 500, which proves it is drawn afresh.
        mover->setPositionX(500.f);
        director->drawSkippedFrame();
        // The second call must add nothing: the first has cleared the skipped state. Only the
        // skipping case that ends on a busy step expects a frame here; the others expect none.
        director->drawSkippedFrame();
        EXPECT_EQ(renderer.frames - framesBefore, wasSkipped ? 1 : 0);
        EXPECT_FALSE(director->isFrameSkipped());
        if (wasSkipped) {
            ASSERT_EQ(renderer.quads.size(), 1u);
            EXPECT_EQ(renderer.quads[0].vertices[0].x, 500.f);
        }
        mover->removeFromParent();
        director->setRenderer(nullptr);
    }
}

// A new renderer starts with nothing skipped: a frame left undrawn for the old one is no
// frame of the new one's window.
TEST_F(DirectorTest, ChangingTheRendererForgetsTheSkippedFrame) {
    BusyRenderer old, fresh;
    director->setRenderer(&old);
    director->setSkippingBusyFrames(true);
    old.busy = true;
    step();
    ASSERT_TRUE(director->isFrameSkipped());
    director->setRenderer(&fresh);
    EXPECT_FALSE(director->isFrameSkipped());
    // With the skipped state cleared by the change, this draws nothing on either renderer.
    director->drawSkippedFrame();
    EXPECT_EQ(fresh.frames, 0);
    EXPECT_EQ(old.frames, 0);
    director->setRenderer(nullptr);
}

TEST_F(DirectorTest, DestroyInstanceReleasesEverything) {
    // Actions, timers, listeners, a pending scene and queued work are all dropped; LSan
    // reports anything that is not.
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(RepeatForever::create(RotateBy::create(1.f, 360.f)));
    n->schedule([](float) {}, "t");
    auto* listener = EventListenerTouchOneByOne::create();
    // Returning true claims the touch, and no end is sent for it, so the director is destroyed
    // with a touch still in progress.
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, n);
    director->getEventDispatcher()->addEventListenerWithFixedPriority(EventListenerKeyboard::create(), 1);
    director->queueTouch(Director::TouchPhase::Began, 0, {1, 1});
    step();
    // No step follows, so the transition and the scene inside it are still waiting when the
    // director is destroyed.
    director->replaceScene(TransitionFade::create(1.f, Scene::create()));
    RefPtr<Node> captured(Node::create());
    director->runOnMainThread([captured] { (void)captured; });
    // Gives up the test's own reference, so the queued function, which never runs, has to release
    // its copy when the queue is dropped.
    captured.reset();
    director->setOverlayNode(Node::create());
    Node::create();  // only in the autorelease pool
    Director::destroyInstance();
    // The old pointer is no longer valid, so the fixture's member gets the new instance, which
    // must start with no scene and no listeners.
    director = Director::getInstance();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getEventDispatcher()->listenerCount(), 0u);
}

TEST_F(DirectorTest, HeadlessPlatformRunsFramesAndHonoursBackground) {
    struct App : Application {
        Director* d = nullptr;
        int launched = 0;
        bool applicationDidFinishLaunching() override {
            ++launched;
            return true;
        }
        void applicationDidEnterBackground() override { d->stopAnimation(); }
        void applicationWillEnterForeground() override { d->startAnimation(); }
    } app;
    app.d = director;
    unsigned before = director->getTotalFrames();
    HeadlessPlatform platform(10);
    platform.setBeforeFrame([&](unsigned frame) {
        // The hook runs before the frame's work, so frame 3 is already stopped and frame 7 runs
        // again: 10 - 4 = 6 frames counted. The platform itself goes through all ten.
        if (frame == 3) app.applicationDidEnterBackground();
        if (frame == 7) app.applicationWillEnterForeground();
    });
    std::vector<unsigned> seen;
    platform.setAfterFrame([&](unsigned frame) { seen.push_back(frame); });
    EXPECT_EQ(platform.run(app), 0);
    EXPECT_EQ(app.launched, 1);
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(director->getTotalFrames() - before, 6u);  // frames 3..6 were in the background

    HeadlessPlatform untilEnd(0);
    // Queued rather than called directly, so that the end comes inside the first frame. That frame
    // is still counted and no second one follows.
    director->runOnMainThread([&] { director->end(); });
    before = director->getTotalFrames();
    EXPECT_EQ(untilEnd.run(app), 0);
    EXPECT_EQ(director->getTotalFrames() - before, 1u);
}

TEST_F(DirectorTest, FailedLaunchEndsTheRun) {
    struct App : Application {
        bool applicationDidFinishLaunching() override { return false; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } app;
    HeadlessPlatform platform(5);
    // A launch that returns false must show in the run's exit code.
    EXPECT_NE(platform.run(app), 0);
}

// Suite name contains "Thread": CI runs it under ThreadSanitizer.
TEST(DirectorThreadTest, RunOnMainThreadFromManyThreads) {
    Director* director = Director::getInstance();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    int ran = 0;  // only touched on the main thread
    // Holds the workers back until all of them exist, so that they queue at the same time and not
    // one after the other.
    std::atomic<bool> go{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            // The function is queued from a worker but runs in stepFrame on the main thread, which
            // is why ran can be a plain int.
            for (int i = 0; i < kPerThread; ++i) director->runOnMainThread([&ran] { ++ran; });
            ++finished;
        });
    }
    go = true;
    // Frames run while the workers queue; each frame drains what was queued before it.
    while (finished.load() < kThreads) director->stepFrame(1.f / 60.f);
    for (auto& th : threads) th.join();
    // A worker can queue its last functions after the loop's final frame has taken its share, so
    // one more frame is needed to reach 8 * 200 = 1600.
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(ran, kThreads * kPerThread);
    Director::destroyInstance();
}

TEST(DirectorThreadTest, FunctionsQueuedByQueuedFunctionsRunNextFrame) {
    Director* director = Director::getInstance();
    int stage = 0;
    director->runOnMainThread([&] {
        stage = 1;
        // Queued while the queue is being worked through, so it has to wait for the next frame; a
        // function that queues itself again therefore cannot hold up a frame for ever.
        director->runOnMainThread([&] { stage = 2; });
    });
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(stage, 1);
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(stage, 2);
    Director::destroyInstance();
}

}  // namespace

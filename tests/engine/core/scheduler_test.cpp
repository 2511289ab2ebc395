/*
 * Checks when timers fire, first on a bare Scheduler ticked by hand, then on node timers driven by
 * the director's frames. Time advances in steps of 1/60 second, so each expectation is a count of
 * frames: half a second is 30 steps. The bare tests use the addresses of plain ints as targets,
 * which shows that a target is just a key to the scheduler. Several tests change the schedule from
 * inside a callback, where the scheduler is in the middle of its own pass.
 */
#include "engine/core/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ActionManager.h"
#include "engine/core/Actions.h"
#include "engine/core/Node.h"
#include "tests/support/DirectorFixture.h"

using namespace eng;

namespace {

// The scheduler alone, with its own target addresses.
class SchedulerTest : public ::testing::Test {
protected:
    // Each pass is one frame; time scaling is left to the scheduler, so dt here is unscaled.
    void step(int frames, float dt = 1.f / 60.f) {
        for (int i = 0; i < frames; ++i) sched.update(dt);
    }
    Scheduler sched;
    int a = 0, b = 0;  // their addresses are the targets
};

TEST_F(SchedulerTest, IntervalRepeatAndDelayFireOnTheirFrames) {
    struct Case {
        const char* name;
        float interval;
        unsigned repeat;
        float delay;
        int frames;
        std::vector<int> expectedFrames;
    };
    // Frames are seconds times 60. The repeat number counts the runs after the first, so 2 gives
    // three runs, at 15, 30 and 45. With a delay of 1 second and an interval of 0.25 the first run
    // is at frame 60 and the next ones 15 frames apart; the one at 105 lies past the 100 frames
    // played.
    const Case cases[] = {
        {"every frame", 0.f, REPEAT_FOREVER, 0.f, 4, {1, 2, 3, 4}},
        {"every half second", 0.5f, REPEAT_FOREVER, 0.f, 95, {30, 60, 90}},
        {"repeat 2 runs three times", 0.25f, 2, 0.f, 120, {15, 30, 45}},
        {"delay first, then interval", 0.25f, REPEAT_FOREVER, 1.f, 100, {60, 75, 90}},
        {"once after a delay", 0.f, 0, 0.5f, 120, {30}},
        {"once without a delay is next frame", 0.f, 0, 0.f, 10, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scheduler for each case, since the endless timers share one target and key and
        // would carry over.
        Scheduler s;
        std::vector<int> fired;
        int frame = 0;
        s.schedule([&](float) { fired.push_back(frame); }, &a, c.interval, c.repeat, c.delay, false, "t");
        // The loop drives the outer variable that the callback captured, so what is recorded is
        // the number, from 1, of the frame being updated.
        for (frame = 1; frame <= c.frames; ++frame) s.update(1.f / 60.f);
        EXPECT_EQ(fired, c.expectedFrames);
    }
}

TEST_F(SchedulerTest, UnschedulingItselfInsideItsCallback) {
    int calls = 0;
    sched.schedule(
        [&](float) {
            ++calls;
            // Removes the very entry whose callback is running, so the entry has to stay usable
            // until the callback returns.
            sched.unschedule("self", &a);
        },
        &a, 0.f, false, "self");
    step(5);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sched.isScheduled("self", &a));
}

TEST_F(SchedulerTest, UnschedulingAnotherInsideACallback) {
    std::vector<std::string> order;
    // "first" removes "second" (scheduled after it) and "zeroth" (already run this frame).
    sched.schedule([&](float) { order.push_back("zeroth"); }, &a, 0.f, false, "zeroth");
    sched.schedule(
        [&](float) {
            order.push_back("first");
            sched.unschedule("second", &b);
            sched.unschedule("zeroth", &a);
        },
        &a, 0.f, false, "first");
    sched.schedule([&](float) { order.push_back("second"); }, &b, 0.f, false, "second");
    step(2);
    // Frame 1 runs zeroth and first; second is removed before its turn. Frame 2 has first alone,
    // and its two unschedule calls find nothing left to remove.
    EXPECT_EQ(order, (std::vector<std::string>{"zeroth", "first", "first"}));
}

TEST_F(SchedulerTest, UnscheduleAllInsideACallbackAndRescheduling) {
    int calls = 0, newCalls = 0;
    sched.scheduleUpdate(&a, 0, false, [&](float) {
        ++calls;
        // Takes out the update that is running and the "old" timer still waiting for its turn in
        // the same frame.
        sched.unscheduleAll();
        sched.schedule([&](float) { ++newCalls; }, &b, 0.f, false, "new");
    });
    sched.schedule([&](float) { ADD_FAILURE() << "removed before it ran"; }, &b, 0.f, false, "old");
    step(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(newCalls, 0);  // added during the frame: starts next frame
    step(2);
    EXPECT_EQ(calls, 1);
    // One frame passed without the new timer, then two with it.
    EXPECT_EQ(newCalls, 2);
}

TEST_F(SchedulerTest, UpdatesRunByPriorityThenOrder) {
    std::vector<int> order;
    sched.scheduleUpdate(&a, 5, false, [&](float) { order.push_back(5); });
    sched.scheduleUpdate(&b, 0, false, [&](float) { order.push_back(0); });
    int c = 0;
    // Added last but expected first, as lower priorities run earlier. The -1 pushed is a marker
    // for the order, not the priority's value.
    sched.scheduleUpdate(&c, PRIORITY_SYSTEM, false, [&](float) { order.push_back(-1); });
    step(1);
    EXPECT_EQ(order, (std::vector<int>{-1, 0, 5}));
}

TEST_F(SchedulerTest, TimeScaleStretchesTimers) {
    int calls = 0;
    float seen = 0.f;
    sched.setTimeScale(0.5f);
    sched.scheduleUpdate(&b, 0, false, [&](float dt) { seen = dt; });
    sched.schedule([&](float) { ++calls; }, &a, 1.f, false, "t");
    // At half speed each frame counts as 1/120 second, so a one-second timer needs 120 frames:
    // quiet after 119, fired on the next.
    step(119);
    EXPECT_EQ(calls, 0);
    step(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(seen, 0.5f / 60.f);
}

TEST_F(SchedulerTest, PausedTargetKeepsItsTimeAndResumes) {
    int calls = 0;
    sched.schedule([&](float) { ++calls; }, &a, 0.5f, false, "t");
    // The timer needs 30 frames. 20 pass before the pause, the 100 paused ones add nothing, and 9
    // more make 29; the last single step completes it.
    step(20);
    sched.pauseTarget(&a);
    step(100);
    EXPECT_EQ(calls, 0);
    sched.resumeTarget(&a);
    step(9);
    EXPECT_EQ(calls, 0);
    step(1);
    EXPECT_EQ(calls, 1);
}

// Node timers through the director.
class NodeTimerTest : public testenv::DirectorFixture {};

TEST_F(NodeTimerTest, PausedNodesTimersWaitButOthersRun) {
    Node* paused = Node::create();
    Node* other = Node::create();
    scene->addChild(paused);
    scene->addChild(other);
    int pausedCalls = 0, otherCalls = 0;
    paused->schedule([&](float) { ++pausedCalls; }, "p");
    other->schedule([&](float) { ++otherCalls; }, "o");
    paused->pause();
    step(10);
    EXPECT_EQ(pausedCalls, 0);
    EXPECT_EQ(otherCalls, 10);
    // Timers scheduled while paused wait too.
    paused->scheduleOnce([&](float) { ++pausedCalls; }, 0.f, "once");
    step(3);
    EXPECT_EQ(pausedCalls, 0);
    paused->resume();
    step(1);
    // The repeating timer and the one-shot both fire in the first frame after the resume, once
    // each, with no catching up for the frames missed.
    EXPECT_EQ(pausedCalls, 2);
}

TEST_F(NodeTimerTest, NodeOutsideTheSceneWaitsAndRemovedNodeStops) {
    Node* n = Node::create();
    // Keeps the node alive outside the scene, both before it is added and between the two
    // removals.
    n->retain();
    int calls = 0;
    n->schedule([&](float) { ++calls; }, 0.f, "t");
    step(3);
    EXPECT_EQ(calls, 0);
    scene->addChild(n);
    step(3);
    EXPECT_EQ(calls, 3);
    // Without cleanup the timer stays registered but waits while the node is outside, then carries
    // on when it is added again.
    n->removeFromParentAndCleanup(false);
    step(3);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(n->isScheduled("t"));
    scene->addChild(n);
    step(1);
    EXPECT_EQ(calls, 4);
    n->removeFromParent();  // with cleanup: the timer is gone
    EXPECT_FALSE(n->isScheduled("t"));
    n->release();
}

TEST_F(NodeTimerTest, UpdateAndScheduleOnceOnANode) {
    struct Counter : Node {
        int updates = 0;
        float lastDt = 0.f;
        void update(float dt) override {
            ++updates;
            lastDt = dt;
        }
    };
    auto* n = createObject<Counter>();
    scene->addChild(n);
    n->scheduleUpdate();
    int once = 0;
    // 0.25 seconds is 15 frames: nothing after 14, fired on the 15th, after which the timer is
    // gone.
    n->scheduleOnce([&](float) { ++once; }, 0.25f, "once");
    step(14);
    EXPECT_EQ(once, 0);
    step(1);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(n->isScheduled("once"));
    step(20);
    EXPECT_EQ(once, 1);
    // 14 + 1 + 20 frames have passed since scheduleUpdate.
    EXPECT_EQ(n->updates, 35);
    EXPECT_FLOAT_EQ(n->lastDt, 1.f / 60.f);
    n->unscheduleUpdate();
    step(2);
    EXPECT_EQ(n->updates, 35);
}

// A node given its own scheduler and action manager: a time scale there slows only it.
TEST_F(NodeTimerTest, TimeScaleOnABoundNodeOnly) {
    // Made with new, so the test owns these two objects and releases them at the end.
    auto* slowScheduler = new Scheduler();
    auto* slowActions = new ActionManager();
    // The slow scheduler has no clock of its own: it runs as an update of the director's scheduler
    // and applies its scale to the dt passed on. The action manager hangs on the slow scheduler in
    // turn, so actions are slowed by the same scale.
    director->getScheduler()->scheduleUpdate(slowScheduler, 0, false,
                                             [slowScheduler](float dt) { slowScheduler->update(dt); });
    slowScheduler->scheduleUpdate(slowActions, PRIORITY_SYSTEM, false,
                                  [slowActions](float dt) { slowActions->update(dt); });
    slowScheduler->setTimeScale(0.5f);

    Node* slow = Node::create();
    Node* normal = Node::create();
    scene->addChild(slow);
    scene->addChild(normal);
    int slowTicks = 0, normalTicks = 0;
    // Scheduled before the switch: the timer and the action move over.
    slow->schedule([&](float) { ++slowTicks; }, 0.5f, "tick");
    slow->runAction(MoveBy::create(1.f, {60.f, 0.f}));
    slow->setScheduler(slowScheduler);
    slow->setActionManager(slowActions);
    normal->schedule([&](float) { ++normalTicks; }, 0.5f, "tick");
    normal->runAction(MoveBy::create(1.f, {60.f, 0.f}));

    // In 60 frames the slow side sees half a second: one tick instead of two, and 30 of the 60
    // units moved, with the action still running.
    step(60);
    EXPECT_EQ(normalTicks, 2);
    EXPECT_EQ(slowTicks, 1);
    EXPECT_NEAR(normal->getPositionX(), 60.f, 1e-3f);
    EXPECT_NEAR(slow->getPositionX(), 30.f, 1e-3f);
    EXPECT_EQ(slow->getNumberOfRunningActions(), 1u);
    step(60);
    EXPECT_NEAR(slow->getPositionX(), 60.f, 1e-3f);
    EXPECT_EQ(slowTicks, 2);

    // The director's scheduler holds a callback with a raw pointer to the slow one, so that is
    // taken off first. The node, which uses both objects, leaves before they are released.
    director->getScheduler()->unscheduleUpdate(slowScheduler);
    slow->removeFromParent();
    slowActions->release();
    slowScheduler->release();
}

}  // namespace

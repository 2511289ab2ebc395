/*
 * Runs actions on nodes in a live scene, frame by frame, and checks the state the node is left in.
 * A shared table of end states drives two tests, one for the exact frame an action finishes on and
 * one for clones; others look at values midway, easing curves, stopping, and callbacks that change
 * the node while its actions run. The fixture supplies the scene and step(), which advances by
 * 1/60 s a frame unless given another length, so a duration in seconds times 60 is the frame count
 * to expect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Node.h"
#include "tests/support/DirectorFixture.h"

using namespace eng;

namespace {

// One row of the end-state table. prepare runs before the action starts, so relative actions build
// on the state it sets; make returns a new action on each call, because two tests walk the same
// table. framesToFinish must be exact: one frame too few or too many fails the timing test.
struct EndCase {
    const char* name;
    std::function<void(Node*)> prepare;  // start state of the node
    std::function<Action*()> make;
    int framesToFinish;  // at dt 1/60
    std::function<void(const Node*)> checkEnd;
};

// The tolerance absorbs float rounding in relative moves. Rows for absolute moves compare with
// EXPECT_EQ instead, so those must land exactly on their target.
void expectPos(const Node* n, float x, float y) {
    EXPECT_NEAR(n->getPositionX(), x, 1e-4f);
    EXPECT_NEAR(n->getPositionY(), y, 1e-4f);
}

// Frame counts are the duration times 60, so 0.25 s is 15. The RotateTo row compares modulo 360
// because the short way from 0 to 270 is a turn of -90, and -90 + 360 = 270; RotateBy keeps its
// full turn, 10 + 450 = 460.
const EndCase kEndCases[] = {
    {"MoveTo", [](Node*) {},
     [] {
         return MoveTo::create(0.5f, {100.f, 50.f});
     },
     30, [](const Node* n) { EXPECT_EQ(n->getPosition(), Vec2(100.f, 50.f)); }},
    {"MoveBy", [](Node* n) { n->setPosition(5.f, 5.f); },
     [] {
         return MoveBy::create(0.5f, {10.f, -20.f});
     },
     30, [](const Node* n) { expectPos(n, 15.f, -15.f); }},
    {"ScaleTo", [](Node*) {}, [] { return ScaleTo::create(0.25f, 2.f); }, 15,
     [](const Node* n) {
         EXPECT_FLOAT_EQ(n->getScaleX(), 2.f);
         EXPECT_FLOAT_EQ(n->getScaleY(), 2.f);
     }},
    {"ScaleBy multiplies the start scale", [](Node* n) { n->setScale(2.f); },
     [] { return ScaleBy::create(0.5f, 3.f, 0.5f); }, 30,
     [](const Node* n) {
         // Each axis has its own factor on the start scale of 2: 2 * 3 = 6 and 2 * 0.5 = 1.
         EXPECT_FLOAT_EQ(n->getScaleX(), 6.f);
         EXPECT_FLOAT_EQ(n->getScaleY(), 1.f);
     }},
    {"RotateTo turns the short way", [](Node*) {}, [] { return RotateTo::create(0.5f, 270.f); }, 30,
     [](const Node* n) { EXPECT_NEAR(std::fmod(n->getRotation() + 360.f, 360.f), 270.f, 1e-3f); }},
    {"RotateBy", [](Node* n) { n->setRotation(10.f); }, [] { return RotateBy::create(1.f, 450.f); }, 60,
     [](const Node* n) { EXPECT_NEAR(n->getRotation(), 460.f, 1e-3f); }},
    {"FadeTo", [](Node*) {}, [] { return FadeTo::create(0.5f, 128); }, 30,
     [](const Node* n) { EXPECT_EQ(n->getOpacity(), 128); }},
    {"FadeOut", [](Node*) {}, [] { return FadeOut::create(0.1f); }, 6,
     [](const Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
    {"FadeIn", [](Node* n) { n->setOpacity(0); }, [] { return FadeIn::create(0.2f); }, 12,
     [](const Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
    {"Blink restores visibility", [](Node*) {}, [] { return Blink::create(0.5f, 5); }, 30,
     [](const Node* n) { EXPECT_TRUE(n->isVisible()); }},
    {"DelayTime", [](Node*) {}, [] { return DelayTime::create(1.f / 3.f); }, 20,
     [](const Node* n) { EXPECT_EQ(n->getPosition(), Vec2::ZERO); }},
    {"Sequence runs one after the other", [](Node*) {},
     [] {
         return Sequence::create(MoveBy::create(0.5f, {10.f, 0.f}), MoveBy::create(0.25f, {0.f, 10.f}));
     },
     45, [](const Node* n) { expectPos(n, 10.f, 10.f); }},
    {"Sequence ending in an instant", [](Node*) {},
     [] {
         // Hide takes no time, so the sequence must end on the move's own last frame, the 30th,
         // and not one frame later.
         return Sequence::create(MoveTo::create(0.5f, {7.f, 7.f}), Hide::create());
     },
     30,
     [](const Node* n) {
         EXPECT_FALSE(n->isVisible());
         expectPos(n, 7.f, 7.f);
     }},
    {"Spawn lasts as long as its longest action", [](Node*) {},
     [] {
         // The scale is done after 15 frames, but the spawn still counts as one running action
         // until the move ends at 30.
         return Spawn::create(MoveBy::create(0.5f, {20.f, 0.f}), ScaleTo::create(0.25f, 3.f));
     },
     30,
     [](const Node* n) {
         expectPos(n, 20.f, 0.f);
         EXPECT_FLOAT_EQ(n->getScale(), 3.f);
     }},
    {"Repeat of a relative move adds up", [](Node*) {},
     [] {
         // Each pass has to start where the last one stopped, 0 to 10 to 20 to 30. A repeat that
         // kept its first start position would end at 10.
         return Repeat::create(MoveBy::create(0.25f, {10.f, 0.f}), 3);
     },
     45, [](const Node* n) { expectPos(n, 30.f, 0.f); }},
    {"Repeat of a sequence", [](Node*) {},
     [] {
         // A pass is 6 frames of moving and 6 of waiting, so four passes take 48 frames and move 4
         // units.
         return Repeat::create(Sequence::create(MoveBy::create(0.1f, {1.f, 0.f}), DelayTime::create(0.1f)),
                               4);
     },
     48, [](const Node* n) { expectPos(n, 4.f, 0.f); }},
    {"EaseBackOut", [](Node*) {},
     [] {
         // The curve goes past the target on the way, but its value at the end is exactly 1, so
         // the exact comparison holds.
         return EaseBackOut::create(MoveTo::create(0.5f, {100.f, 0.f}));
     },
     30, [](const Node* n) { EXPECT_EQ(n->getPosition(), Vec2(100.f, 0.f)); }},
    {"EaseBackIn", [](Node*) {}, [] { return EaseBackIn::create(ScaleTo::create(0.5f, 2.f)); }, 30,
     [](const Node* n) { EXPECT_FLOAT_EQ(n->getScale(), 2.f); }},
    {"EaseBackInOut", [](Node*) {},
     [] {
         return EaseBackInOut::create(MoveBy::create(0.5f, {0.f, 40.f}));
     },
     30, [](const Node* n) { expectPos(n, 0.f, 40.f); }},
    {"EaseBounceOut", [](Node*) {},
     [] {
         return EaseBounceOut::create(MoveTo::create(1.f, {0.f, -50.f}));
     },
     60, [](const Node* n) { EXPECT_EQ(n->getPosition(), Vec2(0.f, -50.f)); }},
    {"EaseBounceIn", [](Node*) {}, [] { return EaseBounceIn::create(FadeTo::create(0.5f, 10)); }, 30,
     [](const Node* n) { EXPECT_EQ(n->getOpacity(), 10); }},
    {"EaseBounceInOut of a sequence", [](Node*) {},
     [] {
         // A bounce curve runs backwards in places, so the sequence inside can be taken back to an
         // earlier point, even across the join of its two moves. It must still end with both moves
         // complete.
         return EaseBounceInOut::create(
             Sequence::create(MoveBy::create(0.25f, {10.f, 0.f}), MoveBy::create(0.25f, {0.f, 10.f})));
     },
     30, [](const Node* n) { expectPos(n, 10.f, 10.f); }},
};

class ActionTest : public testenv::DirectorFixture {
protected:
    // The scene holds the node, so it survives the pool drain at the end of a frame, and being in
    // the running scene lets its actions advance.
    Node* addNode() {
        Node* n = Node::create();
        scene->addChild(n);
        return n;
    }
};

TEST_F(ActionTest, EndValuesAndFrameExactTiming) {
    for (const EndCase& c : kEndCases) {
        SCOPED_TRACE(c.name);
        Node* n = addNode();
        c.prepare(n);
        n->runAction(c.make());
        // Stops one frame short of the end, where the action must still be running; the single
        // step after it must finish it. Together they pin the duration to the frame.
        step(c.framesToFinish - 1);
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u) << "finished early";
        step();
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << "not finished on its frame";
        c.checkEnd(n);
        // The scene is shared by all rows, so each takes its node out again before the next
        // begins.
        n->removeFromParent();
    }
}

TEST_F(ActionTest, ClonesBehaveLikeTheOriginal) {
    for (const EndCase& c : kEndCases) {
        SCOPED_TRACE(c.name);
        Node* n = addNode();
        c.prepare(n);
        Action* original = c.make();
        // Only the clone runs. It has to carry over the whole configuration, including the inner
        // actions of sequences, repeats and eases, to reach the same end state on the same frame.
        n->runAction(original->clone());
        step(c.framesToFinish);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        c.checkEnd(n);
        n->removeFromParent();
    }
}

TEST_F(ActionTest, ValuesMidway) {
    struct MidCase {
        const char* name;
        std::function<Action*()> make;
        int frames;
        std::function<void(const Node*)> check;
    };
    // Two blinks in 1 s make slices of 30 frames. Frame 20 is two thirds through the first slice,
    // so hidden; frame 35 is 5 frames into the second, so shown. The fade goes from 255 to 55,
    // which is 155 halfway.
    const MidCase cases[] = {
        {"MoveBy halfway",
         [] {
             return MoveBy::create(1.f, {60.f, -30.f});
         },
         30, [](const Node* n) { expectPos(n, 30.f, -15.f); }},
        {"RotateTo 270 goes through -45", [] { return RotateTo::create(0.5f, 270.f); }, 15,
         [](const Node* n) { EXPECT_NEAR(n->getRotation(), -45.f, 1e-3f); }},
        {"FadeTo halfway", [] { return FadeTo::create(1.f, 55); }, 30,
         [](const Node* n) { EXPECT_EQ(n->getOpacity(), 155); }},
        {"Blink hidden in the second half of a slice", [] { return Blink::create(1.f, 2); }, 20,
         [](const Node* n) { EXPECT_FALSE(n->isVisible()); }},
        {"Blink shown in the first half of a slice", [] { return Blink::create(1.f, 2); }, 35,
         [](const Node* n) { EXPECT_TRUE(n->isVisible()); }},
        {"Spawn child that ended keeps its end value",
         [] {
             return Spawn::create(ScaleTo::create(0.25f, 2.f), MoveBy::create(1.f, {100.f, 0.f}));
         },
         30,
         [](const Node* n) {
             // The scale ended at frame 15 and must hold its value for the 15 frames the move runs
             // on alone.
             EXPECT_FLOAT_EQ(n->getScale(), 2.f);
             expectPos(n, 50.f, 0.f);
         }},
        {"Sequence instant between moves fires on its frame",
         [] {
             // The first move ends on frame 15 and Hide fires in that same frame. The second move
             // has had no time yet, so x is still 10.
             return Sequence::create(MoveBy::create(0.25f, {10.f, 0.f}), Hide::create(),
                                     MoveBy::create(0.25f, {10.f, 0.f}));
         },
         15,
         [](const Node* n) {
             EXPECT_FALSE(n->isVisible());
             expectPos(n, 10.f, 0.f);
         }},
    };
    for (const MidCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = addNode();
        n->runAction(c.make());
        step(c.frames);
        c.check(n);
        n->removeFromParent();
    }
}

TEST_F(ActionTest, StoppingABlinkRestoresVisibility) {
    Node* n = addNode();
    Action* blink = n->runAction(Blink::create(1.f, 2));
    step(20);
    // Makes sure the blink is in a hidden part when it is stopped; otherwise the check below would
    // pass without anything being restored.
    ASSERT_FALSE(n->isVisible());
    n->stopAction(blink);
    EXPECT_TRUE(n->isVisible());
}

TEST_F(ActionTest, SequenceHandsLeftOverTimeToTheNextAction) {
    Node* n = addNode();
    n->runAction(Sequence::create(MoveBy::create(0.3f, {30.f, 0.f}), MoveBy::create(0.3f, {0.f, 30.f})));
    step(2, 0.2f);  // 0.4 s: the first move ends at 0.3 s, the second already had 0.1 s
    expectPos(n, 30.f, 10.f);
    // The third step brings the total to 0.6 s, the full length of both moves, so the sequence
    // ends here only if the 0.1 s left over was counted.
    step(1, 0.2f);
    expectPos(n, 30.f, 30.f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RepeatForeverLoopsWithoutDrift) {
    Node* n = addNode();
    int calls = 0;
    n->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.5f), CallFunc::create([&calls] { ++calls; }))));
    // 300 frames are 5 s, so ten rounds of 0.5 s. The tenth call is due on the very last frame, so
    // time lost at the start of each round would leave only nine.
    step(30 * 10);
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionTest, EasedActionFollowsItsCurveMidway) {
    struct Curve {
        const char* name;
        // Wraps the same one-second move in the ease under test; curve is the plain function it
        // should follow.
        std::function<ActionInterval*(ActionInterval*)> wrap;
        float (*curve)(float);
    };
    const Curve curves[] = {
        {"backIn", [](ActionInterval* a) { return EaseBackIn::create(a); }, easing::backIn},
        {"backOut", [](ActionInterval* a) { return EaseBackOut::create(a); }, easing::backOut},
        {"bounceIn", [](ActionInterval* a) { return EaseBounceIn::create(a); }, easing::bounceIn},
        {"bounceOut", [](ActionInterval* a) { return EaseBounceOut::create(a); }, easing::bounceOut},
    };
    for (const Curve& c : curves) {
        SCOPED_TRACE(c.name);
        Node* n = addNode();
        n->runAction(c.wrap(MoveTo::create(1.f, {100.f, 0.f})));
        step(15);  // t = 0.25
        // The unwrapped move would be at 25 here, so the position shows directly what the curve
        // returned for 0.25.
        EXPECT_NEAR(n->getPositionX(), 100.f * c.curve(0.25f), 1e-3f);
        n->removeFromParent();
    }
}

TEST(EasingCurve, ShapesOfBackAndBounce) {
    float (*const all[])(float) = {easing::backIn,   easing::backOut,   easing::backInOut,
                                   easing::bounceIn, easing::bounceOut, easing::bounceInOut,
                                   easing::sineInOut};
    // The ends are compared exactly, because an eased action relies on them to start and finish on
    // its true values.
    for (auto curve : all) {
        EXPECT_EQ(curve(0.f), 0.f);
        EXPECT_EQ(curve(1.f), 1.f);
    }
    // Back pulls back before it starts and overshoots before it settles.
    EXPECT_LT(easing::backIn(0.3f), 0.f);
    EXPECT_GT(easing::backOut(0.7f), 1.f);
    EXPECT_LT(easing::backInOut(0.1f), 0.f);
    EXPECT_GT(easing::backInOut(0.9f), 1.f);
    EXPECT_NEAR(easing::backInOut(0.5f), 0.5f, 1e-5f);
    // Bounce touches the end first at t = 1/2.75 and never goes beyond it.
    EXPECT_NEAR(easing::bounceOut(1.f / 2.75f), 1.f, 1e-5f);
    for (int i = 0; i <= 100; ++i) {
        float t = i / 100.f;
        EXPECT_LE(easing::bounceOut(t), 1.f + 1e-6f);
        EXPECT_GE(easing::bounceOut(t), 0.f);
        // The two bounce curves mirror each other: at t = 0.2, bounceIn is 1 minus bounceOut at
        // 0.8.
        EXPECT_NEAR(easing::bounceIn(t), 1.f - easing::bounceOut(1.f - t), 1e-6f);
    }
    EXPECT_NEAR(easing::bounceInOut(0.5f), 0.5f, 1e-6f);
}

TEST_F(ActionTest, StopOneStopAllAndByTag) {
    Node* n = addNode();
    Action* move = n->runAction(MoveBy::create(1.f, {60.f, 0.f}));
    Action* scale = n->runAction(ScaleTo::create(1.f, 2.f));
    Action* fade = FadeOut::create(1.f);
    // The tag is set before the action runs, so it can be looked up and stopped by tag afterwards.
    fade->setTag(7);
    n->runAction(fade);
    EXPECT_EQ(n->getNumberOfRunningActions(), 3u);
    EXPECT_EQ(n->getActionByTag(7), fade);

    step(30);
    n->stopAction(move);
    EXPECT_EQ(n->getNumberOfRunningActions(), 2u);
    // Stopping a move leaves the node where it was, neither back at its start nor at its target.
    // The scale carries on, which shows that only the one action was stopped.
    float xWhenStopped = n->getPositionX();
    step(10);
    EXPECT_EQ(n->getPositionX(), xWhenStopped);
    EXPECT_GT(n->getScale(), 1.f);

    n->stopActionByTag(7);
    EXPECT_EQ(n->getActionByTag(7), nullptr);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    (void)scale;
    n->stopAllActions();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, CallFuncMayRemoveItsOwnNode) {
    Node* n = addNode();
    bool after = false;
    // The first callback removes the node whose sequence is running at that moment, 6 frames in.
    // Removal must end the sequence, although the second callback is an instant due in the same
    // frame.
    n->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([n] { n->removeFromParent(); }),
                                  CallFunc::create([&after] { after = true; })));
    step(6);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    step(5);
    EXPECT_FALSE(after) << "a removed node's sequence must stop";
}

TEST_F(ActionTest, CallFuncMayStopItsNodesActionsAndStartNewOnes) {
    Node* n = addNode();
    int later = 0;
    n->runAction(MoveBy::create(1.f, {100.f, 0.f}));
    // This sequence begins with an instant, so on its first frame it stops all the node's actions,
    // itself included, and the second callback never runs. The new move is absolute, so any
    // distance the stopped MoveBy covered does not matter; it needs 6 of the 10 frames.
    n->runAction(Sequence::create(CallFunc::create([n] {
                                      n->stopAllActions();
                                      n->runAction(MoveTo::create(0.1f, {-5.f, 0.f}));
                                  }),
                                  CallFunc::create([&later] { ++later; })));
    step(10);
    EXPECT_EQ(later, 0);
    expectPos(n, -5.f, 0.f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RemoveSelfRemovesTheNodeAndItsActions) {
    Node* n = addNode();
    n->runAction(RepeatForever::create(RotateBy::create(0.5f, 90.f)));
    // 0.25 s is 15 frames: after 14 the node is still there, and the next step removes it together
    // with the endless rotation.
    n->runAction(Sequence::create(DelayTime::create(0.25f), RemoveSelf::create()));
    step(14);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    step();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(ActionTest, ActionsOfANodeNotInTheSceneWaitUntilItEnters) {
    Node* n = Node::create();
    // The node has no parent for the next ten frames and its action must make no progress in them.
    // After it enters, the full 30 frames are still needed.
    n->runAction(MoveBy::create(0.5f, {10.f, 0.f}));
    step(10);
    EXPECT_EQ(n->getPositionX(), 0.f);
    scene->addChild(n);
    step(30);
    expectPos(n, 10.f, 0.f);
}

TEST_F(ActionTest, PausedNodeHoldsItsActions) {
    Node* n = addNode();
    n->runAction(MoveBy::create(0.5f, {30.f, 0.f}));
    step(15);
    n->pause();
    // A pause freezes the action's time as well: 60 paused frames add nothing, and the remaining
    // 15 cover the second half.
    step(60);
    expectPos(n, 15.f, 0.f);
    n->resume();
    step(15);
    expectPos(n, 30.f, 0.f);
}

}  // namespace

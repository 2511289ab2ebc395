/*
 * Checks who receives touches, keys and the mouse wheel, and in what order. Input is queued on the
 * director and delivered when step() runs a frame; listeners tied to a node are asked from the
 * node drawn last to the one drawn first, with fixed priorities around them. A listener that
 * returns true from its began callback claims the touch and gets the rest of it. The tests record
 * callbacks as strings in delivery order and compare whole lists, so an extra, missing or
 * misplaced event fails. The last test compares the order with an independent walk over random
 * trees.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/input/EventDispatcher.h"
#include "tests/support/DirectorFixture.h"

using namespace eng;

namespace {

// Builds buttons that log to one shared list, so the order between different nodes can be checked
// as well as the events of each.
class TouchDispatchTest : public testenv::DirectorFixture {
protected:
    // A node of 100 x 100 at (x, y) with a single-touch listener that claims touches inside it
    // and records what it gets as "<name> began|moved|ended|cancelled".
    Node* button(const std::string& name, float x, float y, int z, bool swallow, Node* parent = nullptr) {
        Node* n = Node::create();
        n->setContentSize({100, 100});
        n->setPosition(x, y);
        (parent ? parent : scene)->addChild(n, z);
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, n, name](Touch* t, Event*) {
            // The hit test is done in the node's own space, so the rectangle starts at zero
            // wherever the node or its ancestors are placed.
            Vec2 p = n->convertTouchToNodeSpace(t);
            bool inside = Rect(0, 0, 100, 100).containsPoint(p);
            if (inside) got.push_back(name + " began");
            // True claims the touch: its moves and its end then come to this listener, even
            // outside the rectangle. False leaves the touch to the listeners below, and this one
            // hears no more of it.
            return inside;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { got.push_back(name + " moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { got.push_back(name + " ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { got.push_back(name + " cancelled"); };
        // Ties the listener to the node, so its turn follows the node's place in drawing order.
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, n);
        // A raw pointer, good as long as the listener is still registered. Tests use it to change
        // flags or callbacks later; a second button of the same name would replace the entry.
        listeners[name] = l;
        return n;
    }
    // Both phases are queued before one step, so a whole tap passes within a single frame, began
    // first.
    void tap(float x, float y, int id = 0) {
        director->queueTouch(Director::TouchPhase::Began, id, {x, y});
        director->queueTouch(Director::TouchPhase::Ended, id, {x, y});
        step();
    }
    std::vector<std::string> got;
    std::map<std::string, EventListenerTouchOneByOne*> listeners;
};

using Events = std::vector<std::string>;

TEST_F(TouchDispatchTest, TopmostNodeIsAskedFirstAndSwallows) {
    button("back", 0, 0, 0, true);
    button("front", 50, 50, 1, true);
    button("frontByOrder", 20, 20, 0, true);  // same z as back, added later: drawn above it
    // The squares start at 0, 20 and 50, so (60, 60) lies in all three, (30, 30) in back and
    // frontByOrder, and (10, 10) in back alone. Each tap takes one more candidate away.
    tap(60, 60);
    EXPECT_EQ(got, (Events{"front began", "front ended"}));
    got.clear();
    tap(30, 30);
    EXPECT_EQ(got, (Events{"frontByOrder began", "frontByOrder ended"}));
    got.clear();
    tap(10, 10);
    EXPECT_EQ(got, (Events{"back began", "back ended"}));
}

TEST_F(TouchDispatchTest, ZOrderOfAncestorsDecides) {
    Node* low = Node::create();
    Node* high = Node::create();
    // The node called low has the larger z, 5, so all of its subtree is drawn above that of high
    // at 1. The buttons' own z, 100 and -100, counts among siblings only.
    scene->addChild(low, 5);
    scene->addChild(high, 1);
    button("inLowParent", 0, 0, 100, true, high);  // child z 100, but its parent is below
    button("inHighParent", 0, 0, -100, true, low);
    tap(10, 10);
    EXPECT_EQ(got, (Events{"inHighParent began", "inHighParent ended"}));
}

TEST_F(TouchDispatchTest, WithoutSwallowingLowerListenersGetTheTouchToo) {
    button("back", 0, 0, 0, false);
    button("front", 0, 0, 1, false);
    int multi = 0;
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&](const std::vector<Touch*>& ts, Event*) {
        // Adds the number of touches in each call, so one tap raises the count by exactly one if
        // the listener is reached.
        multi += static_cast<int>(ts.size());
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(all, scene);
    tap(10, 10);
    EXPECT_EQ(got, (Events{"front began", "back began", "front ended", "back ended"}));
    EXPECT_EQ(multi, 1);
    got.clear();
    // The flag is changed on a listener already registered, and the next touch must respect it.
    listeners["front"]->setSwallowTouches(true);
    tap(10, 10);
    EXPECT_EQ(got, (Events{"front began", "front ended"}));
    EXPECT_EQ(multi, 1) << "a swallowed touch does not reach all-at-once listeners";
}

TEST_F(TouchDispatchTest, HiddenPausedDisabledAndDetachedNodesGetNothing) {
    // One way to make the front node deaf and the way to undo it. All cases share one tree, so
    // restore has to bring back the exact starting state for the next case.
    struct Case {
        const char* name;
        std::function<void(Node* front, Node* parent)> silence;
        std::function<void(Node* front, Node* parent)> restore;
    };
    // The table is built before the front button exists. The "disabled" entries therefore look the
    // listener up by name when they are called, not when they are written.
    const Case cases[] = {
        {"invisible", [](Node* f, Node*) { f->setVisible(false); },
         [](Node* f, Node*) { f->setVisible(true); }},
        {"invisible ancestor", [](Node*, Node* p) { p->setVisible(false); },
         [](Node*, Node* p) { p->setVisible(true); }},
        {"paused", [](Node* f, Node*) { f->pause(); }, [](Node* f, Node*) { f->resume(); }},
        {"disabled", [this](Node*, Node*) { listeners["front"]->setEnabled(false); },
         [this](Node*, Node*) { listeners["front"]->setEnabled(true); }},
        {"not in the running scene",
         [](Node*, Node* p) {
             // The extra reference keeps the parent and its button alive while detached; the
             // matching release comes after the scene holds it again.
             p->retain();
             p->removeFromParentAndCleanup(false);
         },
         [this](Node*, Node* p) {
             scene->addChild(p, 1);
             p->release();
         }},
    };
    // A button beneath shows that a silenced front lets the touch through, rather than the touch
    // being lost or still swallowed.
    button("back", 0, 0, 0, true);
    Node* parent = Node::create();
    scene->addChild(parent, 1);
    Node* front = button("front", 0, 0, 0, true, parent);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        got.clear();
        c.silence(front, parent);
        tap(10, 10);
        EXPECT_EQ(got, (Events{"back began", "back ended"}));
        got.clear();
        c.restore(front, parent);
        // Tapping again after the restore proves that the silence came from this case and ended
        // with it.
        tap(10, 10);
        EXPECT_EQ(got, (Events{"front began", "front ended"}));
    }
}

TEST_F(TouchDispatchTest, ClaimedTouchFollowsItsListenerUntilItEnds) {
    button("a", 0, 0, 0, true);
    director->queueTouch(Director::TouchPhase::Began, 0, {10, 10});
    director->queueTouch(Director::TouchPhase::Moved, 0, {500, 500});  // outside: still a's
    step();
    // A cancel closes the touch just as an end does, so the claim recorded on the listener must be
    // gone afterwards.
    director->queueTouch(Director::TouchPhase::Cancelled, 0, {500, 500});
    step();
    EXPECT_EQ(got, (Events{"a began", "a moved", "a cancelled"}));
    EXPECT_TRUE(listeners["a"]->claimedTouches.empty());
    got.clear();
    // A touch that began outside is not claimed: its end goes nowhere.
    tap(500, 500);
    EXPECT_TRUE(got.empty());
}

TEST_F(TouchDispatchTest, MultiTouchListenerSeesIdsAndPositions) {
    std::vector<std::pair<int, Vec2>> began, moved, ended;
    auto* all = EventListenerTouchAllAtOnce::create();
    // Makes a callback that appends to the given vector. It keeps a reference, so one recorder
    // serves all three phases, each with its own list.
    auto record = [](std::vector<std::pair<int, Vec2>>& into) {
        return [&into](const std::vector<Touch*>& ts, Event*) {
            for (Touch* t : ts) into.emplace_back(t->getId(), t->getLocation());
        };
    };
    all->onTouchesBegan = record(began);
    all->onTouchesMoved = record(moved);
    all->onTouchesEnded = record(ended);
    Node* holder = Node::create();
    scene->addChild(holder);
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(all, holder);

    director->queueTouch(Director::TouchPhase::Began, 0, {100, 100});
    // Ids 0 and 3 leave a gap on purpose: the id must be passed through as given, not replaced by
    // a position in the list.
    director->queueTouch(Director::TouchPhase::Began, 3, {900, 200});
    step();
    // One finger moves and the other rests, so the moved list must hold a single entry.
    director->queueTouch(Director::TouchPhase::Moved, 3, {950, 210});
    step();
    // The end positions differ from the last known ones, so the listener has to be given where the
    // finger was lifted.
    director->queueTouch(Director::TouchPhase::Ended, 0, {101, 101});
    director->queueTouch(Director::TouchPhase::Ended, 3, {960, 220});
    step();
    using P = std::vector<std::pair<int, Vec2>>;
    EXPECT_EQ(began, (P{{0, {100, 100}}, {3, {900, 200}}}));
    EXPECT_EQ(moved, (P{{3, {950, 210}}}));
    EXPECT_EQ(ended, (P{{0, {101, 101}}, {3, {960, 220}}}));
}

TEST_F(TouchDispatchTest, AddingAndRemovingInsideACallbackIsSafe) {
    Node* front = button("front", 0, 0, 1, false);
    button("back", 0, 0, 0, false);
    Node* victim = button("victim", 0, 0, -1, false);
    // front's began removes the node under it and its own listener, and adds a new one.
    listeners["front"]->onTouchBegan = [&, front, victim](Touch*, Event*) {
        got.push_back("front began");
        // The victim lies below and has not been asked yet, so from here on it must be skipped for
        // the current touch too.
        victim->removeFromParent();
        // This removes the listener whose callback is running, and the callback goes on to use
        // what it captured. The listener has to survive until the return.
        director->getEventDispatcher()->removeEventListener(listeners["front"]);
        auto* fresh = EventListenerTouchOneByOne::create();
        fresh->onTouchBegan = [this](Touch*, Event*) {
            got.push_back("fresh began");
            return false;
        };
        // Joins during the dispatch of a touch, and is asked for the first time at the next tap.
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(fresh, front);
        return true;
    };
    tap(10, 10);
    // Front returned true, but its listener is gone by the time the touch ends, so there is no
    // "front ended". Back claimed the touch as well and gets its end.
    EXPECT_EQ(got, (Events{"front began", "back began", "back ended"}));
    got.clear();
    tap(10, 10);
    // The fresh listener returned false, so it sees the beginning of the touch and nothing after
    // that.
    EXPECT_EQ(got, (Events{"fresh began", "back began", "back ended"}));
}

TEST_F(TouchDispatchTest, ListenersGoWithTheirNode) {
    // Counted first as a baseline, so the test doesn't depend on listeners registered elsewhere.
    size_t before = director->getEventDispatcher()->listenerCount();
    Node* n = button("gone", 0, 0, 0, true);
    Node* child = button("goneChild", 0, 0, 0, true, n);
    (void)child;
    EXPECT_EQ(director->getEventDispatcher()->listenerCount(), before + 2);
    // Removing the parent has to take the child's listener along, though the child itself was not
    // removed by name.
    n->removeFromParent();
    step();
    EXPECT_EQ(director->getEventDispatcher()->listenerCount(), before);
    tap(10, 10);
    EXPECT_TRUE(got.empty());
}

TEST_F(TouchDispatchTest, ListenerOfANodeThatNeverEnteredGoesWithItsDestructor) {
    size_t before = director->getEventDispatcher()->listenerCount();
    Node* loose = Node::create();  // only the autorelease pool holds it
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(EventListenerKeyboard::create(),
                                                                           loose);
    EXPECT_EQ(director->getEventDispatcher()->listenerCount(), before + 1);
    step();  // the pool drains; the node dies and takes its listener along
    EXPECT_EQ(director->getEventDispatcher()->listenerCount(), before);
    // A key sent after the node's death must not reach the listener or the node it pointed to.
    director->queueKey(KeyCode::ESCAPE, true);
    step();
}

TEST_F(TouchDispatchTest, OverlayIsAskedBeforeTheScene) {
    button("scene", 0, 0, 1000, true);
    Node* overlay = Node::create();
    director->setOverlayNode(overlay);
    // z -5 in the overlay against z 1000 in the scene: the overlay is drawn after the whole scene,
    // so the two numbers are not compared with each other.
    button("overlay", 0, 0, -5, true, overlay);
    tap(10, 10);
    EXPECT_EQ(got, (Events{"overlay began", "overlay ended"}));
    // Takes the overlay off the director again at the end of the test.
    director->setOverlayNode(nullptr);
}

TEST_F(TouchDispatchTest, FixedPrioritiesAroundTheSceneGraph) {
    button("node", 0, 0, 0, false);
    // Registers a listener that logs its name and declines the touch, so each name shows up once
    // per tap and the touch goes on to the next listener.
    auto fixed = [this](const std::string& name, int priority) {
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this, name](Touch*, Event*) {
            got.push_back(name);
            return false;
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(l, priority);
    };
    fixed("plus5", 5);
    fixed("minus1", -1);
    fixed("plus1", 1);
    tap(10, 10);
    // Negative priorities come before the scene graph and positive ones after it, in rising order
    // whatever the order of adding. The end goes to the button alone, since nothing else claimed
    // the touch.
    EXPECT_EQ(got, (Events{"minus1", "node began", "plus1", "plus5", "node ended"}));
}

// A dialog that opens while a finger rests on something beneath it takes that finger's end:
// what it covers gets the touch as cancelled, not ended, so it does not act. Also when the
// dialog opened in the same frame, from the end of another finger.
TEST_F(TouchDispatchTest, AModalListenerThatCameAfterATouchBeganCancelsItsEndBeneath) {
    button("first", 0, 0, 0, true);
    button("second", 200, 0, 0, true);
    // The dialog's node has no size and its listener accepts a touch anywhere, so it covers the
    // whole screen. The flag decides between a modal dialog and a layer that merely swallows.
    auto openDialog = [this](bool modal) {
        Node* dialog = Node::create();
        scene->addChild(dialog, 10);
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(true);
        l->setModal(modal);
        l->onTouchBegan = [](Touch*, Event*) { return true; };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, dialog);
        return dialog;
    };
    Node* dialog = nullptr;
    // Opens the dialog from within the delivery of the first finger's end, and keeps the node so
    // the test can remove it before the next round.
    listeners["first"]->onTouchEnded = [&](Touch*, Event*) {
        got.push_back("first ended");
        dialog = openDialog(true);
    };

    // Two fingers, on the first button and on the second, put down in one frame.
    auto bothDown = [this] {
        director->queueTouch(Director::TouchPhase::Began, 0, {50, 50});
        director->queueTouch(Director::TouchPhase::Began, 1, {250, 50});
        step();
    };
    auto liftTogether = [this] {
        director->queueTouch(Director::TouchPhase::Ended, 0, {50, 50});
        director->queueTouch(Director::TouchPhase::Ended, 1, {250, 50});
        step();
    };

    // Lifted one frame after the other.
    bothDown();
    director->queueTouch(Director::TouchPhase::Ended, 0, {50, 50});
    step();
    // The dialog is one frame old by now and younger than this touch, so the second button gets a
    // cancel although the finger was lifted over it.
    director->queueTouch(Director::TouchPhase::Ended, 1, {250, 50});
    step();
    EXPECT_EQ(got, (Events{"first began", "second began", "first ended", "second cancelled"}));

    // Lifted in the same frame.
    dialog->removeFromParent();
    got.clear();
    bothDown();
    // Both ends are in the same frame. The dialog appears while the first is handled, so cover has
    // to be looked up for each touch and not once per frame.
    liftTogether();
    EXPECT_EQ(got, (Events{"first began", "second began", "first ended", "second cancelled"}));

    // A swallowing layer that is not modal (a button, say) covers nothing.
    dialog->removeFromParent();
    got.clear();
    // Replaces the callback with one that opens a layer without the modal flag; swallowing alone
    // must not turn the second finger's end into a cancel.
    listeners["first"]->onTouchEnded = [&](Touch*, Event*) {
        got.push_back("first ended");
        openDialog(false);
    };
    bothDown();
    liftTogether();
    EXPECT_EQ(got, (Events{"first began", "second began", "first ended", "second ended"}));
}

// The mouse wheel goes with the pointer: a modal dialog holds it back from what it covers, while
// the dialog's own content and what is drawn above it still get it; a dialog that is hidden,
// paused or not modal covers nothing.
TEST_F(TouchDispatchTest, AModalListenerHoldsTheMouseWheelBackFromWhatItCovers) {
    // Adds a node whose listener logs its name for each scroll. It doesn't hold the event back, so
    // a name missing from the list was kept out by the dialog or by its node's state.
    auto wheel = [this](const std::string& name, Node* parent, int z) {
        Node* n = Node::create();
        parent->addChild(n, z);
        auto* l = EventListenerMouse::create();
        l->onMouseScroll = [this, name](float, float, Event*) { got.push_back(name); };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, n);
        return n;
    };
    wheel("below", scene, 0);
    Node* dialog = Node::create();
    scene->addChild(dialog, 10);
    auto* modal = EventListenerTouchOneByOne::create();
    modal->setSwallowTouches(true);
    modal->setModal(true);
    modal->onTouchBegan = [](Touch*, Event*) { return true; };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(modal, dialog);
    wheel("inDialog", dialog, 0);
    wheel("above", scene, 20);
    // Clears the list, sends one wheel step and returns a copy, so each check sees a single
    // scroll.
    auto scroll = [this] {
        got.clear();
        director->queueScroll(0.f, 1.f);
        step();
        return got;
    };
    // Asked from the top down: above at z 20, then the dialog's content at z 10. Below, at z 0, is
    // covered.
    EXPECT_EQ(scroll(), (Events{"above", "inDialog"}));
    // Hiding the dialog silences its content too and uncovers what lies beneath.
    dialog->setVisible(false);
    EXPECT_EQ(scroll(), (Events{"above", "below"}));
    dialog->setVisible(true);
    // Pausing reaches this node alone: its modal listener sleeps and stops covering, while the
    // child inside still gets the wheel.
    dialog->pause();  // its content is not
    EXPECT_EQ(scroll(), (Events{"above", "inDialog", "below"}));
    dialog->resume();
    modal->setModal(false);
    EXPECT_EQ(scroll(), (Events{"above", "inDialog", "below"}));
}

TEST_F(TouchDispatchTest, DisabledDispatcherDropsInputButForgetsEndedTouches) {
    button("a", 0, 0, 0, true);
    director->getEventDispatcher()->setEnabled(false);
    // The dispatcher is off for the whole tap, so neither phase reaches the button.
    tap(10, 10);
    director->getEventDispatcher()->setEnabled(true);
    EXPECT_TRUE(got.empty());
    // The same touch id is used again. It must start as a new touch, with nothing left over from
    // the dropped one.
    tap(10, 10);
    EXPECT_EQ(got, (Events{"a began", "a ended"}));
}

class KeyDispatchTest : public testenv::DirectorFixture {};

TEST_F(KeyDispatchTest, PressedReleasedAndEscapeIsBack) {
    std::vector<std::string> got;
    Node* n = Node::create();
    scene->addChild(n);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&](KeyCode k, Event*) {
        // A key queued as ESCAPE has to match BACK here and ESCAPE in the release callback, so
        // code may test for either name.
        got.push_back(k == KeyCode::BACK ? "back down" : "other down");
    };
    keys->onKeyReleased = [&](KeyCode k, Event*) {
        got.push_back(k == KeyCode::ESCAPE ? "back up" : "other up");
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, n);
    // Three key events in one frame: they must arrive one by one in the order they were queued.
    director->queueKey(KeyCode::ESCAPE, true);
    director->queueKey(KeyCode::ESCAPE, false);
    director->queueKey(KeyCode::SPACE, true);
    step();
    EXPECT_EQ(got, (std::vector<std::string>{"back down", "back up", "other down"}));
    got.clear();
    // A paused node gets no keys, just as it gets no touches.
    n->pause();
    director->queueKey(KeyCode::ESCAPE, true);
    step();
    EXPECT_TRUE(got.empty());
}

// Listeners are asked from the node drawn last to the node drawn first, whatever the shape of
// the tree: compared with a walk in drawing order (children of negative z first, then the
// node, then the rest, each in sorted order) over seeded random trees with mixed z-orders,
// reordered and hidden nodes, nodes outside the scene, two listeners on one node and an
// overlay above the scene.
TEST_F(KeyDispatchTest, ListenersAreAskedInReverseDrawingOrderOfTheirNodes) {
    int telling = 0;  // trees where at least three listeners are asked
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // The standard fixes the number sequence of mt19937, and pick takes a plain remainder, so
        // a seed gives the same choices with each standard library. A failing seed can be
        // replayed.
        std::mt19937 random(seed);
        auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        Node* overlay = Node::create();
        director->setOverlayNode(overlay);
        Node* outside = Node::create();  // never added to the scene
        // The three roots take indices 0 to 2 and the thirty children follow, which is why later
        // picks use 3 + pick(30) to leave the roots alone.
        std::vector<Node*> nodes{scene, overlay, outside};
        for (int i = 0; i < 30; ++i) {
            Node* child = Node::create();
            // The parent can be any node made so far, so the trees grow both wide and deep.
            // pick(5) - 2 gives a z from -2 to 2.
            nodes[size_t(pick(int(nodes.size())))]->addChild(child, pick(5) - 2);
            nodes.push_back(child);
        }
        for (int i = 0; i < 6; ++i) {
            // Changes z after the node was added, so the order can't simply be that of insertion.
            // The same node may be picked more than once.
            Node* n = nodes[size_t(3 + pick(30))];
            n->setLocalZOrder(pick(5) - 2);
        }
        for (int i = 0; i < 3; ++i) nodes[size_t(3 + pick(30))]->setVisible(false);

        std::vector<std::string> got;
        std::map<const Node*, std::vector<std::string>> listenersOf;
        auto listen = [&](Node* n, const std::string& name) {
            auto* keys = EventListenerKeyboard::create();
            keys->onKeyPressed = [&got, name](KeyCode, Event*) { got.push_back(name); };
            director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, n);
            listenersOf[n].push_back(name);
        };
        for (int i = 0; i < 12; ++i) {
            Node* n = nodes[size_t(3 + pick(30))];
            listen(n, "l" + std::to_string(i));
            // The first node picked gets a second listener, so listeners sharing one node occur in
            // every tree.
            if (i == 0) listen(n, "l0 again");
        }

        std::vector<std::vector<std::string>> drawn;  // per node, in drawing order
        // The reference order, worked out from the tree alone without asking the dispatcher.
        std::function<void(Node*)> walk = [&](Node* node) {
            // Returning here drops the whole subtree, not just the hidden node.
            if (!node->isVisible()) return;
            // The loops below stop at the first child that isn't negative, which is right only for
            // a sorted list.
            node->sortAllChildren();
            const auto& children = node->getChildren();
            size_t i = 0;
            for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) walk(children[i]);
            // Sits between the two loops because a node is drawn after its negative children and
            // before the others. Nodes without listeners are left out.
            if (!listenersOf[node].empty()) drawn.push_back(listenersOf[node]);
            for (; i < children.size(); ++i) walk(children[i]);
        };
        // The overlay is walked second because it is drawn on top. The outside tree is not walked
        // at all, so its listeners must stay silent.
        walk(scene);
        walk(overlay);
        // Last drawn first; listeners of one node in the order they were added.
        std::vector<std::string> expected;
        // The order is reversed by node, not by listener. With {l3} drawn first and {l0, l0 again}
        // last, the expected list is l0, l0 again, l3.
        for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
            expected.insert(expected.end(), it->begin(), it->end());
        if (expected.size() >= 3) ++telling;

        director->queueKey(KeyCode::SPACE, true);
        step();
        EXPECT_EQ(got, expected);
        // The callbacks refer to this round's list, so the overlay and the scene are emptied
        // before the next seed sends a key.
        director->setOverlayNode(nullptr);
        scene->removeAllChildren();
    }
    // Guards against a test that passes on empty lists: more than half of the 40 trees must have
    // at least three listeners to put in order.
    EXPECT_GT(telling, 20);
}

}  // namespace

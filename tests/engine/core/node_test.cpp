/*
 * Checks the node tree through a director fixture: draw order, lookup and removal, enter and exit
 * calls, coordinate conversion, opacity and a node that outlives the director. The tests build
 * small trees, some loose and some under the fixture's running scene, then read getters or a
 * string log. Probe nodes write to that log from their overrides, so the order of its lines is the
 * order of the calls. A test that goes on using a node after taking it out of the tree retains it
 * first and releases it at the end.
 */
#include "engine/core/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "tests/support/DirectorFixture.h"
#include "tests/support/RecordingRenderer.h"

using namespace eng;

namespace {

class NodeTest : public testenv::DirectorFixture {};

// Records lifecycle calls and draw order.
struct Probe : Node {
    // The overrides write through the log pointer without a null check, so it is set here, before
    // the probe can enter a scene or be drawn.
    static Probe* make(std::vector<std::string>* log, const std::string& name) {
        auto* p = createObject<Probe>();
        p->log = log;
        p->setName(name);
        return p;
    }
    // The line is logged before the base call because the base call is what enters the children; a
    // parent's line thus stands ahead of its children's.
    void onEnter() override {
        log->push_back("enter " + getName());
        Node::onEnter();
    }
    // Same order as onEnter: logging first puts the parent's exit ahead of its children's.
    void onExit() override {
        log->push_back("exit " + getName());
        Node::onExit();
    }
    void draw(Renderer&, const AffineTransform&) override { log->push_back("draw " + getName()); }
    std::vector<std::string>* log = nullptr;
};

using CountingRenderer = testenv::RecordingRenderer;

TEST_F(NodeTest, ChildrenAreDrawnInZOrderThenInsertionOrder) {
    std::vector<std::string> log;
    Node* root = Probe::make(&log, "root");
    root->addChild(Probe::make(&log, "b"), 1);
    root->addChild(Probe::make(&log, "neg"), -1);
    root->addChild(Probe::make(&log, "a"), 0);
    root->addChild(Probe::make(&log, "c"), 1);
    root->addChild(Probe::make(&log, "zero2"), 0);
    // The child of this node is itself visible; it stays out of the log because an invisible node
    // cuts off its whole subtree.
    Node* hidden = Probe::make(&log, "hidden");
    hidden->setVisible(false);
    hidden->addChild(Probe::make(&log, "underHidden"));
    root->addChild(hidden, 2);
    // Moves "a" from z 0 to z 5, so it has to jump from before "b" and "c" to the very end.
    root->reorderChild(root->getChildByName("a"), 5);

    CountingRenderer r;
    // root is not in a scene, so nothing draws it by itself; visit is called directly with an
    // identity transform.
    log.clear();
    root->visit(r, AffineTransform::IDENTITY);
    // Sorted by z the children are neg (-1), zero2 (0), b and c (both 1, in the order added),
    // hidden (2) and a (5). Those below zero are drawn before root itself, the others after it.
    EXPECT_EQ(
        log, (std::vector<std::string>{"draw neg", "draw root", "draw zero2", "draw b", "draw c", "draw a"}));
}

TEST_F(NodeTest, TagNameLookupAndRemoval) {
    Node* parent = Node::create();
    Node* tagged = Node::create();
    Node* named = Node::create();
    parent->addChild(tagged, 0, 42);
    parent->addChild(named, 3, std::string("door"));
    EXPECT_EQ(parent->getChildByTag(42), tagged);
    EXPECT_EQ(parent->getChildByName("door"), named);
    EXPECT_EQ(named->getLocalZOrder(), 3);
    EXPECT_EQ(named->getParent(), parent);
    parent->removeChildByTag(42);
    EXPECT_EQ(parent->getChildByTag(42), nullptr);
    parent->removeChildByName("door");
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // A child that already has a parent is refused rather than shared.
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->addChild(c);
    b->addChild(c);
    EXPECT_EQ(c->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
}

TEST_F(NodeTest, EnterAndExitFollowTheRunningTree) {
    std::vector<std::string> log;
    Probe* parent = Probe::make(&log, "parent");
    parent->addChild(Probe::make(&log, "child"));
    EXPECT_TRUE(log.empty());
    // The fixture's scene is already running, so the whole subtree is entered inside addChild,
    // with no frame needed.
    scene->addChild(parent);
    EXPECT_EQ(log, (std::vector<std::string>{"enter parent", "enter child"}));
    EXPECT_TRUE(parent->isRunning());
    EXPECT_EQ(parent->getScene(), scene);

    log.clear();
    // The parent is running by now, so the new child enters at once, and it alone: the others are
    // not entered a second time.
    parent->addChild(Probe::make(&log, "late"));
    EXPECT_EQ(log, (std::vector<std::string>{"enter late"}));

    log.clear();
    // Removal drops the tree's reference, and the checks below still read the parent, so the test
    // holds its own until the end.
    parent->retain();
    parent->removeFromParentAndCleanup(false);
    EXPECT_EQ(log, (std::vector<std::string>{"exit parent", "exit child", "exit late"}));
    EXPECT_FALSE(parent->isRunning());
    EXPECT_EQ(parent->getScene(), nullptr);
    parent->release();
}

TEST_F(NodeTest, RemovingASiblingFromOnEnterIsSafe) {
    // Enters itself through the base class first, then takes a sibling out while the group is
    // still entering its children.
    struct Remover : Node {
        Node* victim = nullptr;
        void onEnter() override {
            Node::onEnter();
            if (victim) victim->removeFromParent();
        }
    };
    Node* group = Node::create();
    auto* remover = createObject<Remover>();
    Node* victim = Node::create();
    remover->victim = victim;
    // The remover goes in ahead of the victim, so the victim is removed before its own turn to
    // enter. A walk over the live child list would be disturbed at exactly this point.
    group->addChild(remover);
    group->addChild(victim);
    scene->addChild(group);
    EXPECT_EQ(group->getChildrenCount(), 1u);
    EXPECT_TRUE(remover->isRunning());
}

TEST_F(NodeTest, TransformRoundTripsWithRotationScaleAndAnchor) {
    struct Case {
        Vec2 position, anchor;
        Size size;
        float scaleX, scaleY, rotation;
    };
    // From plain to awkward: no transform, mixed scale with a centred anchor, a mirrored x axis
    // with a negative angle, and a rotation past two full turns (725 is 5 degrees more than 720).
    const Case cases[] = {
        {{0, 0}, {0, 0}, {10, 10}, 1, 1, 0},
        {{100, 50}, {0.5f, 0.5f}, {40, 20}, 2, 3, 30},
        {{-20, 300}, {1, 0}, {64, 32}, -1, 0.5f, -135},
        {{640, 360}, {0.25f, 0.75f}, {100, 80}, 0.5f, 2, 725},
    };
    for (const Case& c : cases) {
        // The parent has a transform of its own, so the world conversions must combine two levels
        // and undo them in the opposite order.
        Node* parent = Node::create();
        parent->setPosition(30, 40);
        parent->setRotation(15);
        parent->setScale(1.5f);
        Node* n = Node::create();
        parent->addChild(n);
        n->setPosition(c.position);
        n->setAnchorPoint(c.anchor);
        n->setContentSize(c.size);
        n->setScale(c.scaleX, c.scaleY);
        n->setRotation(c.rotation);
        for (Vec2 p : {Vec2(0, 0), Vec2(7, -3), Vec2(c.size.width, c.size.height)}) {
            Vec2 world = n->convertToWorldSpace(p);
            Vec2 back = n->convertToNodeSpace(world);
            EXPECT_NEAR(back.x, p.x, 1e-3f);
            EXPECT_NEAR(back.y, p.y, 1e-3f);
            // The AR pair measures from the anchor point instead of the node's origin, so it needs
            // its own round trip.
            Vec2 ar = n->convertToNodeSpaceAR(n->convertToWorldSpaceAR(p));
            EXPECT_NEAR(ar.x, p.x, 1e-3f);
            EXPECT_NEAR(ar.y, p.y, 1e-3f);
        }
        // The anchor point sits on the position in the parent's space.
        Vec2 anchorInParent = n->getNodeToParentTransform().apply(n->getAnchorPointInPoints());
        // In the second case the anchor is (20, 10) inside a 40 x 20 node. That point must land on
        // (100, 50) whatever the scale and rotation, since both turn about it.
        EXPECT_NEAR(anchorInParent.x, c.position.x, 1e-3f);
        EXPECT_NEAR(anchorInParent.y, c.position.y, 1e-3f);
        EXPECT_NEAR(n->convertToWorldSpaceAR(Vec2::ZERO).x, parent->convertToWorldSpace(c.position).x, 1e-3f);
    }
}

TEST_F(NodeTest, RotationIsClockwiseAndBoundingBoxFollowsIt) {
    Node* n = Node::create();
    n->setContentSize({100, 20});
    n->setAnchorPoint({0, 0});
    n->setPosition(10, 10);
    EXPECT_EQ(n->getBoundingBox(), Rect(10, 10, 100, 20));
    n->setRotation(90);
    // Clockwise: the node's +x axis now points down the screen.
    Vec2 tip = n->convertToWorldSpace({100, 0});
    // A quarter turn clockwise takes (100, 0) to (0, -100); adding the position (10, 10) gives
    // (10, -90).
    EXPECT_NEAR(tip.x, 10.f, 1e-3f);
    EXPECT_NEAR(tip.y, -90.f, 1e-3f);
    // The corners now span x from 10 to 30 and y from -90 to 10, so width and height have changed
    // places.
    Rect box = n->getBoundingBox();
    EXPECT_NEAR(box.getMinX(), 10.f, 1e-3f);
    EXPECT_NEAR(box.getMinY(), -90.f, 1e-3f);
    EXPECT_NEAR(box.size.width, 20.f, 1e-3f);
    EXPECT_NEAR(box.size.height, 100.f, 1e-3f);

    n->setRotation(0);
    n->setAnchorPoint({0.5f, 0.5f});
    n->setScale(2.f, 0.5f);
    // The scaled size is 200 x 10 and its centre sits on (10, 10), so the lower left corner is (10
    // - 100, 10 - 5) = (-90, 5).
    EXPECT_EQ(n->getBoundingBox(), Rect(-90, 5, 200, 10));
}

TEST_F(NodeTest, OpacityCascadesExceptThroughColourLayers) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    child->setOpacity(128);
    // Displayed opacity is the product over 255: 128 * 128 / 255 is about 64.25, kept as 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);

    LayerColor* dim = LayerColor::create(Color4B{0, 0, 0, 100});
    Node* dialog = Node::create();
    dim->addChild(dialog);
    // The layer's opacity comes from its colour's alpha. It tints the layer alone, so a dialog on
    // a dim background stays fully opaque.
    EXPECT_EQ(dim->getOpacity(), 100);
    EXPECT_EQ(dialog->getDisplayedOpacity(), 255);
    dim->setOpacity(10);
    EXPECT_EQ(dialog->getDisplayedOpacity(), 255);
}

TEST_F(NodeTest, SceneLayerAndColourLayerCoverTheDesignSize) {
    EXPECT_EQ(director->getWinSize(), Size(1280, 720));
    Layer* layer = Layer::create();
    EXPECT_EQ(scene->getContentSize(), Size(1280, 720));
    EXPECT_EQ(layer->getContentSize(), Size(1280, 720));
    EXPECT_EQ(scene->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(layer->getAnchorPoint(), Vec2::ZERO);

    LayerColor* colour = LayerColor::create(Color4B{10, 20, 30, 200}, 300, 100);
    colour->setPosition(50, 60);
    scene->addChild(colour);
    CountingRenderer r;
    director->setRenderer(&r);
    step();
    // The renderer is a local of this test, so it is detached before it goes out of scope.
    director->setRenderer(nullptr);
    // Must stop the test on failure, because quads[0] is read next. The plain layer above was not
    // added to the scene, and the scene itself draws no quad.
    ASSERT_EQ(r.quads.size(), 1u);
    const QuadCommand& q = r.quads[0];
    EXPECT_EQ(q.texture, nullptr);
    // Vertex 0 is the corner at the position and vertex 3 the opposite one: 50 + 300 = 350 and 60
    // + 100 = 160.
    EXPECT_EQ(q.vertices[0].x, 50.f);
    EXPECT_EQ(q.vertices[0].y, 60.f);
    EXPECT_EQ(q.vertices[3].x, 350.f);
    EXPECT_EQ(q.vertices[3].y, 160.f);
    EXPECT_EQ(q.vertices[1].color, (Color4B{10, 20, 30, 200}));
}

TEST_F(NodeTest, NodeHeldOutsideTheTreeOutlivesTheDirector) {
    // Game singletons may hold nodes past the director's end; that must not crash.
    Node* kept = Node::create();
    kept->retain();
    scene->addChild(kept);
    // The timer ties the node to the director's scheduler as well as to the scene, so both ties
    // have to come apart cleanly.
    kept->schedule([](float) {}, "t");
    eng::Director::destroyInstance();
    EXPECT_EQ(kept->getParent(), nullptr);
    // Released while no director exists, so letting go of the node must not depend on one.
    kept->release();
    // The fixture's pointer went stale with destroyInstance, so it is set to the new instance.
    director = eng::Director::getInstance();
}

}  // namespace

// Button touch sequences through the real dispatcher: which phases the callback sees, the
// pressed image, swallowing, and what a disabled or hidden button does.
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/render/Label.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "tests/support/TestEnv.h"

namespace {

using eng::Director;
using eng::Vec2;
using eng::ui::Button;
using eng::ui::TouchEventType;
using Phase = eng::Director::TouchPhase;

constexpr float kDt = 1.f / 60.f;
const Vec2 kInside{640, 360};  // the button's centre: 590..690 x 340..380
// Still on the button, 40 to the side of the centre and 10 along y, so a move here changes the
// position without leaving the rectangle.
const Vec2 kInside2{600, 370};
const Vec2 kOutside{640, 500};

// Each test gets a fresh director with a scene of two nodes: a listening node at the bottom and
// the button above it. What the button reports lands in events, and what gets past it is counted
// in belowBegan, so a test can tell who received a touch.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::destroyInstance();
        scene = eng::Scene::create();
        // Something under the button that takes every touch it is offered.
        auto* below = eng::Node::create();
        scene->addChild(below);
        auto* listener = eng::EventListenerTouchOneByOne::create();
        // There is no hit test here, so a touch anywhere on the screen counts once it is offered
        // to this node.
        listener->onTouchBegan = [this](eng::Touch*, eng::Event*) {
            ++belowBegan;
            return true;
        };
        // Scene graph priority ties the listener to its node's place in the drawing order, so the
        // button, added at z 1, is asked first.
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                              below);

        button = Button::create("engine/ui/button_normal.png", "engine/ui/button_pressed.png",
                                "engine/ui/button_disabled.png");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null button.
        ASSERT_NE(button, nullptr);
        button->setPosition(kInside);
        // A later call to addTouchEventListener replaces this callback. Tests that set their own
        // must therefore record events themselves if they want to check them.
        button->addTouchEventListener([this](eng::Ref* sender, TouchEventType type) {
            EXPECT_EQ(sender, button);
            events.push_back(type);
        });
        scene->addChild(button, 1);
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->stepFrame(kDt);
    }
    void TearDown() override {
        // The director goes first and lets go of the scene. Draining the pool afterwards releases
        // what create() left there, so nothing is carried into the next test.
        Director::destroyInstance();
        eng::AutoreleasePool::instance().drain();
    }
    // Queues one phase and runs the frame that delivers it, so its effects can be checked as soon
    // as this returns. The touch id is 0 each time, which makes successive calls phases of the
    // same finger.
    void touch(Phase phase, const Vec2& at) {
        Director::getInstance()->queueTouch(phase, 0, at);
        Director::getInstance()->stepFrame(kDt);
    }

    // Plain pointers that hold no reference. The scene graph keeps the button alive, so a test
    // that removes it from its parent must not use the pointer afterwards.
    eng::Scene* scene = nullptr;
    Button* button = nullptr;
    std::vector<TouchEventType> events;
    int belowBegan = 0;
};

TEST_F(ButtonTest, TouchSequences) {
    struct Step {
        Phase phase;
        Vec2 at;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<TouchEventType> expected;
    };
    using T = TouchEventType;
    // The last position decides the ending: a release on the button gives ENDED and one off it
    // gives CANCELED, even if the finger left and came back in between. A touch that began outside
    // is not claimed, so its later phases go unreported although they happen on the button.
    const Case cases[] = {
        {"tap", {{Phase::Began, kInside}, {Phase::Ended, kInside}}, {T::BEGAN, T::ENDED}},
        {"slide within",
         {{Phase::Began, kInside}, {Phase::Moved, kInside2}, {Phase::Ended, kInside2}},
         {T::BEGAN, T::MOVED, T::ENDED}},
        {"moved out and released",
         {{Phase::Began, kInside}, {Phase::Moved, kOutside}, {Phase::Ended, kOutside}},
         {T::BEGAN, T::MOVED, T::CANCELED}},
        {"out and back in",
         {{Phase::Began, kInside},
          {Phase::Moved, kOutside},
          {Phase::Moved, kInside2},
          {Phase::Ended, kInside2}},
         {T::BEGAN, T::MOVED, T::MOVED, T::ENDED}},
        {"cancelled by the system",
         {{Phase::Began, kInside}, {Phase::Cancelled, kInside}},
         {T::BEGAN, T::CANCELED}},
        {"began outside", {{Phase::Began, kOutside}, {Phase::Moved, kInside}, {Phase::Ended, kInside}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one button and run in sequence, so each must finish its touch with an
        // end or a cancel before the next begins.
        events.clear();
        for (const Step& s : c.steps) touch(s.phase, s.at);
        EXPECT_EQ(events, c.expected);
        EXPECT_FALSE(button->isHighlighted());
    }
}

// Keeps the quads drawn.
class QuadRenderer : public eng::Renderer {
public:
    void beginFrame(const eng::Color4F&) override {}
    void endFrame() override {}
    // The texture pointer is enough, as the test compares it with the textures from the cache.
    void drawQuad(const eng::QuadCommand& q) override { textures.push_back(q.texture); }
    void drawTriangles(const eng::TrianglesCommand&) override {}
    // Runs the command at once instead of keeping it for later, so whatever it draws is recorded
    // before visit returns.
    void addCustomCommand(std::function<void()> c) override { c(); }
    unsigned getDrawCalls() const override { return 0; }
    bool isDrawing() const override { return true; }
    std::vector<const eng::Texture2D*> textures;
};

TEST_F(ButtonTest, ShowsThePressedImageWhileTheTouchIsOverItAndTheDisabledOneWhenDisabled) {
    auto* cache = eng::TextureCache::getInstance();
    // The cache hands out one texture for each path, so these pointers equal the ones the button
    // got when it loaded the same files.
    const eng::Texture2D* normal = cache->addImage("engine/ui/button_normal.png");
    const eng::Texture2D* pressed = cache->addImage("engine/ui/button_pressed.png");
    const eng::Texture2D* disabled = cache->addImage("engine/ui/button_disabled.png");
    // Draws the button alone into a fresh renderer and returns the texture of its single quad.
    // With no quad the size check fails and null is returned, which avoids reading an empty
    // vector.
    auto shown = [this] {
        QuadRenderer renderer;
        button->visit(renderer, eng::AffineTransform::IDENTITY);
        EXPECT_EQ(renderer.textures.size(), 1u);
        return renderer.textures.empty() ? nullptr : renderer.textures[0];
    };
    EXPECT_EQ(shown(), normal);
    touch(Phase::Began, kInside);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(shown(), pressed);
    // The finger is still down here. Leaving the button only drops the pressed look, and coming
    // back restores it without a new Began.
    touch(Phase::Moved, kOutside);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(shown(), normal);
    touch(Phase::Moved, kInside2);
    EXPECT_EQ(shown(), pressed);
    touch(Phase::Ended, kInside2);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(shown(), normal);
    button->setEnabled(false);
    EXPECT_EQ(shown(), disabled);
}

TEST_F(ButtonTest, TitleTextIsACentredLabel) {
    EXPECT_EQ(button->getTitleLabel(), nullptr);
    button->setTitleFontName("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");
    button->setTitleText("开始");
    ASSERT_NE(button->getTitleLabel(), nullptr);
    EXPECT_EQ(button->getTitleText(), "开始");
    // The middle of the 100 x 40 button in its own coordinates, not on the screen.
    EXPECT_EQ(button->getTitleLabel()->getPosition(), Vec2(50, 20));
    button->setTitleFontSize(30.f);  // rebuilt with the same text
    ASSERT_NE(button->getTitleLabel(), nullptr);
    EXPECT_FLOAT_EQ(button->getTitleLabel()->getFontSize(), 30.f);
    EXPECT_EQ(button->getTitleText(), "开始");
    // Changing the size replaced the old label; a second child would mean that both were still
    // drawn.
    EXPECT_EQ(button->getChildrenCount(), 1u);
}

TEST_F(ButtonTest, SwallowsTheTouchesItClaims) {
    touch(Phase::Began, kInside);
    touch(Phase::Ended, kInside);
    EXPECT_EQ(belowBegan, 0);
    touch(Phase::Began, kOutside);  // not on the button: passes below
    touch(Phase::Ended, kOutside);
    EXPECT_EQ(belowBegan, 1);

    // The button goes on claiming touches on it, but they are now offered to the node below as
    // well.
    button->setSwallowTouches(false);
    touch(Phase::Began, kInside);
    touch(Phase::Ended, kInside);
    EXPECT_EQ(belowBegan, 2);
    // Two events from the first tap and two from the last; the tap outside added none.
    EXPECT_EQ(events.size(), 4u);  // and the button still saw its own tap
}

TEST_F(ButtonTest, DisabledOrHiddenButtonIgnoresTouchesAndLetsThemThrough) {
    button->setEnabled(false);
    touch(Phase::Began, kInside);
    touch(Phase::Ended, kInside);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(belowBegan, 1);
    EXPECT_FALSE(button->isHighlighted());

    // Enabled again before it is hidden, so that only the visibility can turn the second tap away.
    button->setEnabled(true);
    button->setVisible(false);
    touch(Phase::Began, kInside);
    touch(Phase::Ended, kInside);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(belowBegan, 2);
}

TEST_F(ButtonTest, HitRectangleFollowsTheParentsScale) {
    auto* holder = eng::Node::create();
    holder->setScale(2.f);
    scene->addChild(holder, 2);
    Button* big = Button::create("engine/ui/button_normal.png");
    ASSERT_NE(big, nullptr);
    big->setPosition(100, 100);  // world centre (200, 200), 200 x 80
    std::vector<TouchEventType> seen;
    big->addTouchEventListener([&seen](eng::Ref*, TouchEventType t) { seen.push_back(t); });
    holder->addChild(big);
    Director::getInstance()->stepFrame(kDt);

    // Scaled, the button covers 100..300 x 160..240. At its own size around the same centre it
    // would cover 150..250 x 180..220, which leaves this point out.
    touch(Phase::Began, {110, 165});  // inside only when scaled
    touch(Phase::Ended, {110, 165});
    EXPECT_EQ(seen, (std::vector<TouchEventType>{TouchEventType::BEGAN, TouchEventType::ENDED}));
    EXPECT_TRUE(big->hitTest({290, 235}));
    // Ten past the right edge at 300, though level with the centre.
    EXPECT_FALSE(big->hitTest({310, 200}));
}

// A button scaled to nothing, by itself or by a parent, covers no point of the screen: not its
// place, and not the screen's corner where a point would land if nothing were undone.
TEST_F(ButtonTest, AButtonScaledToNothingTakesNoTouch) {
    for (bool byParent : {false, true}) {
        SCOPED_TRACE(byParent ? "parent scaled to 0" : "button scaled to 0");
        auto* holder = eng::Node::create();
        scene->addChild(holder, 2);
        Button* gone = Button::create("engine/ui/button_normal.png");
        ASSERT_NE(gone, nullptr);
        gone->setPosition(kInside);
        int seen = 0;
        gone->addTouchEventListener([&seen](eng::Ref*, TouchEventType) { ++seen; });
        holder->addChild(gone);
        (byParent ? static_cast<eng::Node*>(holder) : gone)->setScale(0.f);
        Director::getInstance()->stepFrame(kDt);
        // The point (10, 10) would lie within the unscaled 100 x 40 rectangle at the origin if it
        // were taken as a local point without conversion. A scale of 0 has no inverse, so hitTest
        // has to refuse it outright.
        for (const Vec2& at : {kInside, Vec2{10, 10}}) {
            EXPECT_FALSE(gone->hitTest(at));
            touch(Phase::Began, at);
            touch(Phase::Ended, at);
        }
        EXPECT_EQ(seen, 0);
        // Takes this button out of the scene, so the second pass deals only with its own.
        holder->removeFromParent();
    }
}

TEST_F(ButtonTest, DisabledWhileHeldCancelsInsteadOfEnding) {
    touch(Phase::Began, kInside);
    button->setEnabled(false);
    EXPECT_FALSE(button->isHighlighted());
    touch(Phase::Ended, kInside);
    // Looked at only after the release, so the test does not fix when CANCELED arrives, only that
    // it comes once and no ENDED follows.
    EXPECT_EQ(events, (std::vector<TouchEventType>{TouchEventType::BEGAN, TouchEventType::CANCELED}));
}

TEST_F(ButtonTest, CallbackMayRemoveTheButton) {
    button->addTouchEventListener([this](eng::Ref*, TouchEventType type) {
        events.push_back(type);
        // The scene graph gives up its reference while the button is still inside its own
        // callback, so the button has to survive until that call returns.
        if (type == TouchEventType::ENDED) button->removeFromParent();
    });
    touch(Phase::Began, kInside);
    touch(Phase::Ended, kInside);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    // The removed button's listener is gone: the next tap reaches the node below.
    touch(Phase::Began, kInside);
    touch(Phase::Ended, kInside);
    EXPECT_EQ(belowBegan, 1);
}

// A key or a gamepad presses a button as a tap does; a disabled or hidden one does nothing, and
// one the press disables (or removes) is left safely.
TEST_F(ButtonTest, ActivatePressesAsATapDoes) {
    // True means the press was carried out. Both events arrive within the call, with no frame
    // stepped.
    EXPECT_TRUE(button->activate());
    EXPECT_EQ(events, (std::vector<TouchEventType>{TouchEventType::BEGAN, TouchEventType::ENDED}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(belowBegan, 0);

    events.clear();
    button->setEnabled(false);
    EXPECT_FALSE(button->activate());
    button->setEnabled(true);
    button->setVisible(false);
    EXPECT_FALSE(button->activate());
    EXPECT_TRUE(events.empty());

    button->setVisible(true);
    button->addTouchEventListener([this](eng::Ref*, TouchEventType type) {
        events.push_back(type);
        // The press has already started, so activate still returns true, but its second event
        // turns from ENDED into CANCELED.
        if (type == TouchEventType::BEGAN) button->setEnabled(false);
    });
    EXPECT_TRUE(button->activate());
    EXPECT_EQ(events, (std::vector<TouchEventType>{TouchEventType::BEGAN, TouchEventType::CANCELED}));

    // The previous callback left the button disabled, and activate would refuse it in that state.
    button->setEnabled(true);
    button->addTouchEventListener([this](eng::Ref*, TouchEventType type) {
        // Removal at BEGAN comes earlier than in the tap test: activate still has its second half
        // to do when the scene lets go of the button.
        if (type == TouchEventType::BEGAN) button->removeFromParent();
    });
    EXPECT_TRUE(button->activate());
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

TEST(ButtonCreateTest, MissingNormalImageGivesNull) {
    testenv::LogCapture logs;
    EXPECT_EQ(Button::create("engine/ui/none.png"), nullptr);
    EXPECT_GE(logs.lines().size(), 1u);
    EXPECT_EQ(logs.count("Button"), 1u);

    Button* b = Button::create("engine/ui/button_normal.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getContentSize(), eng::Size(100, 40));
    // A failed load reports false and leaves the button usable with the image and size it had.
    EXPECT_FALSE(b->loadTextureNormal("engine/ui/none.png"));
    EXPECT_EQ(b->getContentSize(), eng::Size(100, 40));  // the old image stays
    // This test has no fixture to drain the pool in TearDown, so it does so itself.
    eng::AutoreleasePool::instance().drain();
}

}  // namespace

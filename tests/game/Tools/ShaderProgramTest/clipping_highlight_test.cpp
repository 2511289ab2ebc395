/*
 * Checks two clipping nodes by reading their state, with no pixel compared: an iris that leaves a
 * hole open in a black layer, and a light that sweeps across a window picture and then leaves the
 * scene. Where time matters, the test adds the node to the scene first and then steps the director
 * by whole frames, so that its actions run. The other checks need no frame, because create and
 * runBlenkAction have already set the values they read.
 */
#include <gtest/gtest.h>

#include "Tools/ShaderProgramTest/ClippBlenkCustomShape.h"
#include "Tools/ShaderProgramTest/ClippLight.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"
#include "tests/support/RenderTestUtil.h"

namespace {

class ClippingNodesTest : public rendertest::HeadlessRenderTest {
protected:
    void frames(int n) {
        // The fixed step makes durations countable: an action of 0.5 s ends on the 30th frame.
        for (int i = 0; i < n; ++i) director->stepFrame(1.f / 60.f);
    }
};

TEST_F(ClippingNodesTest, IrisIsAnInvertedClipOverABlackScreenWithAUnitHole) {
    ClippBlenkCustomShape* iris = ClippBlenkCustomShape::create();
    ASSERT_NE(iris, nullptr);
    EXPECT_FALSE(iris->getClippOver());
    EXPECT_TRUE(iris->getClippingNode()->isInverted());
    EXPECT_EQ(iris->getClippingNode()->getStencil(), iris->getHole());
    EXPECT_EQ(iris->getHole()->getPosition(), eng::Vec2(640, 200));
    EXPECT_EQ(iris->getHole()->getScale(), 1.f);
    // The points are in the hole's own units. A radius of 1 lets the scale serve directly as the
    // radius in pixels.
    EXPECT_TRUE(iris->getHole()->containsPoint({0.98f, 0.f}));
    EXPECT_FALSE(iris->getHole()->containsPoint({0.f, 1.05f}));
    EXPECT_EQ(iris->getBlackLayer()->getContentSize(), eng::Size(1280, 720));
}

TEST_F(ClippingNodesTest, BlenkActionScalesTheHoleThenReportsOverAndCallsBack) {
    ClippBlenkCustomShape* iris = ClippBlenkCustomShape::create();
    scene->addChild(iris);
    iris->runBlenkAction({640, 360}, 0.001f, 800.f, 0.5f);  // no callback
    EXPECT_EQ(iris->getHole()->getPosition(), eng::Vec2(640, 360));
    EXPECT_FLOAT_EQ(iris->getHole()->getScale(), 0.001f);
    // 29 frames are about 0.483 s, just short of the 0.5 s, so the flag must still be false; the
    // 30th frame ends the action.
    frames(29);
    EXPECT_FALSE(iris->getClippOver());
    frames(1);
    EXPECT_TRUE(iris->getClippOver());
    EXPECT_FLOAT_EQ(iris->getHole()->getScale(), 800.f);

    int calls = 0;
    // The first run left the flag true. Cleared here, it can be true below only if the second run
    // sets it.
    iris->setClippOver(false);
    iris->runBlenkAction({640, 360}, 800.f, 0.01f, 0.5f, [&] { ++calls; });
    // Ten frames more than the action needs, so a callback that repeated would show in the count.
    frames(40);
    EXPECT_TRUE(iris->getClippOver());
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(iris->getHole()->getScale(), 0.01f);
}

TEST_F(ClippingNodesTest, LightSweepsAlongTheAngleThenRemovesItself) {
    // Colours are written as RRGGBBAA: the left half is fully transparent and the right half
    // opaque, one on each side of the 0.5 alpha threshold.
    std::string window = rendertest::writePng(dir, "window.png", 120, 60,
                                              [](int x, int) { return x < 60 ? 0xFFFFFF00u : 0xFFFFFFFFu; });
    std::string light = rendertest::solidPng(dir, "light.png", 10, 80, 0xFFFFFFFFu);
    ClippLight* sweep = ClippLight::create(window, light, 0.5f, 0.f, true);
    ASSERT_NE(sweep, nullptr);
    EXPECT_FALSE(sweep->getClippingNode()->isInverted());
    EXPECT_FLOAT_EQ(sweep->getClippingNode()->getAlphaThreshold(), 0.5f);
    EXPECT_EQ(sweep->getClippingNode()->getStencil(), sweep->getWindowSprite());
    EXPECT_FLOAT_EQ(sweep->getLightSprite()->getRotation(), -90.f);
    EXPECT_TRUE(sweep->getSweepStart().fuzzyEquals({-30.f, 0.f}, 1e-4f));
    EXPECT_TRUE(sweep->getSweepEnd().fuzzyEquals({30.f, 0.f}, 1e-4f));

    // A quarter turn moves the sweep onto the y axis, and false as the last argument makes it
    // start at the positive end.
    ClippLight* back = ClippLight::create(window, light, 0.5f, float(M_PI) / 2.f, false);
    EXPECT_TRUE(back->getSweepStart().fuzzyEquals({0.f, 30.f}, 1e-3f));
    EXPECT_TRUE(back->getSweepEnd().fuzzyEquals({0.f, -30.f}, 1e-3f));

    scene->addChild(sweep);
    frames(30);
    EXPECT_TRUE(sweep->getLightSprite()->getPosition().fuzzyEquals({30.f, 0.f}, 1e-3f));
    EXPECT_EQ(sweep->getParent(), scene);
    // Eight frames are about 0.133 s, longer than the fade. The scene is asked, not the sweep,
    // which may have been freed with its removal.
    frames(8);
    EXPECT_EQ(scene->getChildrenCount(), 0u) << "gone after the move and the 0.1 s fade";

    EXPECT_EQ(ClippLight::create(dir + "/none.png", light, 0.5f, 0.f, true), nullptr);
}

}  // namespace

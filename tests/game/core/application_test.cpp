/*
 * Checks how GameApplication launches on the engine's Director: the view and frame rate it sets,
 * the scene that runs, and the launch that fails. Each test installs a first-scene factory or
 * leaves it out, then calls applicationDidFinishLaunching and, when it expects a running scene,
 * steps one frame before looking. The factory and the Director outlive a test, so the fixture
 * clears both in TearDown and the next test starts from the defaults.
 */
#include <gtest/gtest.h>

#include "core/GameApplication.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"

namespace {

class Application : public ::testing::Test {
protected:
    void TearDown() override {
        GameApplication::setFirstSceneFactory(nullptr);
        eng::Director::destroyInstance();
    }
};

TEST_F(Application, LaunchSetsUpTheViewAndRunsTheChosenScene) {
    eng::Scene* chosen = nullptr;
    GameApplication::setFirstSceneFactory([&chosen] { return chosen = eng::Scene::create(); });
    GameApplication app;
    eng::Director* director = eng::Director::getInstance();
    // Both values differ from the expected 1280 x 720 and 1/60 s, so the checks below pass only if
    // the launch overwrites them.
    director->setDesignResolutionSize(800.f, 600.f);
    director->setAnimationInterval(1.f / 30.f);
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    director->stepFrame(1.f / 60.f);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(director->getRunningScene(), chosen);
    EXPECT_EQ(director->getWinSize(), eng::Size(1280.f, 720.f));
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.f / 60.f);

    app.applicationDidEnterBackground();
    EXPECT_FALSE(director->isAnimating());
    app.applicationWillEnterForeground();
    EXPECT_TRUE(director->isAnimating());

    const auto surface = GameApplication::surfaceAttributes();
    // Only the sum of the colour bits is fixed here, not the split between the channels.
    EXPECT_EQ(surface.red + surface.green + surface.blue + surface.alpha, 32);
    EXPECT_EQ(surface.depth, 24);
    EXPECT_EQ(surface.stencil, 8);
}

TEST_F(Application, WithoutAChosenSceneAnEmptyOneRuns) {
    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    eng::Director::getInstance()->stepFrame(1.f / 60.f);
    ASSERT_NE(eng::Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_EQ(eng::Director::getInstance()->getRunningScene()->getChildrenCount(), 0u);
}

// A first screen that cannot be built (a level file that is missing or broken) must not look
// like a game that started: the launch fails, so the platform exits non-zero.
TEST_F(Application, FirstSceneThatCannotBeBuiltFailsTheLaunch) {
    GameApplication::setFirstSceneFactory([]() -> eng::Scene* { return nullptr; });
    GameApplication app;
    EXPECT_FALSE(app.applicationDidFinishLaunching());
    EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), nullptr);
}

}  // namespace

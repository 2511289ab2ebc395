// The level confirmation panel: what a start costs, the stamina panel when it cannot be paid,
// double presses, a level that cannot be built, and closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Global.h"
#include "economy/BodyPowerLayer.h"
#include "engine/base/Clock.h"
#include "engine/io/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "game/GameScene.h"
#include "game/LevelPictures.h"
#include "hud/LevelStart.h"
#include "menu/ConfirmEnterPass.h"
#include "tests/game/menu/MenuTestSupport.h"
#include "tests/support/TestEnv.h"

namespace {

// Runs the level confirmation panel through real frames and checks what a start or a close does to
// the state around it: the Global singleton, the saved counters, the running scene, the toasts and
// the texture cache. The tests add a ConfirmEnterPass to an empty scene and step 30 frames, and
// those that go on start it by tap, key or a direct dealStart call, or close it by touch or
// Escape. A new scene takes over only in the frame after the start, so it is looked at one step
// later. StartCase rows feed the parameterized test; the others expect the fixture to begin with
// 30 stamina.
struct StartCase {
    const char* name;
    int stamina;
    int unlimited;
    bool starts;
    int staminaAfter;
};

// A start costs 3, so 30 leaves 27 and 3 leaves 0, the smallest count that still pays. With 2 the
// start is refused and nothing is taken. With the unlimited flag set the count is neither checked
// nor reduced, so 0 starts and 12 stays 12.
const StartCase kStartCases[] = {
    {"exactlyThree", 3, 0, true, 0},
    {"full", 30, 0, true, 27},
    {"twoOpensTheStaminaPanel", 2, 0, false, 2},
    {"unlimitedWithNone", 0, 1, true, 0},
    {"unlimitedWithSome", 12, 1, true, 12},
};

class ConfirmStart : public menutest::MenuFixture, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ConfirmStart, StartButton) {
    const StartCase& c = GetParam();
    Global* hub = Global::getInstance();
    hub->bodyPowerNum = c.stamina;
    // The count lives both in Global and in the saved counters. Both get the same value here, and
    // both are checked after the tap.
    setCounter("bodyPowerNum", c.stamina);
    // The count left the cap a moment ago, so the refresh of the spend credits nothing.
    setCounter("LastTimeForBody", int(eng::clock().nowSeconds()));
    hub->isUnlimitBodyPower = c.unlimited;
    hub->isRestartBlink = true;  // the previous attempt lost a life
    // Together with the blink flag this is what a lost attempt leaves behind. A paid start must
    // clear the flag and refill the chances to limitRestartCount; a refused one must leave the
    // flag set.
    hub->restartChance = 0;
    hub->bodyPowerTimeStarted = true;
    eng::Scene* scene = runEmptyScene();
    ConfirmEnterPass* confirm = ConfirmEnterPass::create(2);
    ASSERT_NE(confirm, nullptr);
    int closed = 0;
    confirm->setCloseScreenShot([&] { ++closed; });
    scene->addChild(confirm);
    step(30);
    tap(menutest::worldOf(confirm->getStartButton()));
    step();  // the new scene takes over at the start of the next frame
    EXPECT_EQ(hub->bodyPowerNum, c.staminaAfter);
    EXPECT_EQ(counter("bodyPowerNum"), std::to_string(c.staminaAfter));
    // Neither a paid nor a refused start counts as closing, so the close callback must not run.
    EXPECT_EQ(closed, 0);
    if (c.starts) {
        EXPECT_NE(eng::Director::getInstance()->getRunningScene(), scene);
        EXPECT_NE(Global::getInstance()->gameScene, nullptr);
        EXPECT_EQ(hub->getPassIndex(), 2);
        EXPECT_FALSE(hub->isRestartBlink);
        EXPECT_EQ(hub->getRestartChance(), hub->limitRestartCount);
    } else {
        EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), scene);
        // The stamina panel is looked for below the confirmation panel, which shows that the
        // confirmation panel is still there underneath it.
        EXPECT_EQ(menutest::countNodes<BodyPowerLayer>(confirm), 1);
        EXPECT_TRUE(hub->isRestartBlink);
    }
}

// GoogleTest makes the test names from this, so each row's name must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ConfirmStart, ::testing::ValuesIn(kStartCases),
                         [](const auto& param) { return std::string(param.param.name); });

using Confirm = menutest::MenuFixture;

TEST_F(Confirm, EnterStartsOnceHoweverOftenItIsPressedInAFrame) {
    Global* hub = Global::getInstance();
    hub->bodyPowerTimeStarted = true;
    eng::Scene* scene = runEmptyScene();
    ConfirmEnterPass* confirm = ConfirmEnterPass::create(1);
    scene->addChild(confirm);
    step(30);
    // All six key events are queued before the next step, so a single frame handles them. Paying
    // for each press would leave 21 instead of 27.
    for (int i = 0; i < 3; ++i) {
        eng::Director::getInstance()->queueKey(eng::KeyCode::ENTER, true);
        eng::Director::getInstance()->queueKey(eng::KeyCode::ENTER, false);
    }
    step();
    EXPECT_EQ(hub->bodyPowerNum, 27);
    EXPECT_EQ(counter("bodyPowerNum"), "27");
    step();
    EXPECT_NE(Global::getInstance()->gameScene, nullptr);
}

// A gamepad's A (Space) presses the highlighted start button as a tap does, sound included.
TEST_F(Confirm, SpaceStartsAsTheStartButtonsTap) {
    Global* hub = Global::getInstance();
    hub->bodyPowerTimeStarted = true;
    eng::Scene* scene = runEmptyScene();
    ConfirmEnterPass* confirm = ConfirmEnterPass::create(1);
    scene->addChild(confirm);
    step(30);
    press(eng::KeyCode::SPACE);
    EXPECT_EQ(hub->bodyPowerNum, 27);
    EXPECT_EQ(audio->count("sound/effect/buttonTouch.ogg"), 1u);
    step();
    EXPECT_NE(Global::getInstance()->gameScene, nullptr);
}

TEST_F(Confirm, TwoTapsOnAStaminaShortStartOpenOneStaminaPanel) {
    Global* hub = Global::getInstance();
    // One stamina is below the price of 3, so both calls to dealStart take the refused path.
    hub->bodyPowerNum = 1;
    eng::Scene* scene = runEmptyScene();
    ConfirmEnterPass* confirm = ConfirmEnterPass::create(1);
    scene->addChild(confirm);
    step(30);
    // No frame runs between the two calls, so the second one must already notice the panel opened
    // by the first.
    confirm->dealStart();
    confirm->dealStart();
    step();
    EXPECT_EQ(menutest::countNodes<BodyPowerLayer>(scene), 1);
}

// Puts a level file that cannot be read in front of the real one while alive.
class BrokenLevelFile {
public:
    explicit BrokenLevelFile(int level) {
        auto* files = eng::FileUtils::getInstance();
        // The paths are saved before the folder is added, so the destructor can put back exactly
        // the earlier list.
        saved_ = files->getSearchPaths();
        const std::string folder = testenv::rootDir() + "/broken-level";
        std::filesystem::create_directories(folder + "/map");
        // The text stops inside the opening tag, so it cannot be parsed as XML. The temporary
        // stream closes at the end of the statement, so the file is complete before it is read.
        std::ofstream(folder + "/map/level" + std::to_string(level) + ".tmx") << "<map";
        files->addSearchPath(folder, true);
    }
    // Only the search paths are restored. The file stays on disk but is no longer found through
    // them.
    ~BrokenLevelFile() { eng::FileUtils::getInstance()->setSearchPaths(saved_); }

private:
    std::vector<std::string> saved_;
};

TEST_F(Confirm, LevelThatCannotBeBuiltStaysHereWithAToastAndCostsNothing) {
    Global* hub = Global::getInstance();
    // The current level and the chances get values that differ from what a successful start would
    // set, so a start that changed them before failing would show.
    hub->setPassIndex(1);
    hub->restartChance = 1;
    eng::Scene* scene = runEmptyScene();
    // Must exist before the panel is created and outlive dealStart, since both the preview and the
    // start have to meet the unreadable file.
    BrokenLevelFile broken(Global::kLevelCount);
    ConfirmEnterPass* confirm = ConfirmEnterPass::create(Global::kLevelCount);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getPreviewMap(), nullptr);
    scene->addChild(confirm);
    step(30);
    confirm->dealStart();
    step(2);
    EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), scene);
    EXPECT_EQ(hub->bodyPowerNum, 30);
    EXPECT_EQ(counter("bodyPowerNum"), "30");
    EXPECT_EQ(hub->getPassIndex(), 1);
    EXPECT_EQ(hub->getRestartChance(), 1);
    ASSERT_EQ(host.toasts().size(), 1u);
    EXPECT_EQ(host.toasts()[0], LevelStart::kCannotBuildToast);
    EXPECT_EQ(confirm->getParent(), scene);
}

TEST_F(Confirm, TouchOutsideTheStartButtonClosesOnceAndRunsTheCloseCallback) {
    eng::Scene* scene = runEmptyScene();
    ConfirmEnterPass* confirm = ConfirmEnterPass::create(1);
    int closed = 0;
    confirm->setCloseScreenShot([&] { ++closed; });
    scene->addChild(confirm);
    step(30);
    // Two fingers go down outside the start button in the same frame and are lifted together
    // later. The panel must still close only once.
    touch(eng::Director::TouchPhase::Began, {50.f, 50.f}, 0);
    touch(eng::Director::TouchPhase::Began, {60.f, 60.f}, 1);
    step();
    touch(eng::Director::TouchPhase::Ended, {50.f, 50.f}, 0);
    touch(eng::Director::TouchPhase::Ended, {60.f, 60.f}, 1);
    step();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(menutest::countNodes<ConfirmEnterPass>(scene), 0);
    EXPECT_EQ(Global::getInstance()->bodyPowerNum, 30);
}

TEST_F(Confirm, WithoutACloseCallbackClosingOnlyRemovesThePanel) {
    eng::Scene* scene = runEmptyScene();
    ConfirmEnterPass* confirm = ConfirmEnterPass::create(1);
    scene->addChild(confirm);
    step(30);
    press(eng::KeyCode::ESCAPE);
    EXPECT_EQ(menutest::countNodes<ConfirmEnterPass>(scene), 0);
}

// The level's pictures are decoded while the panel is up, so the start finds them all cached.
TEST_F(Confirm, OpeningAsksForTheLevelsPicturesAhead) {
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    // Decodes still running from earlier are finished before the cache is emptied; otherwise one
    // could put its picture back afterwards.
    cache->waitForAsyncDecodes();
    cache->removeAllTextures();
    Global::getInstance()->bodyPowerTimeStarted = true;
    eng::Scene* scene = runEmptyScene();
    ConfirmEnterPass* confirm = ConfirmEnterPass::create(3);
    ASSERT_NE(confirm, nullptr);
    scene->addChild(confirm);
    cache->waitForAsyncDecodes();
    step(30);
    const std::vector<std::string> files = LevelPictures::forLevel(3);
    // An empty list would let the loop below pass without checking a single picture.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) EXPECT_NE(cache->getTextureForKey(file), nullptr) << file;
    // The keys are noted before the start and compared after it. Equal lists mean that building
    // the level added no picture to the cache.
    const std::vector<std::string> cached = cache->getCachedKeys();
    confirm->dealStart();
    step();
    ASSERT_NE(Global::getInstance()->gameScene, nullptr);
    EXPECT_EQ(cache->getCachedKeys(), cached) << "the build loaded a picture of its own";
}

// Headless with size-only pictures, the build reads the headers it needs when it needs them.
TEST_F(Confirm, WithSizeOnlyPicturesNothingIsAskedForAhead) {
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    cache->waitForAsyncDecodes();
    cache->removeAllTextures();
    cache->setSizeOnly(true);
    eng::Scene* scene = runEmptyScene();
    scene->addChild(ConfirmEnterPass::create(3));
    EXPECT_EQ(cache->pendingAsyncCount(), 0u);
    step(30);
    EXPECT_EQ(cache->getTextureForKey("gameUI/gameReset.png"), nullptr);
    // The cache is shared by the whole process, so the mode must be switched back. The checks
    // above are EXPECTs, which do not leave the test on failure, so this line is still reached.
    cache->setSizeOnly(false);
}

}  // namespace

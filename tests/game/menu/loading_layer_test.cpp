/*
 * Checks the loading screen by handing it work that only records each request and keeps its
 * completion callback. A test starts the layer through the fixture, gathers the callbacks into one
 * list and calls them in the order it wants, stepping frames in between, so progress, pop-ups and
 * the change of scene can be checked at exact counts. The thread tests run the game's real work
 * instead and have to see it through before they end. Layer pointers are good only until the
 * director is destroyed or moves on to another scene.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/Global.h"
#include "engine/core/Transition.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/LoadingBar.h"
#include "menu/LoadingLayer.h"
#include "menu/MainMenu.h"
#include "menu/ShanPingLayer.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

// Work that finishes only when the test says so: each piece's report is kept, by kind.
struct HeldWork {
    // Request order is kept, and images[i] belongs to imageDone[i] as sounds[i] does to
    // soundDone[i]. A prefetch has no callback to keep, because it does not count as a step.
    std::vector<std::string> images, sounds, prefetched;
    std::vector<std::function<void()>> imageDone, soundDone, hubDone;

    // The callbacks capture the address of this object, so it has to stay in place for as long as
    // a layer may still call them.
    LoadingLayer::Work work() {
        LoadingLayer::Work w;
        w.loadImage = [this](const std::string& path, std::function<void()> done) {
            images.push_back(path);
            imageDone.push_back(std::move(done));
        };
        w.loadSound = [this](const std::string& path, std::function<void()> done) {
            sounds.push_back(path);
            soundDone.push_back(std::move(done));
        };
        w.initHub = [this](std::function<void()> done) { hubDone.push_back(std::move(done)); };
        w.prefetchImage = [this](const std::string& path) { prefetched.push_back(path); };
        return w;
    }
    // Every report, images first, then sounds, then the hub step.
    std::vector<std::function<void()>> all() const {
        // The callbacks are copied, not moved out, so the list can be rearranged or called while
        // the originals stay here. With the real lists, indices 0 to 351 are images, 352 to 361
        // sounds and 362 the hub step.
        std::vector<std::function<void()>> reports = imageDone;
        reports.insert(reports.end(), soundDone.begin(), soundDone.end());
        reports.insert(reports.end(), hubDone.begin(), hubDone.end());
        return reports;
    }
};

class LoadingLayerTest : public menutest::MenuFixture {
protected:
    // Puts a layer that uses the held work into a scene of its own and runs it. No step is
    // reported yet when this returns, so the caller decides when progress happens.
    LoadingLayer* startLoading() {
        LoadingLayer* layer = LoadingLayer::create(held.work());
        // EXPECT and an explicit return are used because GoogleTest's ASSERT macros only compile
        // in functions that return void.
        EXPECT_NE(layer, nullptr);
        if (!layer) return nullptr;
        eng::Scene* scene = eng::Scene::create();
        scene->addChild(layer);
        run(scene);
        return layer;
    }
    eng::SettingsStore* settings() { return eng::SettingsStore::getInstance(); }
    // Runs frames until the game's own work has reported every step (its workers must not
    // outlive the test).
    void finishGameWork(LoadingLayer* layer) {
        // Waiting for the decodes first gives the following frame something to deliver. The frame
        // limit turns work that never reports into a failed test instead of an endless loop.
        for (int frame = 0; frame < 100000 && !layer->isDone(); ++frame) {
            eng::TextureCache::getInstance()->waitForAsyncDecodes();
            step();
        }
        // A failure here leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE(layer->isDone());
    }
    HeldWork held;
};

TEST_F(LoadingLayerTest, RequestsTheImagesAndSoundsInOrderAndBuildsTheHub) {
    // Without this precondition, finding the hub after the start would not prove that the loading
    // screen created it.
    ASSERT_FALSE(Global::hasInstance());
    LoadingLayer* layer = startLoading();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(Global::hasInstance()) << "the loading screen is the hub's first user";
    // 352 is 4 + 297 + 51. The 297 are 27 characters with 11 pictures each: player0 takes indices
    // 4 to 14, and player26 ends at 300. The count is asserted before the lookups below, which
    // would otherwise read past the end of a shorter list.
    ASSERT_EQ(held.images.size(), 352u);
    EXPECT_EQ(held.images.front(), "bg/backGround0.jpg");
    EXPECT_EQ(held.images[4], "player/player0/stay0.png");
    EXPECT_EQ(held.images[4 + 10], "player/player0/walk6.png");
    EXPECT_EQ(held.images[4 + 297 - 1], "player/player26/walk6.png");
    EXPECT_EQ(held.images[4 + 297], "selectPassRes/chapter0/bg.jpg");
    EXPECT_EQ(held.images[4 + 297 + 4], "selectPassRes/chapter0/01.png");
    EXPECT_EQ(held.images[4 + 297 + 4 + 11], "selectPassRes/chapter0/13.png");
    EXPECT_EQ(held.images.back(), "selectPassRes/chapter3/Z5.png");
    ASSERT_EQ(held.sounds.size(), 10u);
    EXPECT_EQ(held.sounds.front(), "sound/effect/eatStar.ogg");
    EXPECT_EQ(held.sounds.back(), "sound/effect/lotteryMusic.ogg");
    EXPECT_EQ(held.hubDone.size(), 1u);
    // The screen's own pictures are asked for first, then the full-screen ones among the
    // steps' images, and the main menu's load meanwhile, as no step of their own.
    std::vector<std::string> prefetched = LoadingLayer::screenFiles();
    // The order matters as well as the content, since the whole list is compared with the recorded
    // requests.
    for (const auto* more : {&LoadingLayer::backgroundFiles(), &LoadingLayer::mainMenuFiles()})
        prefetched.insert(prefetched.end(), more->begin(), more->end());
    EXPECT_EQ(held.prefetched, prefetched);
    // The full-screen ones: every picture of the steps at the window's size, and only those.
    std::vector<std::string> fullScreen;
    // The sizes are read from the image files themselves, so a picture added to the steps at
    // 1280x720 has to be added to backgroundFiles() too, in the same relative order.
    for (const std::string& file : LoadingLayer::imageFiles()) {
        int w = 0, h = 0;
        ASSERT_TRUE(eng::Image::readSize(eng::FileUtils::getInstance()->fullPathForFilename(file), w, h))
            << file;
        if (w == 1280 && h == 720) fullScreen.push_back(file);
    }
    EXPECT_EQ(fullScreen, LoadingLayer::backgroundFiles());
    for (const std::string& file : prefetched)
        EXPECT_TRUE(eng::FileUtils::getInstance()->isFileExist(file)) << file;
    // ... and those of the screen are the pictures its scene file uses.
    std::string scene = eng::FileUtils::getInstance()->getStringFromFile("studioCSB/Loading.csb");
    // Each picture is kept once however often the scene file uses it, so a duplicate in
    // screenFiles() makes the comparison fail.
    std::vector<std::string> used;
    for (size_t at = scene.find("image=\""); at != std::string::npos; at = scene.find("image=\"", at)) {
        // Skips the seven characters of image=" so that the name runs from here to the closing
        // quote. The next search also starts here, past the match just handled.
        at += 7;
        std::string file = scene.substr(at, scene.find('"', at) - at);
        if (std::find(used.begin(), used.end(), file) == used.end()) used.push_back(file);
    }
    std::vector<std::string> screen = LoadingLayer::screenFiles();
    // Both lists are sorted because only the set of pictures has to agree here, not the order in
    // which the scene file mentions them.
    std::sort(used.begin(), used.end());
    std::sort(screen.begin(), screen.end());
    EXPECT_EQ(screen, used);
    // Every listed file is one the game ships.
    for (const std::string& file : LoadingLayer::imageFiles())
        EXPECT_TRUE(eng::FileUtils::getInstance()->isFileExist(file)) << file;
    for (const std::string& file : LoadingLayer::soundFiles())
        EXPECT_TRUE(eng::FileUtils::getInstance()->isFileExist(file)) << file;

    // No callback has been called yet, so this is the state before the first step: an empty bar,
    // characters shrunk to a hundredth and waiting for their pop, and no dot visible.
    EXPECT_EQ(layer->getLoadingBar()->getPercent(), 0.f);
    for (int i = 0; i < LoadingLayer::kCharacterCount; ++i)
        EXPECT_FLOAT_EQ(layer->getCharacter(i)->getScale(), 0.01f) << i;
    for (int i = 0; i < LoadingLayer::kDotCount; ++i) EXPECT_FALSE(layer->getDot(i)->isVisible()) << i;
    ASSERT_NE(layer->getRunner(), nullptr);
    EXPECT_EQ(layer->getRunner()->getChildrenCount(), 1u) << "a walking character";
}

TEST_F(LoadingLayerTest, FirstStartSettingsAreWrittenOnce) {
    // The rest depends on starting from a store in which the first start has not been noted.
    ASSERT_EQ(settings()->getIntegerForKey("oneGame"), 0);
    startLoading();
    EXPECT_EQ(settings()->getIntegerForKey("oneGame"), 1);
    EXPECT_EQ(settings()->getIntegerForKey("LingQu_Type"), 0);
    // The value 0 alone would not tell a written setting from one that was never stored, hence the
    // check for the key itself.
    EXPECT_TRUE(settings()->hasKey("LingQu_Type"));
    EXPECT_EQ(settings()->getIntegerForKey("QX_NEW_HuoDong_TimeFen"), 2);
    EXPECT_EQ(settings()->getIntegerForKey("QX_NEW_HuoDong_TimeMiao"), 0);
    EXPECT_TRUE(settings()->hasKey("QX_NEW_HuoDong_TimeMiao"));

    // Played on: the countdown ran and a reward was claimed. The next start keeps that.
    settings()->setIntegerForKey("LingQu_Type", 2);
    settings()->setIntegerForKey("QX_NEW_HuoDong_TimeFen", 0);
    settings()->setIntegerForKey("QX_NEW_HuoDong_TimeMiao", 41);
    // The first screen goes before the settings store is dropped, and the second start then gets a
    // new director.
    eng::Director::destroyInstance();
    eng::SettingsStore::destroyInstance();  // read back from the file, as a new process would
    startLoading();
    EXPECT_EQ(settings()->getIntegerForKey("oneGame"), 1);
    // These three values differ from the first-start ones (0, 2 and 0), so a second start that
    // wrote the defaults again would show in each of them.
    EXPECT_EQ(settings()->getIntegerForKey("LingQu_Type"), 2);
    EXPECT_EQ(settings()->getIntegerForKey("QX_NEW_HuoDong_TimeFen"), 0);
    EXPECT_EQ(settings()->getIntegerForKey("QX_NEW_HuoDong_TimeMiao"), 41);
}

// The orders in which the work may finish: by kind in either direction, the hub step first or
// last, and shuffles.
struct FinishOrder {
    const char* name;
    // Rearranges the list in place without changing its length; whichever callback ends up last
    // becomes the step that opens the main menu.
    std::function<void(std::vector<std::function<void()>>&)> arrange;
};

std::vector<FinishOrder> finishOrders() {
    // The hub step is the last element, so reversing puts it first. Rotating through reverse
    // iterators by one moves only the last element to the front: a, b, hub becomes hub, a, b.
    // Index 352 is the first sound, right after the images, and swapping it with the last element
    // makes that sound finish last.
    std::vector<FinishOrder> orders = {
        {"images, sounds, hub", [](auto&) {}},
        {"hub, sounds, images", [](auto& r) { std::reverse(r.begin(), r.end()); }},
        {"hub first", [](auto& r) { std::rotate(r.rbegin(), r.rbegin() + 1, r.rend()); }},
        {"a sound last", [](auto& r) { std::swap(r[352], r.back()); }},
    };
    // Fixed seeds make a failing shuffle repeatable with the same standard library.
    for (unsigned seed : {1u, 7u, 2024u})
        orders.push_back(
            {"shuffled", [seed](auto& r) { std::shuffle(r.begin(), r.end(), std::mt19937(seed)); }});
    return orders;
}

TEST_F(LoadingLayerTest, OpensTheMainMenuOnceOnTheLastStepWhateverTheOrder) {
    for (const FinishOrder& order : finishOrders()) {
        SCOPED_TRACE(order.name);
        eng::Director::destroyInstance();
        // Assigning a new value empties the lists but keeps the object's address, which the next
        // layer's work captures. The director was destroyed just before, so the previous pass's
        // screen is already gone.
        held = HeldWork();
        LoadingLayer* layer = startLoading();
        ASSERT_NE(layer, nullptr);
        std::vector<std::function<void()>> reports = held.all();
        ASSERT_EQ(reports.size(), size_t(LoadingLayer::kTotalSteps));
        order.arrange(reports);

        // Stops one short of the end, after 362 of 363 callbacks. Frames are stepped after indices
        // 0, 50 and so on up to 350, so that progress arrives both in bursts and spread over
        // several frames.
        for (size_t i = 0; i + 1 < reports.size(); ++i) {
            reports[i]();
            if (i % 50 == 0) step();  // some reports come in later frames
        }
        step();
        EXPECT_EQ(layer->getLoadedCount(), 362);
        EXPECT_FALSE(layer->isDone());
        // No scene may be queued while a single step is still open.
        EXPECT_EQ(director()->getNextScene(), nullptr);

        reports.back()();
        EXPECT_TRUE(layer->isDone());
        // The cast also gives null when no scene is queued, so the assertion covers both a missing
        // change and one of another kind.
        auto* fade = dynamic_cast<eng::TransitionFade*>(director()->getNextScene());
        ASSERT_NE(fade, nullptr) << "a fade to the main menu";
        ASSERT_NE(menutest::findNode<MainMenu>(fade->getInScene()), nullptr);
        // A stray report after the end changes nothing.
        layer->addResCount();
        EXPECT_EQ(director()->getNextScene(), fade);

        step(frames(LoadingLayer::kFadeSeconds) + 2);
        ASSERT_NE(menutest::findNode<MainMenu>(running()), nullptr);
        // Remembers the scene so that a second change, even to another main menu, would be noticed
        // in the next 30 frames.
        eng::Scene* menu = running();
        step(30);
        EXPECT_EQ(running(), menu) << "and only once";
        EXPECT_EQ(director()->getNextScene(), nullptr);
    }
}

TEST_F(LoadingLayerTest, CharactersPopUpEverySeventyTwoSteps) {
    LoadingLayer* layer = startLoading();
    ASSERT_NE(layer, nullptr);
    std::vector<std::function<void()>> reports = held.all();
    // After step n, how many characters have popped.
    const std::vector<std::pair<int, int>> table = {{0, 0},   {1, 1},   {72, 1},  {73, 2},
                                                    {144, 2}, {145, 3}, {216, 3}, {217, 4},
                                                    {288, 4}, {289, 5}, {362, 5}};
    // Carries on from row to row, so no callback is called twice.
    int done = 0;
    for (const auto& [steps, popped] : table) {
        while (done < steps) reports[size_t(done++)]();
        SCOPED_TRACE(steps);
        for (int i = 0; i < LoadingLayer::kCharacterCount; ++i)
            EXPECT_EQ(layer->hasPopped(i), i < popped) << i;
    }
    // A pop is a 0.3 s scale to full size.
    step(frames(0.3f) + 1);
    // The fifth character is the last to pop, so once it has reached full size the earlier ones
    // have had at least as long.
    EXPECT_FLOAT_EQ(layer->getCharacter(4)->getScale(), 1.f);
    reports.back()();
    EXPECT_TRUE(layer->isDone());
}

TEST_F(LoadingLayerTest, TheBarAndTheRunnerFollowTheSteps) {
    LoadingLayer* layer = startLoading();
    ASSERT_NE(layer, nullptr);
    std::vector<std::function<void()>> reports = held.all();
    const float start = layer->getRunnerStartX();
    for (int i = 0; i < 100; ++i) reports[size_t(i)]();
    // 100 of 363 steps is about 27.55 percent; the bar keeps the fraction.
    EXPECT_FLOAT_EQ(layer->getLoadingBar()->getPercent(), 100.f * 100.f / 363.f);
    // The runner's offset uses integer division: 49000 / 363 is 134.98, cut to 134. At the last
    // step 363 * 490 / 363 gives exactly 490.
    EXPECT_FLOAT_EQ(layer->getRunner()->getPositionX(), start + float(100 * 490 / 363)) << "whole pixels";
    for (size_t i = 100; i < reports.size(); ++i) reports[i]();
    EXPECT_FLOAT_EQ(layer->getLoadingBar()->getPercent(), 100.f);
    EXPECT_FLOAT_EQ(layer->getRunner()->getPositionX(), start + 490.f);
}

TEST_F(LoadingLayerTest, DotsCycleOneTwoThreeNone) {
    LoadingLayer* layer = startLoading();
    ASSERT_NE(layer, nullptr);
    auto shown = [&] {
        int n = 0;
        // A visible dot adds 1 and a hidden one 0.
        for (int i = 0; i < LoadingLayer::kDotCount; ++i) n += layer->getDot(i)->isVisible();
        return n;
    };
    std::vector<int> seen;
    // Six samples go past the four-state cycle, so the return from none to one dot is covered too.
    for (int tick = 0; tick < 6; ++tick) {
        step(21);  // 0.35 s
        seen.push_back(shown());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1, 2}));
}

TEST_F(LoadingLayerTest, ReportsAfterTheScreenIsGoneAreIgnored) {
    LoadingLayer* layer = startLoading();
    ASSERT_NE(layer, nullptr);
    // Copied out beforehand, because the callbacks are called after the layer they were made for
    // has been released.
    std::vector<std::function<void()>> reports = held.all();
    eng::Director::destroyInstance();       // the screen and its scene are released
    for (auto& report : reports) report();  // must not touch the released layer
    SUCCEED();
}

// The game's own work on the job queue: the texture cache, the sound preloader and the hub
// step (the sanitizer build's thread checks run these).
class LoadingLayerThreadTest : public LoadingLayerTest {};

TEST_F(LoadingLayerThreadTest, TheGamesWorkReportsEveryStep) {
    // The scene made by the layer's own factory uses the game's real loading work, not the held
    // one.
    eng::Scene* scene = LoadingLayer::scene();
    run(scene);
    auto* layer = menutest::findNode<LoadingLayer>(scene);
    ASSERT_NE(layer, nullptr);
    finishGameWork(layer);
    // A finished count is not enough: each listed picture must also be found in the texture cache
    // under its file name.
    for (const std::string& file : LoadingLayer::imageFiles())
        EXPECT_NE(eng::TextureCache::getInstance()->getTextureForKey(file), nullptr) << file;
}

TEST_F(LoadingLayerTest, WithoutItsSceneFileTheScreenStillLoadsAndGoesOn) {
    // A broken Loading.csb found before the real one.
    const std::string folder = testenv::rootDir() + "/brokenLoading";
    std::filesystem::create_directories(folder + "/studioCSB");
    {
        std::FILE* f = std::fopen((folder + "/studioCSB/Loading.csb").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Well-formed markup with an unknown node type, so the file is found and read but yields
        // no usable screen.
        std::fputs("<scene version=\"1\"><node type=\"Nope\"/></scene>", f);
        // Closing writes out the buffered text before the layer reads the file.
        std::fclose(f);
    }
    std::vector<std::string> paths = eng::FileUtils::getInstance()->getSearchPaths();
    eng::FileUtils::getInstance()->addSearchPath(folder, true);
    testenv::LogCapture log;
    LoadingLayer* layer = startLoading();
    // Restored as soon as the layer exists and before the first assertion that could end the test,
    // so the broken folder does not stay in the search paths.
    eng::FileUtils::getInstance()->setSearchPaths(paths);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(log.contains("Loading.csb"));
    // With no bar to move, the callbacks below still have to count up to the end and queue the
    // next scene.
    EXPECT_EQ(layer->getLoadingBar(), nullptr);
    for (auto& report : held.all()) report();
    EXPECT_TRUE(layer->isDone());
    EXPECT_NE(director()->getNextScene(), nullptr);
}

TEST_F(LoadingLayerThreadTest, SplashShowsItsPictureForTheFixedTimeThenTheLoadingScreen) {
    run(ShanPingLayer::scene());
    eng::Scene* splash = running();
    ASSERT_NE(menutest::findNode<ShanPingLayer>(splash), nullptr);
    EXPECT_FALSE(Global::hasInstance()) << "the splash leaves the hub to the loading screen";
    // Stops two frames short of the fixed time. The three frames after that reach one past it, so
    // the change has to fall within this narrow window.
    step(int(ShanPingLayer::kSeconds * 60.f) - 2);
    EXPECT_EQ(running(), splash);
    step(3);
    EXPECT_NE(running(), splash);
    // The layer is looked up in the running scene itself, which shows that the splash is replaced
    // directly and not through a fade.
    auto* loading = menutest::findNode<LoadingLayer>(running());
    ASSERT_NE(loading, nullptr) << "no transition";
    // The loading screen has started real work by now, and it must finish before the test ends.
    finishGameWork(loading);
}

}  // namespace

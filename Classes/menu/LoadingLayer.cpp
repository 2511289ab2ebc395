/*
 * Starts a fixed set of asynchronous loads and turns their completion reports into progress, then
 * replaces the running scene with the main menu. Control runs from init through initData, which
 * starts the loads, builds the hub, looks up the nodes of the scene file and starts the dot timer.
 * From then on addResCount drives everything: each counted load and the hub step end there through
 * a guarded callback, and loadedCount_ alone decides the bar, the runner's place, the pop-ups and
 * the change of scene. Prefetches report nothing and are not waited for. The node pointers may be
 * null and are tested before use.
 */
#include "menu/LoadingLayer.h"

#include <cstdio>

#include "core/Global.h"
#include "core/MySoundClass.h"
#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/JobQueue.h"
#include "engine/core/Transition.h"
#include "engine/io/SceneReader.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/LoadingBar.h"
#include "menu/MainMenu.h"

namespace {

// Patterns with a single %d ignore b, since printf-style functions evaluate surplus arguments and
// drop them. A result longer than 95 characters would be cut off, not written past the buffer.
std::string format(const char* pattern, int a, int b = 0) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

// The length of this list must equal kImageCount, because the end of loading is judged by
// kTotalSteps: with fewer files the count would never get there, with more the menu would open
// early. As it stands: 4 backgrounds, 27 * (4 + 7) = 297 character frames, 4 chapter backgrounds,
// then 12, 11, 10 and 14 scenery pictures, 352 together. The reserve call only sets capacity and
// checks nothing.
std::vector<std::string> buildImageFiles() {
    std::vector<std::string> files;
    files.reserve(LoadingLayer::kImageCount);
    for (int i = 0; i < 4; ++i) files.push_back(format("bg/backGround%d.jpg", i));
    for (int i = 0; i < 27; ++i) {
        for (int f = 0; f < 4; ++f) files.push_back(format("player/player%d/stay%d.png", i, f));
        for (int f = 0; f < 7; ++f) files.push_back(format("player/player%d/walk%d.png", i, f));
    }
    for (int i = 0; i < 4; ++i) files.push_back(format("selectPassRes/chapter%d/bg.jpg", i));
    // The chapter wheel's scenery.
    for (int i = 1; i <= 11; ++i) files.push_back(format("selectPassRes/chapter0/%02d.png", i));
    files.push_back("selectPassRes/chapter0/13.png");
    for (int i = 1; i <= 10; ++i) files.push_back(format("selectPassRes/chapter1/%02d.png", i));
    files.push_back("selectPassRes/chapter1/qianjing3.png");
    for (int i : {1, 4, 5, 6, 8, 9, 10, 12, 13})
        files.push_back(format("selectPassRes/chapter2/haobuhao%d.png", i));
    files.push_back("selectPassRes/chapter2/01.png");
    for (const char* name : {"DM", "H1", "H2"})
        files.push_back(std::string("selectPassRes/chapter3/") + name + ".png");
    for (int i = 1; i <= 6; ++i) files.push_back(format("selectPassRes/chapter3/T%d.png", i));
    for (int i = 1; i <= 5; ++i) files.push_back(format("selectPassRes/chapter3/Z%d.png", i));
    return files;
}

// The hub step: a worker takes the hub, already built on the main thread, and hands back.
void runHubStep(std::function<void()> done) {
    eng::JobQueue::getInstance()->post([] { Global::getInstance(); }, std::move(done));
}

}  // namespace

const std::vector<std::string>& LoadingLayer::imageFiles() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<std::string> files = buildImageFiles();
    return files;
}

const std::vector<std::string>& LoadingLayer::soundFiles() {
    static const std::vector<std::string> files = {
        "sound/effect/eatStar.ogg",      "sound/effect/playerDie.ogg",     "sound/effect/playerEnterDoor.ogg",
        "sound/effect/playerJump.ogg",   "sound/effect/touchLottery.ogg",  "sound/effect/articleJump.ogg",
        "sound/effect/buttonTouch.ogg",  "sound/effect/unlockChapter.ogg", "sound/effect/lotteryAward.ogg",
        "sound/effect/lotteryMusic.ogg",
    };
    return files;
}

const std::vector<std::string>& LoadingLayer::screenFiles() {
    static const std::vector<std::string> files = {
        "loading/bg.jpg",
        "loading/barBg.png",
        "loading/bar.png",
        "loading/point.png",
        "player/player0/stay0.png",
        "player/player5/stay0.png",
        "player/player14/stay0.png",
        "player/player25/stay0.png",
        "player/player26/stay0.png",
    };
    return files;
}

// Each of these is also in imageFiles(), so it is requested a second time there, and only that
// request counts as a step. A picture added here alone would not move the bar.
const std::vector<std::string>& LoadingLayer::backgroundFiles() {
    static const std::vector<std::string> files = {
        "bg/backGround0.jpg",
        "bg/backGround1.jpg",
        "bg/backGround2.jpg",
        "bg/backGround3.jpg",
        "selectPassRes/chapter0/bg.jpg",
        "selectPassRes/chapter1/bg.jpg",
        "selectPassRes/chapter2/bg.jpg",
        "selectPassRes/chapter3/bg.jpg",
    };
    return files;
}

const std::vector<std::string>& LoadingLayer::mainMenuFiles() {
    static const std::vector<std::string> files = {"mainMenu/bg.jpg", "mainMenu/btn_tuichu.png",
                                                   "mainMenu/btn_cave.png"};
    return files;
}

LoadingLayer::Work LoadingLayer::gameWork() {
    Work work;
    // The texture handed to the callback is ignored, so the step counts whatever came of the
    // decode.
    work.loadImage = [](const std::string& path, std::function<void()> done) {
        eng::TextureCache::getInstance()->addImageAsync(
            path, [done = std::move(done)](eng::Texture2D*) { done(); });
    };
    work.loadSound = [](const std::string& path, std::function<void()> done) {
        MySoundClass::createNewInstance()->useAsyLoadSoundEffect(path, std::move(done));
    };
    work.initHub = runHubStep;
    work.prefetchImage = [](const std::string& path) {
        eng::TextureCache::getInstance()->addImageAsync(path, nullptr);
    };
    return work;
}

eng::Scene* LoadingLayer::scene() {
    eng::Scene* scene = eng::Scene::create();
    LoadingLayer* layer = LoadingLayer::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

LoadingLayer::LoadingLayer() : alive_(std::make_shared<bool>(true)) {}

// Callbacks still waiting hold their own reference to the flag, so they can read it after the
// layer is gone and find it false.
LoadingLayer::~LoadingLayer() {
    *alive_ = false;
}

LoadingLayer* LoadingLayer::create() {
    return create(gameWork());
}

LoadingLayer* LoadingLayer::create(Work work) {
    return eng::createObject<LoadingLayer>(std::move(work));
}

bool LoadingLayer::init(Work work) {
    if (!Layer::init()) return false;
    // prefetchImage is not required here; startPreloads tests it before each use.
    if (!work.loadImage || !work.loadSound || !work.initHub) {
        ENG_ASSERT(false, "LoadingLayer needs a way to load images, sounds and the hub");
        eng::log("LoadingLayer: no way to load the resources");
        return false;
    }
    work_ = std::move(work);
    loadedCount_ = dotStep_ = nextCharacter_ = 0;
    done_ = false;
    started_ = std::chrono::steady_clock::now();

    eng::SettingsStore* settings = eng::SettingsStore::getInstance();
    // Once oneGame is stored as 1, later starts skip this block and keep the values saved since.
    if (settings->getIntegerForKey("oneGame") <= 0) {
        // One rewrite: the first game's flag lands with the values it stands for.
        settings->setIntegersForKeys({{"LingQu_Type", 0},
                                      {"QX_NEW_HuoDong_TimeFen", 2},
                                      {"QX_NEW_HuoDong_TimeMiao", 0},
                                      {"oneGame", 1}});
    }
    popped_.fill(false);
    initData();
    return true;
}

void LoadingLayer::initData() {
    // The decodes start first, this screen's own pictures before the rest, so the workers are
    // busy while this thread builds the hub, and the scene file below finds its pictures
    // decoded (or being decoded) instead of decoding them itself.
    startPreloads();

    // The hub's first use: the save database is opened (or made) and read, and the random
    // generator seeded (the runner below is drawn from it). Only then may the hub step run.
    Global::getInstance();
    work_.initHub(guarded(&LoadingLayer::threadGlobalInit));

    // Without its scene file the screen shows nothing, but the work and the change to the
    // main menu go on (the reader has logged why).
    root_ = eng::SceneReader::createNodeWithFile("studioCSB/Loading.csb");
    if (root_) addChild(root_);

    // A node of that name but of another type gives null here, and the screen then runs without a
    // bar.
    loadingBar_ = dynamic_cast<eng::ui::LoadingBar*>(Global::backNodeForCSB("loadingBar", root_));
    if (loadingBar_) loadingBar_->setPercent(0.f);
    for (int i = 0; i < kCharacterCount; ++i) {
        characters_[size_t(i)] = Global::backNodeForCSB(format("player%d", i), root_);
        if (characters_[size_t(i)]) characters_[size_t(i)]->setScale(0.01f);
    }
    for (int i = 0; i < kDotCount; ++i) {
        dots_[size_t(i)] = Global::backNodeForCSB(format("point%d", i), root_);
        if (dots_[size_t(i)]) dots_[size_t(i)]->setVisible(false);
    }
    runner_ = Global::backNodeForCSB("runPlayer", root_);
    // Logged only when the scene file itself was loaded, as its absence has been reported already.
    if (root_ && (!loadingBar_ || !runner_))
        eng::log("LoadingLayer: studioCSB/Loading.csb lacks \"loadingBar\" or \"runPlayer\"");
    createRunner();

    schedule([this](float dt) { pointSchedule(dt); }, kDotInterval, "pointSchedule");
}

// Needs runner_ to be set. The start position is read before any step can move the node, because
// reports never arrive from inside the call that starts the work.
void LoadingLayer::createRunner() {
    if (!runner_) return;
    int character = eng::randomInt() % 27;
    std::string first = format("player/player%d/walk0.png", character);
    if (eng::Sprite* sprite = eng::Sprite::create(first)) {
        sprite->setScale(0.5f);
        runner_->addChild(sprite);
        // The 7 matches the walk0 to walk6 frames that buildImageFiles lists for each character.
        Global::createSpriteAnimation(sprite, first, 7, -1, 1.f / 15.f);
    }
    runnerStartX_ = runner_->getPositionX();
}

// The flag is tested before this is touched. Reports and the layer's destruction both belong to
// the main thread, so the layer cannot vanish between the test and the call.
std::function<void()> LoadingLayer::guarded(void (LoadingLayer::*step)()) {
    return [this, alive = alive_, step] {
        if (*alive) (this->*step)();
    };
}

// The work is asked for longest first, so the workers end together: the screen's own pictures
// (its set-up needs them now), the full-screen pictures, the sounds (decoded side by side, the
// longest takes half of the sounds' time), then the other images, which even out the end.
void LoadingLayer::startPreloads() {
    if (work_.prefetchImage) {
        for (const std::string& file : screenFiles()) work_.prefetchImage(file);
        for (const std::string& file : backgroundFiles()) work_.prefetchImage(file);
    }
    for (const std::string& file : soundFiles()) work_.loadSound(file, guarded(&LoadingLayer::musicCallFunc));
    for (const std::string& file : imageFiles()) work_.loadImage(file, guarded(&LoadingLayer::imageCallFunc));
    if (work_.prefetchImage)
        for (const std::string& file : mainMenuFiles()) work_.prefetchImage(file);
}

void LoadingLayer::addResCount() {
    ENG_ASSERT_MAIN_THREAD("LoadingLayer::addResCount");
    const int c = ++loadedCount_;
    if (loadingBar_) loadingBar_->setPercent(float(c) * 100.f / float(kTotalSteps));
    // The position is worked out from the start each time, so the rounding of the integer division
    // does not add up: step 72 gives 72 * 490 / 363 = 97 pixels, step 363 exactly 490.
    if (runner_) runner_->setPositionX(runnerStartX_ + float(c * kRunnerTravel / kTotalSteps));

    // Character n pops up at the first step above 72 * n, so the five appear at steps 1, 73, 145,
    // 217 and 289, all before the end at 363.
    if (c > kCharacterSpacing * nextCharacter_ && nextCharacter_ < kCharacterCount &&
        !popped_[size_t(nextCharacter_)]) {
        if (eng::Node* character = characters_[size_t(nextCharacter_)])
            character->runAction(eng::EaseBackInOut::create(eng::ScaleTo::create(0.3f, 1.f)));
        // Marked even when the scene file lacks this character, so that the following ones still
        // get their turn.
        popped_[size_t(nextCharacter_)] = true;
        ++nextCharacter_;
    }

    if (!done_ && c >= kTotalSteps) {
        // Set before the menu is built, so a further report cannot start a second change of scene.
        done_ = true;
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
        eng::log("loading: %d steps in %.0f ms", c, ms);
        eng::Scene* menu = MainMenu::scene();
        if (!menu) {
            eng::log("LoadingLayer: the main menu cannot be built");
            return;
        }
        eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(kFadeSeconds, menu));
    }
}

void LoadingLayer::pointSchedule(float dt) {
    // The step runs 0, 1, 2 and then, from 3, back to -1. Dot i shows while the step is at least
    // i, which gives one, two, three and no dots: a cycle of four ticks, 1.4 seconds.
    if (dotStep_ > 2) dotStep_ = -1;
    for (int i = 0; i < kDotCount; ++i)
        if (dots_[size_t(i)]) dots_[size_t(i)]->setVisible(dotStep_ >= i);
    ++dotStep_;
}

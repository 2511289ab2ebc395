// Starting a level in a 1280 × 720 window, the way a player does: from the chapter wheel, whose
// level button opens the confirmation panel; after a wait on the panel, Enter (its start button)
// builds the level scene, which takes over in the next frame. And from the win screen of the
// level before, whose Enter (its next button) builds the next level.
//
// Frames are paced at 60 a second, as the game's loop paces them, so that work on other threads
// (picture decodes) gets the time it gets in the game. Each round starts from a texture cache as
// the loading screen leaves it (its 352 pictures and the main menu's) without any picture of a
// level: what the last round added is dropped.
//
// Counters, medians over the rounds, milliseconds:
//   press_ms   the frame that handles the press: it builds the level scene
//   press_cpu_ms  the main thread's processor time in that frame (what waits for a decode on
//              another thread, or is preempted, does not count)
//   first_ms   the next frame: the level's first picture
//   worst_ms   the worst frame from the press on (the press and the 30 frames after it)
//   open_ms    the worst frame while the panel (or the win screen) opens and waits
//   base_ms    the median frame of the wait, for comparison
//   pictures   pictures loaded by the press frame (cache entries added)
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench_level_start
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/Global.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "game/GameScene.h"
#include "hud/GameOverLayer.h"
#include "menu/ConfirmEnterPass.h"
#include "menu/LoadingLayer.h"
#include "menu/SelectPassRotate.h"
#include "tools/headless/HeadlessGame.h"
#if __has_include("game/LevelPictures.h")
#include "game/LevelPictures.h"
#define HAVE_LEVEL_PICTURES 1
#endif

namespace {

constexpr float kDt = 1.f / 60.f;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
constexpr int kFramesAfterPress = 30;

// The pictures the loading screen leaves in the cache, held here so that dropping the unused
// textures between rounds keeps them.
std::vector<eng::RefPtr<eng::Texture2D>> g_held;

void loadedAtStart() {
    std::vector<eng::RefPtr<eng::Texture2D>>& held = g_held;
    if (held.empty()) {
        auto* cache = eng::TextureCache::getInstance();
        for (const auto* list :
             {&LoadingLayer::imageFiles(), &LoadingLayer::screenFiles(), &LoadingLayer::mainMenuFiles()})
            for (const std::string& file : *list)
                if (eng::Texture2D* texture = cache->addImage(file)) held.emplace_back(texture);
    }
}

// The hidden window with the director drawing into it and the loading screen's pictures in the
// cache; null, the benchmark skipped, without a display.
eng::SdlGLContext* setUp(benchmark::State& state) {
    eng::SdlGLContext* ctx = headless::hiddenWindow();
    if (!ctx) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return nullptr;
    }
    eng::Director::getInstance()->setRenderer(ctx->renderer());
    loadedAtStart();
    return ctx;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

template <typename T>
T* findChild(eng::Node* parent) {
    if (!parent) return nullptr;
    for (eng::Node* child : parent->getChildren())
        if (auto* found = dynamic_cast<T*>(child)) return found;
    return nullptr;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One frame as the game's loop runs it: step, swap, then sleep to the next 60th of a second.
// Returns the frame's own time (step and swap) in milliseconds.
class PacedFrames {
public:
    explicit PacedFrames(eng::SdlGLContext* ctx) : ctx_(ctx), next_(std::chrono::steady_clock::now()) {}
    double frame() {
        const double cpu0 = threadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        eng::Director::getInstance()->stepFrame(kDt);
        ctx_->swap();
        const auto t1 = std::chrono::steady_clock::now();
        lastCpuMs_ = threadCpuMs() - cpu0;
        next_ += kFramePeriod;
        if (next_ < t1)
            next_ = t1;  // a long frame: the next one starts at once, as a real loop would
        else
            std::this_thread::sleep_until(next_);
        return std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    // The main thread's processor time in the last frame.
    double lastCpuMs() const { return lastCpuMs_; }

private:
    eng::SdlGLContext* ctx_;
    double lastCpuMs_ = 0;
    std::chrono::steady_clock::time_point next_;
};

struct Round {
    double press = 0, pressCpu = 0, first = 0, worst = 0, open = 0, pictures = 0;
    std::vector<double> waited;
    // A frame of the wait before the press.
    void wait(double ms) {
        open = std::max(open, ms);
        waited.push_back(ms);
    }
};

struct Rounds {
    std::vector<double> press, pressCpu, first, worst, open, pictures, base;
    void add(const Round& r) {
        base.push_back(median(r.waited));
        press.push_back(r.press);
        pressCpu.push_back(r.pressCpu);
        first.push_back(r.first);
        worst.push_back(r.worst);
        open.push_back(r.open);
        pictures.push_back(r.pictures);
    }
    void report(benchmark::State& state) const {
        state.counters["press_ms"] = median(press);
        state.counters["press_cpu_ms"] = median(pressCpu);
        state.counters["first_ms"] = median(first);
        state.counters["worst_ms"] = median(worst);
        state.counters["open_ms"] = median(open);
        state.counters["base_ms"] = median(base);
        state.counters["pictures"] = median(pictures);
    }
};

// The screen before the press, with no picture of any level in the cache.
void freshScreen(PacedFrames& frames, eng::Scene* scene) {
    eng::Director::getInstance()->replaceScene(scene);
    for (int i = 0; i < 3; ++i) frames.frame();  // the old level goes
    eng::TextureCache::getInstance()->removeUnusedTextures();
    for (int i = 0; i < 5; ++i) frames.frame();
}

// Presses Enter and times the frames from there on; false when no new level scene runs.
bool pressAndTime(PacedFrames& frames, Round& round) {
    Global* hub = Global::getInstance();
    GameScene* before = hub->gameScene;
    auto* director = eng::Director::getInstance();
    auto* cache = eng::TextureCache::getInstance();
    const size_t cached = cache->getTextureCount();
    director->queueKey(eng::KeyCode::ENTER, true);
    round.press = frames.frame();
    round.pressCpu = frames.lastCpuMs();
    round.pictures = double(cache->getTextureCount() - cached);
    director->queueKey(eng::KeyCode::ENTER, false);
    round.worst = round.press;
    for (int i = 0; i < kFramesAfterPress; ++i) {
        const double ms = frames.frame();
        if (i == 0) round.first = ms;
        round.worst = std::max(round.worst, ms);
    }
    return hub->gameScene && hub->gameScene != before;
}

void prepareHub(int level) {
    Global* hub = Global::getInstance();
    hub->unlockChapter = SelectPassRotate::kChapterCount;
    hub->isUnlimitBodyPower = 1;  // every round starts a level
    hub->setPassIndex(level);
}

// The rounds of a start: from the chapter wheel, `showScreen(frames, round)` brings up the screen
// whose Enter starts a level (its opening frames into round.open) and returns an error or null;
// range(1) frames of waiting on it, then the press. range(0) is the level.
template <typename ShowScreen>
void timeLevelStarts(benchmark::State& state, ShowScreen showScreen, const char* notStarted) {
    eng::SdlGLContext* ctx = setUp(state);
    if (!ctx) return;
    const int level = int(state.range(0));
    const int wait = int(state.range(1));
    PacedFrames frames(ctx);
    Rounds rounds;
    for (auto _ : state) {
        prepareHub(level);
        freshScreen(frames, SelectPassRotate::scene());
        Round round;
        if (const char* error = showScreen(frames, round)) {
            state.SkipWithError(error);
            return;
        }
        for (int i = 0; i <= wait; ++i) round.wait(frames.frame());
        if (!pressAndTime(frames, round)) {
            state.SkipWithError(notStarted);
            return;
        }
        rounds.add(round);
    }
    rounds.report(state);
    eng::Director::getInstance()->replaceScene(SelectPassRotate::scene());
    frames.frame();
}

// range(0): the level; range(1): frames spent on the panel before the press.
void BM_LevelStartFromConfirmation(benchmark::State& state) {
    timeLevelStarts(
        state,
        [](PacedFrames& frames, Round& round) -> const char* {
            eng::Director* director = eng::Director::getInstance();
            auto* wheel = findChild<SelectPassRotate>(director->getRunningScene());
            if (!wheel) return "the chapter wheel cannot be built";
            wheel->screenShotFunc(SelectPassRotate::kConfirmPanel);
            // The panel comes a frame or two later (after the screenshot).
            int guard = 0;
            while (!findChild<ConfirmEnterPass>(director->getRunningScene()) && ++guard < 30)
                round.open = std::max(round.open, frames.frame());
            return nullptr;
        },
        "the start did not build a level");
}
BENCHMARK(BM_LevelStartFromConfirmation)
    ->ArgsProduct({{1, 8, 20}, {0, 30}})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// range(0): the level won; its win screen's next button starts the level after it.
// range(1): frames spent on the win screen before the press.
void BM_NextLevelFromWinScreen(benchmark::State& state) {
    timeLevelStarts(
        state,
        [](PacedFrames& frames, Round&) -> const char* {
            // The won level's own pictures stay: they were loaded when it started.
            eng::Scene* played = GameScene::scene();
            if (!played) return "the level cannot be built";
            eng::Director::getInstance()->replaceScene(played);
            for (int i = 0; i < 10; ++i) frames.frame();
            GameOverLayer* win = GameOverLayer::create();
            if (!win) return "no win screen";
            played->addChild(win, 100);
            return nullptr;
        },
        "next did not build a level");
}
BENCHMARK(BM_NextLevelFromWinScreen)
    ->ArgsProduct({{1, 57}, {0, 30}})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef HAVE_LEVEL_PICTURES
// What working out a level's picture list costs the main thread (its level file read again, a
// save database read), as every start and prefetch does.
void BM_LevelPictureList(benchmark::State& state) {
    const int level = int(state.range(0));
    size_t files = 0;
    for (auto _ : state) files = LevelPictures::forLevel(level).size();
    state.counters["pictures"] = double(files);
}
BENCHMARK(BM_LevelPictureList)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

// The confirmation panel's build (its preview of the level's map loads the chapter's tileset)
// without the level's pictures, cold (range(1) 0) or asked for one frame (16.7 ms) before
// (range(1) 1), as the wheel does when its level button is released.
void BM_ConfirmationPanelBuild(benchmark::State& state) {
    if (!setUp(state)) return;
    const int level = int(state.range(0));
    const bool ahead = state.range(1) != 0;
    eng::Director* director = eng::Director::getInstance();
    auto* cache = eng::TextureCache::getInstance();
    eng::RefPtr<ConfirmEnterPass> panel;
    std::vector<double> ms;
    for (auto _ : state) {
        panel = nullptr;
        cache->waitForAsyncDecodes();
        director->stepFrame(kDt);  // hand-overs, and the old panel goes
        for (const std::string& file : LevelPictures::forLevel(level)) cache->removeTextureForKey(file);
        if (ahead) {
            LevelPictures::prefetch(level);
            std::this_thread::sleep_for(kFramePeriod);
        }
        const auto t0 = std::chrono::steady_clock::now();
        panel = ConfirmEnterPass::create(level);
        const auto t1 = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.SetIterationTime(elapsed / 1000.0);
        ms.push_back(elapsed);
    }
    panel = nullptr;
    state.counters["median_ms"] = median(ms);
}
BENCHMARK(BM_ConfirmationPanelBuild)
    ->ArgsProduct({{1, 20}, {0, 1}})
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    headless::Game game("jumpgame-bench", headless::kText);
    if (!game.ready()) return 2;
    eng::fixRandomSeed(1);

    benchmark::Initialize(&argc, argv);
    // A mistyped flag must not quietly run every benchmark. (This file builds against older
    // trees too, so it keeps its main() to itself.)
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Before the game's end empties the texture cache.
    g_held.clear();
    return 0;
}

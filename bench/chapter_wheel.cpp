// The chapter wheel while it turns: what one frame costs with every chapter unlocked and the
// wheel kept turning from end to end (a finger dragging it, as a player scrolls through the
// levels: the background crossfades, scenery pops up and folds, clouds drift), drawn by the GL
// renderer into a hidden window, and the same frames headless (the screen's own work per frame
// without drawing). Counters: the mean and the worst frame time in milliseconds, frames per
// second, the renderer's draw calls and vertices of the last frame.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench_chapter_wheel
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench/support/BenchSupport.h"
#include "core/Global.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "menu/SelectPassRotate.h"
#include "tools/headless/HeadlessGame.h"

namespace {

constexpr float kDt = 1.f / 60.f;

// The wheel of a player with every chapter open, dragged by a finger that never lifts and
// changes direction at each end, so every frame turns it.
class TurningWheel {
public:
    // As fast as a quick drag: 2600 px a second, 0.68° of the wheel a frame.
    static constexpr float kFingerStep = 2600.f / 60.f;

    bool open() {
        Global* hub = Global::getInstance();
        hub->unlockChapter = SelectPassRotate::kChapterCount;
        hub->setPassIndex(1);
        eng::Scene* scene = SelectPassRotate::scene();
        if (!scene) return false;
        eng::Director::getInstance()->runWithScene(scene);
        eng::Director::getInstance()->stepFrame(kDt);
        for (eng::Node* child : scene->getChildren())
            if (auto* w = dynamic_cast<SelectPassRotate*>(child)) wheel_ = w;
        if (!wheel_) return false;
        // Below the rim, where no button takes the finger.
        eng::Director::getInstance()->queueTouch(eng::Director::TouchPhase::Began, 0, {x_, 400.f});
        return true;
    }
    // Before each frame: at an end the finger turns back.
    void steer() {
        const float r = wheel_->getRotation();
        if (direction_ < 0 && r <= wheel_->getMinRotation() + 0.01f) {
            direction_ = 1;
            ++ends_;
        } else if (direction_ > 0 && r >= wheel_->getMaxRotation() - 0.01f) {
            direction_ = -1;
            ++ends_;
        }
        // Leftwards shows the later levels; the wheel reads only how far the finger moved.
        x_ += float(direction_) * kFingerStep;
        eng::Director::getInstance()->queueTouch(eng::Director::TouchPhase::Moved, 0, {x_, 400.f});
    }
    float rotation() const { return wheel_->getRotation(); }
    // How often the wheel reached an end: proof that it turned all the way.
    int ends() const { return ends_; }

private:
    SelectPassRotate* wheel_ = nullptr;
    float x_ = 640.f;
    int direction_ = -1;
    int ends_ = 0;
};

// Frame times, kept by hand: the mean and the worst frame (a picture decoded on the way would
// show there).
class FrameClock {
public:
    void start() { t0_ = std::chrono::steady_clock::now(); }
    void stop() {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0_).count();
        total_ += ms;
        worst_ = std::max(worst_, ms);
        ++frames_;
    }
    void report(benchmark::State& state) const {
        if (frames_ == 0) return;
        state.counters["frame_ms"] = total_ / double(frames_);
        state.counters["worst_frame_ms"] = worst_;
        state.counters["fps"] = 1000.0 * double(frames_) / total_;
    }

private:
    std::chrono::steady_clock::time_point t0_;
    double total_ = 0, worst_ = 0;
    long frames_ = 0;
};

// Long enough for a round trip from the first level to the last and back (0.68° a frame).
constexpr int kWarmUpFrames = 900;

void BM_ChapterWheelTurningHeadless(benchmark::State& state) {
    eng::Director::destroyInstance();
    TurningWheel wheel;
    if (!wheel.open()) {
        state.SkipWithError("the chapter wheel cannot be built");
        return;
    }
    auto* director = eng::Director::getInstance();
    for (int i = 0; i < kWarmUpFrames; ++i) {
        wheel.steer();
        director->stepFrame(kDt);
    }
    FrameClock clock;
    for (auto _ : state) {
        clock.start();
        wheel.steer();
        director->stepFrame(kDt);
        clock.stop();
    }
    clock.report(state);
    state.counters["ends_reached"] = wheel.ends();
    eng::Director::destroyInstance();
}
BENCHMARK(BM_ChapterWheelTurningHeadless)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_ChapterWheelTurningDrawn(benchmark::State& state) {
    eng::SdlGLContext* ctx = bench::windowOrSkip(state);
    if (!ctx) return;
    eng::Director* director = eng::Director::getInstance();
    director->setRenderer(ctx->renderer());
    TurningWheel wheel;
    if (!wheel.open()) {
        state.SkipWithError("the chapter wheel cannot be built");
        return;
    }
    // Every background and chapter picture has been on screen once: what is measured is the
    // turning, not the first decode of a picture.
    for (int i = 0; i < kWarmUpFrames; ++i) {
        wheel.steer();
        director->stepFrame(kDt);
        ctx->swap();
    }
    FrameClock clock;
    for (auto _ : state) {
        clock.start();
        wheel.steer();
        director->stepFrame(kDt);
        ctx->swap();
        clock.stop();
    }
    clock.report(state);
    state.counters["ends_reached"] = wheel.ends();
    const eng::RenderStats stats = ctx->renderer()->getFrameStats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["vertices"] = stats.vertices;
    eng::Director::destroyInstance();
    eng::TextureCache::getInstance()->removeAllTextures();
}
BENCHMARK(BM_ChapterWheelTurningDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    headless::Game game("jumpgame-bench", headless::kText);
    if (!game.ready()) return 2;
    eng::fixRandomSeed(1);

    return bench::runBenchmarks(argc, argv);
}

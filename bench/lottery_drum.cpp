// The lottery drum during a draw: eight balls kicked about a 200-vertex chain loop by Box2D
// (15 + 15 iterations a step), their sprites following, the lamps and the wheel animating.
// One benchmark iteration is one frame at dt 1/60 inside the 6 s of a draw; a new draw starts
// (untimed) whenever one ends. Headless (null drawing) gives the game's CPU cost of a frame;
// the GL variant draws the machine into a hidden window as well (run under xvfb-run -a, Mesa's
// software GL). Counters: the mean and the slowest frame; the world step is timed on its own.
//
//   build/bench/bench_lottery_drum
//   xvfb-run -a build/bench/bench_lottery_drum --benchmark_filter=GL
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench/support/BenchSupport.h"
#include "core/Global.h"
#include "core/MySqilteObjec.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "menu/LotteryLayer.h"
#include "tools/headless/HeadlessGame.h"

namespace {

constexpr float kDt = 1.f / 60.f;
using Clock = std::chrono::steady_clock;

// Starts a draw on a fresh machine; every character is locked again when none is left.
LotteryLayer* startDraw(eng::Scene* scene) {
    scene->removeAllChildren();
    Global& hub = *Global::getInstance();
    {
        Global::SaveBracket save(hub);
        save->setStringDataValue("playerVirtue", "status", "lock", "status", "unlock");
        save->setIntDataValue("keyAndValue", "coin", 2000, "", "");
    }
    hub.coin = 2000;
    LotteryLayer* machine = LotteryLayer::create();
    scene->addChild(machine);
    eng::Director::getInstance()->stepFrame(kDt);
    eng::ui::Button* button = machine->getDrawButton();
    const eng::Vec2 at = button->convertToWorldSpace(
        eng::Vec2(button->getContentSize().width / 2, button->getContentSize().height / 2));
    eng::Director::getInstance()->queueTouch(eng::Director::TouchPhase::Began, 0, at);
    eng::Director::getInstance()->stepFrame(kDt);
    eng::Director::getInstance()->queueTouch(eng::Director::TouchPhase::Ended, 0, at);
    eng::Director::getInstance()->stepFrame(kDt);
    return machine;
}

void runDrawFrames(benchmark::State& state, eng::SdlGLContext* gl) {
    eng::Director* director = eng::Director::getInstance();
    if (gl) director->setRenderer(gl->renderer());
    eng::Scene* scene = eng::Scene::create();
    director->runWithScene(scene);
    LotteryLayer* machine = startDraw(scene);
    if (!machine->isRunning()) {
        state.SkipWithError("the draw did not start");
        return;
    }
    double slowest = 0;
    for (auto _ : state) {
        if (!machine->isRunning()) {
            state.PauseTiming();
            machine = startDraw(scene);
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        director->stepFrame(kDt);
        if (gl) gl->swap();
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        slowest = std::max(slowest, ns);
    }
    state.counters["slowest_frame_us"] = slowest / 1000.0;
    eng::Director::destroyInstance();
    eng::TextureCache::getInstance()->removeAllTextures();
}

void BM_LotteryDrawFrameHeadless(benchmark::State& state) {
    runDrawFrames(state, nullptr);
}

// The drum's world step alone, kicker on (the draw's timers are not run, so it keeps kicking).
void BM_LotteryDrumWorldStep(benchmark::State& state) {
    eng::Scene* scene = eng::Scene::create();
    eng::Director::getInstance()->runWithScene(scene);
    LotteryLayer* machine = startDraw(scene);
    for (auto _ : state) machine->getWorld()->Step(kDt, 15, 15);
    eng::Director::destroyInstance();
}

void BM_LotteryDrawFrameGL(benchmark::State& state) {
    eng::SdlGLContext* gl = bench::windowOrSkip(state);
    if (!gl) return;
    runDrawFrames(state, gl);
}

}  // namespace

BENCHMARK(BM_LotteryDrawFrameHeadless)->Unit(benchmark::kMicrosecond)->Iterations(3600);
BENCHMARK(BM_LotteryDrumWorldStep)->Unit(benchmark::kMicrosecond)->Iterations(3600);
BENCHMARK(BM_LotteryDrawFrameGL)->Unit(benchmark::kMicrosecond)->Iterations(1200)->UseRealTime();

int main(int argc, char** argv) {
    headless::Game game("jumpgame-bench");
    if (!game.ready()) return 2;
    return bench::runBenchmarks(argc, argv);
}

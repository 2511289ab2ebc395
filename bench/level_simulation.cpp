// Headless level simulation: how many simulated seconds a level runs per wall second when its
// committed replay drives it at dt 1/60, what building a level costs, and what one frame costs
// against its world step.
//
//   build/bench/bench_level_simulation
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "bench/support/BenchSupport.h"
#include "core/Global.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "game/GameLayer.h"
#include "game/GamePhysics.h"
#include "game/GameScene.h"
#include "game/replay/Replay.h"
#include "tools/headless/HeadlessGame.h"

namespace {

constexpr float kDt = 1.f / 60.f;

std::optional<Replay> replayFor(int level) {
    return Replay::load(std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels/level" + std::to_string(level) +
                        ".replay");
}

// Whole replays through the director, as `jumpgame --headless --replay` runs them.
void BM_LevelReplay(benchmark::State& state) {
    const int level = int(state.range(0));
    auto replay = replayFor(level);
    if (!replay) {
        state.SkipWithError("no replay");
        return;
    }
    unsigned frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!headless::startLevel(level)) {
            state.SkipWithError("level cannot be built");
            return;
        }
        state.ResumeTiming();
        auto* director = eng::Director::getInstance();
        for (unsigned f = 1; f <= replay->lastFrame(); ++f) {
            replay->queueFrame(f);
            director->stepFrame(kDt);
        }
        frames += replay->lastFrame();
    }
    state.counters["simulated_s_per_s"] =
        benchmark::Counter(double(frames) * kDt, benchmark::Counter::kIsRate);
    state.counters["frames"] = double(replay->lastFrame());
}
BENCHMARK(BM_LevelReplay)->DenseRange(1, 11)->Unit(benchmark::kMillisecond);

// Building a level scene: the level file, the terrain, the players and their pictures (cached
// after the first build), up to its first frame.
void BM_LevelBuild(benchmark::State& state) {
    const int level = int(state.range(0));
    for (auto _ : state) {
        if (!headless::startLevel(level)) {
            state.SkipWithError("level cannot be built");
            return;
        }
        eng::Director::getInstance()->stepFrame(kDt);
    }
}
BENCHMARK(BM_LevelBuild)->Arg(1)->Arg(5)->Arg(8)->Unit(benchmark::kMicrosecond);

// A level frame against its bare world step, over whole committed replays played live: one
// iteration is a replay from its first frame to its last, through the director as the game
// runs it, and it must end as the replay expects (else the figures would be of a level that
// stopped playing). The frame is timed around the director's step; the world step is Box2D's
// own timing of b2World::Step inside it, so nothing in the frame is changed or reordered.
// Registered for every level with a replay (main()).
void BM_LevelFrameSplit(benchmark::State& state, int level) {
    auto replay = replayFor(level);
    if (!replay) {
        state.SkipWithError("no replay");
        return;
    }
    using clock = std::chrono::steady_clock;
    double frameNs = 0, stepMs = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!headless::startLevel(level)) {
            state.SkipWithError("level cannot be built");
            return;
        }
        eng::Director* director = eng::Director::getInstance();
        b2World* world = Global::getInstance()->gameLayer->getB2PhysicWorld();
        state.ResumeTiming();
        for (unsigned frame = 1; frame <= replay->lastFrame(); ++frame) {
            replay->queueFrame(frame);
            const auto t0 = clock::now();
            director->stepFrame(kDt);
            const auto t1 = clock::now();
            frameNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
            // The level's world, as long as the level runs (a won level is left for the result
            // screen; its world then no longer steps).
            if (Global::getInstance()->gameLayer &&
                Global::getInstance()->gameLayer->getB2PhysicWorld() == world)
                stepMs += double(world->GetProfile().step);
            frames += 1;
        }
        state.PauseTiming();
        if (replay->expectation()) {
            const std::string mismatch = Replay::checkExpectation(*replay->expectation());
            if (!mismatch.empty()) {
                state.SkipWithError(("the replay does not play as it expects: " + mismatch).c_str());
                return;
            }
        }
        state.ResumeTiming();
    }
    state.counters["frame_us"] = frameNs / frames / 1000.0;
    state.counters["world_step_us"] = stepMs * 1000.0 / frames;
    state.counters["frame_per_step"] = frameNs / 1e6 / stepMs;
    state.counters["frames"] = double(replay->lastFrame());
}

// A level drawn into a 1280 × 720 window by the GL renderer while its replay plays (run under
// xvfb-run -a): frames per second and the renderer's counters (means per frame), with fill
// saving off and on. Arguments: the level, 0 or 1.
void BM_LevelFrameGL(benchmark::State& state) {
    const int level = int(state.range(0));
    auto replay = replayFor(level);
    eng::SdlGLContext* ctx = headless::hiddenWindow();
    if (!replay || !ctx) {
        state.SkipWithError(replay ? "no display: run under xvfb-run -a" : "no replay");
        return;
    }
    // Pictures loaded headless have no GPU storage.
    eng::Director::destroyInstance();
    eng::TextureCache::destroyInstance();
    ctx->renderer()->setFillSaving(state.range(1) != 0);
    double calls = 0, vertices = 0, pixels = 0, opaque = 0, leftOut = 0, frames = 0;
    // One iteration is one whole replay, so both settings see the same frames.
    for (auto _ : state) {
        state.PauseTiming();
        eng::Director::destroyInstance();
        eng::Director* director = eng::Director::getInstance();
        director->setRenderer(ctx->renderer());
        Global::getInstance()->setPassIndex(level);
        eng::Scene* scene = GameScene::scene();
        if (!scene) {
            state.SkipWithError("level cannot be built");
            return;
        }
        director->runWithScene(scene);
        state.ResumeTiming();
        for (unsigned frame = 1; frame <= replay->lastFrame(); ++frame) {
            replay->queueFrame(frame);
            director->stepFrame(kDt);
            ctx->swap();
            const eng::RenderStats stats = ctx->renderer()->getFrameStats();
            calls += stats.drawCalls;
            vertices += stats.vertices;
            pixels += double(stats.pixelsSubmitted);
            opaque += double(stats.pixelsOpaque);
            leftOut += double(stats.pixelsLeftOut);
            frames += 1;
        }
    }
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = calls / frames;
    state.counters["vertices"] = vertices / frames;
    state.counters["pixels"] = pixels / frames;
    state.counters["pixels_opaque"] = opaque / frames;
    state.counters["pixels_left_out"] = leftOut / frames;
    ctx->renderer()->setFillSaving(true);
    eng::Director::destroyInstance();
    eng::TextureCache::destroyInstance();
}
BENCHMARK(BM_LevelFrameGL)
    ->ArgsProduct({{1, 5, 8}, {0, 1}})
    ->ArgNames({"level", "fill_saving"})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Resident memory (from /proc/self/statm), in kilobytes.
double residentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// 900 level loads, the committed levels in turn, each run for one second: what memory grows
// by once every level has been loaded once, and the peak.
void BM_LevelLoadsMemory(benchmark::State& state) {
    const int levels = 10;
    for (auto _ : state) {
        double warm = 0;
        for (int i = 0; i < 900; ++i) {
            if (!headless::startLevel(1 + i % levels)) {
                state.SkipWithError("level cannot be built");
                return;
            }
            for (int f = 0; f < 60; ++f) eng::Director::getInstance()->stepFrame(kDt);
            eng::AutoreleasePool::instance().drain();
            if (i == levels - 1) warm = residentKb();
        }
        state.counters["growth_kb"] = residentKb() - warm;
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_kb"] = double(usage.ru_maxrss);
}
BENCHMARK(BM_LevelLoadsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    headless::Game game("jumpgame-bench");
    if (!game.ready()) return 2;
    // The frame split reads Box2D's own timing of each world step.
    gamephysics::setStepProfiling(true);
    for (int level = 1; level <= 76; ++level)
        if (std::filesystem::exists(std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels/level" +
                                    std::to_string(level) + ".replay"))
            benchmark::RegisterBenchmark(("BM_LevelFrameSplit/" + std::to_string(level)).c_str(),
                                         BM_LevelFrameSplit, level)
                ->Unit(benchmark::kMicrosecond);
    return bench::runBenchmarks(argc, argv);
}

// Headless level simulation: how many simulated seconds a level runs per wall second when its
// committed replay drives it at dt 1/60, what building a level costs, and what one frame costs,
// split into the engine's part (input, actions, timers), the level's game logic (the managers'
// updates) and the world step.
//
//   build/bench/bench_level_simulation
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "core/Global.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/null/NullAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "game/GameLayer.h"
#include "game/GameScene.h"
#include "game/replay/Replay.h"

namespace {

constexpr float kDt = 1.f / 60.f;

std::optional<Replay> replayFor(int level) {
    return Replay::load(std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels/level" + std::to_string(level) +
                        ".replay");
}

bool startLevel(int level) {
    eng::Director::destroyInstance();
    Global::getInstance()->setPassIndex(level);
    eng::Scene* scene = GameScene::scene();
    if (!scene) return false;
    eng::Director::getInstance()->runWithScene(scene);
    return true;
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
        if (!startLevel(level)) {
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
        if (!startLevel(level)) {
            state.SkipWithError("level cannot be built");
            return;
        }
        eng::Director::getInstance()->stepFrame(kDt);
    }
}
BENCHMARK(BM_LevelBuild)->Arg(1)->Arg(5)->Arg(8)->Unit(benchmark::kMicrosecond);

// One frame at a time, in the scene's own order, with the level's part timed separately: the
// scene's frame tick is taken off the scheduler and its two halves are called here instead.
void BM_LevelFrameSplit(benchmark::State& state) {
    const int level = int(state.range(0));
    auto replay = replayFor(level);
    if (!replay) {
        state.SkipWithError("no replay");
        return;
    }
    using clock = std::chrono::steady_clock;
    double engineNs = 0, logicNs = 0, stepNs = 0;
    unsigned frame = replay->lastFrame() + 1;
    GameLayer* layer = nullptr;
    for (auto _ : state) {
        if (frame > replay->lastFrame()) {
            state.PauseTiming();
            if (!startLevel(level)) {
                state.SkipWithError("level cannot be built");
                return;
            }
            Global::getInstance()->gameScene->unscheduleUpdate();
            layer = Global::getInstance()->gameLayer;
            frame = 1;
            state.ResumeTiming();
        }
        replay->queueFrame(frame++);
        const auto t0 = clock::now();
        eng::Director::getInstance()->stepFrame(kDt);
        const auto t1 = clock::now();
        layer->updateManagers(kDt);
        const auto t2 = clock::now();
        layer->stepWorld(kDt);
        const auto t3 = clock::now();
        engineNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
        logicNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t1).count());
        stepNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t3 - t2).count());
    }
    const double n = double(state.iterations());
    state.counters["engine_us"] = engineNs / n / 1000.0;
    state.counters["game_logic_us"] = logicNs / n / 1000.0;
    state.counters["world_step_us"] = stepNs / n / 1000.0;
}
BENCHMARK(BM_LevelFrameSplit)->DenseRange(1, 11)->Unit(benchmark::kMicrosecond);

eng::SdlGLContext* glContext() {
    static eng::SdlGLContext* ctx = [] {
        auto* c = new eng::SdlGLContext();
        if (!c->create(1280, 720, true, false)) {
            delete c;
            return static_cast<eng::SdlGLContext*>(nullptr);
        }
        return c;
    }();
    return ctx;
}

// A level drawn into a 1280 × 720 window by the GL renderer while its replay plays (run under
// xvfb-run -a): frames per second and the renderer's counters (means per frame), with fill
// saving off and on. Arguments: the level, 0 or 1.
void BM_LevelFrameGL(benchmark::State& state) {
    const int level = int(state.range(0));
    auto replay = replayFor(level);
    eng::SdlGLContext* ctx = glContext();
    if (!replay || !ctx) {
        state.SkipWithError(replay ? "no display: run under xvfb-run -a" : "no replay");
        return;
    }
    // Pictures loaded headless have no GPU storage.
    eng::Director::destroyInstance();
    eng::TextureCache::destroyInstance();
    ctx->renderer()->setFillSaving(state.range(1) != 0);
    double calls = 0, vertices = 0, pixels = 0, opaque = 0, frames = 0;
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
            frames += 1;
        }
    }
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = calls / frames;
    state.counters["vertices"] = vertices / frames;
    state.counters["pixels"] = pixels / frames;
    state.counters["pixels_opaque"] = opaque / frames;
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
            if (!startLevel(1 + i % levels)) {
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
    char dirTemplate[] = "/tmp/jumpgame-bench-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return 2;
    eng::FileUtils::setApplicationName("jumpgame");
    auto* files = eng::FileUtils::getInstance();
    files->setSearchPaths({JUMPGAME_ASSET_DIR, JUMPGAME_SOURCE_ASSET_DIR});
    files->setWritablePath(dir);
    eng::setLogSink([](const std::string&, void*) {}, nullptr);  // missing art is not the point here
    eng::AudioEngine::setInstance(std::make_unique<eng::NullAudioEngine>());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    eng::Director::destroyInstance();
    Global::destroyInstanceForTests();
    eng::AudioEngine::destroyInstance();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}

// The loading screen against the work it waits for. The limit is the time to decode the same
// 352 images with every core of the machine; the loading screen's time runs from its creation
// (the first request) to its 363rd step, when the fade to the main menu starts. Frames run back
// to back (in a window they come every 1/60 s, which the game's log line measures); as in the
// window's loop, a frame is not drawn while the device is still drawing the last one.
// BM_LoadingAgainstLimit is the figure to quote: both measured in turn, the median ratio.
//
//   build/bench/bench_loading_screen                  headless (no GL upload)
//   xvfb-run -a build/bench/bench_loading_screen      also with the GL renderer (Arg 1)
//
// Sounds are decoded through SDL_mixer's dummy output, so the ten preloads do real work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "core/Global.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/sdl/SdlAudioEngine.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/JobQueue.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "engine/render/null/NullRenderer.h"
#include "menu/LoadingLayer.h"
#include "tools/headless/HeadlessGame.h"

namespace {

std::vector<std::string> fullPaths() {
    std::vector<std::string> paths;
    for (const std::string& file : LoadingLayer::imageFiles())
        paths.push_back(eng::FileUtils::getInstance()->fullPathForFilename(file));
    return paths;
}

// The limit: the 352 decodes shared by one thread per core. Milliseconds.
double decodeOnAllCores(const std::vector<std::string>& paths, bool cover = false) {
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const auto start = std::chrono::steady_clock::now();
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (size_t i; (i = next.fetch_add(1)) < paths.size();) {
                std::unique_ptr<eng::Image> image = eng::Image::fromPath(paths[i]);
                if (cover && image) image->computeCoverage();
                benchmark::DoNotOptimize(image);
            }
        });
    for (auto& t : pool) t.join();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Argument 1: with what the texture cache also does for each image, the map of its
// see-through parts that the renderer trims sprites by.
void BM_DecodeOnAllCores(benchmark::State& state) {
    const std::vector<std::string> paths = fullPaths();
    for (auto _ : state) benchmark::DoNotOptimize(decodeOnAllCores(paths, state.range(0) == 1));
    state.counters["threads"] = std::max(1u, std::thread::hardware_concurrency());
    state.counters["images"] = double(paths.size());
}

// Parts of the loading screen's work, for the record: the ten sound decodes one after another
// (SDL_mixer decodes one at a time), and building the hub from an existing save.
void BM_SoundPreloadsInTurn(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& file : LoadingLayer::soundFiles())
            benchmark::DoNotOptimize(eng::AudioEngine::getInstance()->preloadEffect(file));
        state.PauseTiming();
        eng::AudioEngine::setInstance(eng::SdlAudioEngine::create());
        state.ResumeTiming();
    }
}

void BM_HubBuild(benchmark::State& state) {
    Global::getInstance();  // the save exists from here on
    for (auto _ : state) {
        state.PauseTiming();
        Global::destroyInstanceForTests();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Global::getInstance());
    }
}

// One loading screen with the game's own work: the texture cache and the sound preloads on the
// job queue, the hub built anew (from an existing save, as on every start but the first).
// Milliseconds from its creation: to the end of its set-up, to the last report of each kind,
// and to its 363rd step.
struct LoadingRun {
    double setUp = 0, firstStep = 0, lastImage = 0, lastSound = 0, hubStep = 0, total = 0;
    unsigned frames = 0, drawn = 0;
};

LoadingRun runLoadingScreen(eng::Renderer* renderer) {
    LoadingRun run;
    eng::Director* director = eng::Director::getInstance();
    director->setRenderer(renderer);
    director->setSkippingBusyFrames(true);
    const auto start = std::chrono::steady_clock::now();
    auto since = [start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    // The game's work, with the time of each report noted.
    LoadingLayer::Work game = LoadingLayer::gameWork(), timed;
    timed.loadImage = [&](const std::string& path, std::function<void()> done) {
        game.loadImage(path, [&, done] {
            run.lastImage = since();
            if (run.firstStep == 0) run.firstStep = run.lastImage;
            done();
        });
    };
    timed.loadSound = [&](const std::string& path, std::function<void()> done) {
        game.loadSound(path, [&, done] {
            run.lastSound = since();
            if (run.firstStep == 0) run.firstStep = run.lastSound;
            done();
        });
    };
    // The screen's own pictures and the main menu's are asked for ahead as in the game; without
    // this the screen's set-up and its last frame decoded them on the main thread.
    timed.prefetchImage = game.prefetchImage;
    timed.initHub = [&](std::function<void()> done) {
        game.initHub([&, done] {
            run.hubStep = since();
            if (run.firstStep == 0) run.firstStep = run.hubStep;
            done();
        });
    };
    eng::Scene* scene = eng::Scene::create();
    LoadingLayer* layer = LoadingLayer::create(timed);
    scene->addChild(layer);
    director->runWithScene(scene);
    run.setUp = since();
    while (!layer->isDone()) {
        director->stepFrame(1.f / 60.f);
        ++run.frames;
    }
    run.total = since();
    run.drawn = director->getDrawnFrames();

    eng::JobQueue::getInstance()->waitUntilIdle();
    director->setRenderer(nullptr);
    eng::Director::destroyInstance();
    eng::TextureCache::destroyInstance();
    Global::destroyInstanceForTests();
    eng::SettingsStore::destroyInstance();
    eng::AudioEngine::setInstance(eng::SdlAudioEngine::create());  // the sounds preload again
    return run;
}

// Argument 0: headless (no uploads); 1: with the GL renderer (uploads on the main thread).
eng::Renderer* rendererFor(benchmark::State& state, eng::NullRenderer& null) {
    if (state.range(0) == 0) return &null;
    eng::SdlGLContext* ctx = bench::windowOrSkip(state);
    return ctx ? ctx->renderer() : nullptr;
}

void BM_LoadingScreen(benchmark::State& state) {
    eng::NullRenderer null;
    eng::Renderer* renderer = rendererFor(state, null);
    if (!renderer) return;
    LoadingRun sum;
    for (auto _ : state) {
        LoadingRun run = runLoadingScreen(renderer);
        state.SetIterationTime(run.total / 1000.0);
        sum.frames += run.frames;
        sum.drawn += run.drawn;
        sum.setUp += run.setUp;
        sum.lastImage += run.lastImage;
        sum.lastSound += run.lastSound;
        sum.hubStep += run.hubStep;
    }
    auto average = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
    state.counters["frames"] = average(sum.frames);
    state.counters["drawnFrames"] = average(sum.drawn);
    state.counters["setUpMs"] = average(sum.setUp);
    state.counters["lastImageMs"] = average(sum.lastImage);
    state.counters["lastSoundMs"] = average(sum.lastSound);
    state.counters["hubStepMs"] = average(sum.hubStep);
    state.counters["workers"] = eng::JobQueue::getInstance()->workerCount();
}

// The goal's figure: the loading screen and the limit measured one right after the other,
// many times, so both see the same load of a shared machine; the median of their ratios.
void BM_LoadingAgainstLimit(benchmark::State& state) {
    eng::NullRenderer null;
    eng::Renderer* renderer = rendererFor(state, null);
    if (!renderer) return;
    const std::vector<std::string> paths = fullPaths();
    std::vector<double> ratios, limits, loadings, fromFirst;
    for (auto _ : state) {
        const double limit = decodeOnAllCores(paths);
        const LoadingRun run = runLoadingScreen(renderer);
        const double loading = run.total;
        limits.push_back(limit);
        loadings.push_back(loading);
        ratios.push_back(loading / limit);
        fromFirst.push_back((run.total - run.firstStep) / limit);
        state.SetIterationTime((limit + loading) / 1000.0);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["limitMs"] = median(limits);
    state.counters["loadingMs"] = median(loadings);
    state.counters["ratio"] = median(ratios);
    // The same from the screen's first step (the first report) on: what it adds to the work
    // once the work is coming in.
    state.counters["ratioFromFirstStep"] = median(fromFirst);
}

}  // namespace

// On a machine shared with other work the fastest of several runs says most about the code:
// run with --benchmark_repetitions=10 and compare the "min" rows.
double fastest(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_SoundPreloadsInTurn)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_HubBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK(BM_DecodeOnAllCores)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_LoadingScreen)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_LoadingAgainstLimit)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);

int main(int argc, char** argv) {
    // What jumpgame sets up before its first scene (the screen's own log line, with its time, is
    // dropped), with SDL's sound engine on its dummy output.
    headless::Game game("jumpgame-bench", headless::kText);
    if (!game.ready()) return 2;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    eng::AudioEngine::setInstance(eng::SdlAudioEngine::create());
    eng::fixRandomSeed(7);

    return bench::runBenchmarks(argc, argv);
}

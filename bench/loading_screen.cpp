// The loading screen against the work it waits for. The limit is the time to decode the same
// 352 images with every core of the machine; the loading screen's time runs from its creation
// (the first request) to its 363rd step, when the fade to the main menu starts. Frames run back
// to back (a window's frames would come every 1/60 s, see the note printed at the end).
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
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Global.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/sdl/SdlAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/JobQueue.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/FontRasterizer.h"
#include "engine/render/Image.h"
#include "engine/render/SceneNodeTypes.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "engine/render/null/NullRenderer.h"
#include "engine/render/ttf/TtfFontRasterizer.h"
#include "engine/ui/SceneNodeTypes.h"
#include "menu/LoadingLayer.h"

namespace {

// What jumpgame sets up before its first scene, once.
void setUpGame() {
    static bool done = [] {
        eng::FileUtils::setApplicationName("jumpgame");
        eng::FileUtils::getInstance()->setSearchPaths({JUMPGAME_ASSET_DIR, JUMPGAME_SOURCE_ASSET_DIR});
        auto data = std::filesystem::temp_directory_path() / "bench_loading_screen";
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        eng::FileUtils::getInstance()->setWritablePath(data.string());
        eng::setLogSink([](const std::string&, void*) {}, nullptr);  // the screen logs its time
        eng::FontRasterizer::setInstance(eng::TtfFontRasterizer::create());
        eng::registerRenderSceneNodeTypes("font/HKYuanMini.ttf");
        eng::ui::registerSceneNodeTypes();
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        eng::AudioEngine::setInstance(eng::SdlAudioEngine::create());
        eng::fixRandomSeed(7);
        return true;
    }();
    (void)done;
}

std::vector<std::string> fullPaths() {
    std::vector<std::string> paths;
    for (const std::string& file : LoadingLayer::imageFiles())
        paths.push_back(eng::FileUtils::getInstance()->fullPathForFilename(file));
    return paths;
}

// The limit: the 352 decodes shared by one thread per core.
void BM_DecodeOnAllCores(benchmark::State& state) {
    setUpGame();
    const std::vector<std::string> paths = fullPaths();
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (auto _ : state) {
        std::atomic<size_t> next{0};
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (size_t i; (i = next.fetch_add(1)) < paths.size();)
                    benchmark::DoNotOptimize(eng::Image::fromPath(paths[i]));
            });
        for (auto& t : pool) t.join();
    }
    state.counters["threads"] = threads;
    state.counters["images"] = double(paths.size());
}

// Parts of the loading screen's work, for the record: the ten sound decodes one after another
// (SDL_mixer decodes one at a time), and building the hub from an existing save.
void BM_SoundPreloadsInTurn(benchmark::State& state) {
    setUpGame();
    for (auto _ : state) {
        for (const std::string& file : LoadingLayer::soundFiles())
            benchmark::DoNotOptimize(eng::AudioEngine::getInstance()->preloadEffect(file));
        state.PauseTiming();
        eng::AudioEngine::setInstance(eng::SdlAudioEngine::create());
        state.ResumeTiming();
    }
}

void BM_HubBuild(benchmark::State& state) {
    setUpGame();
    Global::getInstance();  // the save exists from here on
    for (auto _ : state) {
        state.PauseTiming();
        Global::destroyInstanceForTests();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Global::getInstance());
    }
}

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

// The loading screen with the game's own work: the texture cache and the sound preloads on the
// job queue, the hub built anew each time (from an existing save, as on every start but the
// first).
void BM_LoadingScreen(benchmark::State& state) {
    setUpGame();
    eng::NullRenderer null;
    eng::Renderer* renderer = &null;
    if (state.range(0) == 1) {
        eng::SdlGLContext* ctx = glContext();
        if (!ctx) {
            state.SkipWithError("no display: run under xvfb-run -a");
            return;
        }
        renderer = ctx->renderer();
    }
    unsigned frames = 0;
    // When (ms from the screen's creation) its set-up returned and the last report of each kind
    // came, summed over the iterations.
    double setUp = 0, lastImage = 0, lastSound = 0, hubStep = 0;
    for (auto _ : state) {
        eng::Director* director = eng::Director::getInstance();
        director->setRenderer(renderer);
        const auto start = std::chrono::steady_clock::now();
        auto since = [start] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        };
        // The game's work, with the time of each report noted.
        LoadingLayer::Work game = LoadingLayer::gameWork(), timed;
        double image = 0, sound = 0, hub = 0;
        timed.loadImage = [&](const std::string& path, std::function<void()> done) {
            game.loadImage(path, [&, done] {
                image = since();
                done();
            });
        };
        timed.loadSound = [&](const std::string& path, std::function<void()> done) {
            game.loadSound(path, [&, done] {
                sound = since();
                done();
            });
        };
        timed.initHub = [&](std::function<void()> done) {
            game.initHub([&, done] {
                hub = since();
                done();
            });
        };
        eng::Scene* scene = eng::Scene::create();
        LoadingLayer* layer = LoadingLayer::create(timed);
        scene->addChild(layer);
        director->runWithScene(scene);
        setUp += since();
        unsigned n = 0;
        while (!layer->isDone()) {
            director->stepFrame(1.f / 60.f);
            ++n;
        }
        frames += n;
        lastImage += image;
        lastSound += sound;
        hubStep += hub;

        state.PauseTiming();
        eng::JobQueue::getInstance()->waitUntilIdle();
        director->setRenderer(nullptr);
        eng::Director::destroyInstance();
        eng::TextureCache::destroyInstance();
        Global::destroyInstanceForTests();
        eng::SettingsStore::destroyInstance();
        eng::AudioEngine::setInstance(eng::SdlAudioEngine::create());  // the sounds preload again
        state.ResumeTiming();
    }
    auto average = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
    state.counters["frames"] = average(frames);
    state.counters["setUpMs"] = average(setUp);
    state.counters["lastImageMs"] = average(lastImage);
    state.counters["lastSoundMs"] = average(lastSound);
    state.counters["hubStepMs"] = average(hubStep);
    state.counters["workers"] = eng::JobQueue::getInstance()->workerCount();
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
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->ComputeStatistics("min", fastest);
// Argument: 0 headless, 1 with the GL renderer (uploads on the main thread).
BENCHMARK(BM_LoadingScreen)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();

// Loading 352 PNG images (the loading screen's count) through the asynchronous texture cache
// against loading them one by one on the main thread. Headless (decode only) always; with the
// GL renderer as well (decode and upload) when a display is available (xvfb-run -a).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "tools/headless/HeadlessGame.h"

namespace {

constexpr int kImages = 352;

// The data folder of this run: the pictures are written there, not where another run side by
// side would write (and read) its own.
std::string g_dataDir;

// Game-like pictures: soft gradients and shapes with some grain, 96 to 256 pixels wide.
const std::vector<std::string>& images() {
    static std::vector<std::string> files = [] {
        std::vector<std::string> out;
        auto dir = std::filesystem::path(g_dataDir) / "pngs";
        std::filesystem::create_directories(dir);
        uint32_t seed = 12345;
        for (int i = 0; i < kImages; ++i) {
            int w = 96 + (i * 37) % 161, h = 96 + (i * 53) % 161;
            std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    int grain = int(seed >> 28);
                    float dx = float(x - w / 2), dy = float(y - h / 2);
                    bool in = dx * dx / float(w * w / 4) + dy * dy / float(h * h / 4) < 1.f;
                    uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                    p[0] = uint8_t((x * 255 / w + grain + i) & 0xFF);
                    p[1] = uint8_t((y * 255 / h + grain) & 0xFF);
                    p[2] = uint8_t((i * 7 + grain) & 0xFF);
                    p[3] = in ? 255 : 0;
                }
            std::string path = (dir / ("img" + std::to_string(i) + ".png")).string();
            eng::Image(w, h, std::move(px)).saveToFile(path);
            out.push_back(path);
        }
        return out;
    }();
    return files;
}

bool useGL(benchmark::State& state) {
    return state.range(0) == 0 || bench::windowOrSkip(state);
}

void BM_LoadOneByOne(benchmark::State& state) {
    const auto& files = images();
    if (!useGL(state)) return;
    for (auto _ : state) {
        eng::TextureCache* cache = eng::TextureCache::getInstance();
        for (const std::string& f : files) benchmark::DoNotOptimize(cache->addImage(f));
        state.PauseTiming();
        eng::TextureCache::destroyInstance();
        state.ResumeTiming();
    }
    state.counters["images"] = kImages;
}

void BM_LoadAsync(benchmark::State& state) {
    const auto& files = images();
    if (!useGL(state)) return;
    eng::Director* director = eng::Director::getInstance();
    for (auto _ : state) {
        eng::TextureCache* cache = eng::TextureCache::getInstance();
        int done = 0;
        for (const std::string& f : files)
            cache->addImageAsync(f, [&done](eng::Texture2D* t) { done += t != nullptr; });
        // The main thread keeps running frames (here: empty ones) until every callback came.
        while (done < kImages) director->stepFrame(1.f / 60.f);
        state.PauseTiming();
        eng::TextureCache::destroyInstance();
        state.ResumeTiming();
    }
    state.counters["images"] = kImages;
}

// The game's own pictures: every PNG and JPEG of the built assets.
const std::vector<std::string>& gameImages() {
    static std::vector<std::string> files = [] {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(JUMPGAME_ASSET_DIR, ec)) {
            std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".png" || ext == ".jpg"))
                out.push_back(entry.path().string());
        }
        return out;
    }();
    return files;
}

// False, with the error, where the build has no pictures: nothing would be measured.
bool haveGameImages(benchmark::State& state) {
    if (!gameImages().empty()) return true;
    state.SkipWithError("no pictures in " JUMPGAME_ASSET_DIR ": build the assets first");
    return false;
}

// The limit: the same files decoded on every core at once, by plain threads, nothing uploaded.
void BM_GameImagesDecodeAllCores(benchmark::State& state) {
    const auto& files = gameImages();
    if (!haveGameImages(state)) return;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (auto _ : state) {
        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < cores; ++i)
            workers.emplace_back([&] {
                for (size_t k; (k = next.fetch_add(1)) < files.size();)
                    benchmark::DoNotOptimize(eng::Image::fromPath(files[k]));
            });
        for (auto& w : workers) w.join();
    }
    state.counters["images"] = double(files.size());
    state.counters["threads"] = cores;
}

// What the game does: asynchronous loads through the texture cache, uploaded on the main
// thread while it keeps running frames.
void BM_GameImagesAsync(benchmark::State& state) {
    const auto& files = gameImages();
    if (!haveGameImages(state) || !useGL(state)) return;
    eng::Director* director = eng::Director::getInstance();
    for (auto _ : state) {
        eng::TextureCache* cache = eng::TextureCache::getInstance();
        size_t done = 0;
        for (const std::string& f : files) cache->addImageAsync(f, [&done](eng::Texture2D*) { ++done; });
        while (done < files.size()) director->stepFrame(1.f / 60.f);
        state.PauseTiming();
        eng::TextureCache::destroyInstance();
        state.ResumeTiming();
    }
    state.counters["images"] = double(files.size());
}

}  // namespace

BENCHMARK(BM_GameImagesDecodeAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameImagesAsync)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: 0 headless, 1 with the GL renderer.
BENCHMARK(BM_LoadOneByOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadAsync)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    headless::Game game("jumpgame-bench");
    if (!game.ready()) return 2;
    g_dataDir = game.dataDir();
    return bench::runBenchmarks(argc, argv);
}

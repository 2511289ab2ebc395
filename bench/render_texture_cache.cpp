// Loading 352 PNG images (the loading screen's count) through the asynchronous texture cache
// against loading them one by one on the main thread. Headless (decode only) always; with the
// GL renderer as well (decode and upload) when a display is available (xvfb-run -a).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "engine/core/Director.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace {

constexpr int kImages = 352;

// Game-like pictures: soft gradients and shapes with some grain, 96 to 256 pixels wide.
const std::vector<std::string>& images() {
    static std::vector<std::string> files = [] {
        std::vector<std::string> out;
        auto dir = std::filesystem::temp_directory_path() / "bench_render_pngs";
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
    if (state.range(0) == 0) return true;
    static eng::SdlGLContext* ctx = [] {
        auto* c = new eng::SdlGLContext();
        if (!c->create(64, 64, true, false)) {
            delete c;
            return static_cast<eng::SdlGLContext*>(nullptr);
        }
        return c;
    }();
    if (!ctx) state.SkipWithError("no display: run under xvfb-run -a");
    return ctx != nullptr;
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

}  // namespace

// Argument: 0 headless, 1 with the GL renderer.
BENCHMARK(BM_LoadOneByOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadAsync)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

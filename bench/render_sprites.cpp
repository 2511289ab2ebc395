// N moving sprites from one atlas, drawn by the GL renderer into a hidden window (run under
// xvfb-run -a with Mesa's software GL): frames per second, draw calls per frame and the main
// thread's CPU time per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "Tools/ShaderProgramTest/SpriteBlur.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles2/GLES2Renderer.h"

namespace {

std::string makeAtlas() {
    // 256 × 256: 16 cells of 64 × 64, each a disc of its own colour.
    const int size = 256, cell = 64;
    std::vector<uint8_t> px(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int c = (y / cell) * 4 + x / cell;
            float dx = float(x % cell) - 31.5f, dy = float(y % cell) - 31.5f;
            bool in = dx * dx + dy * dy < 30.f * 30.f;
            uint8_t* p = &px[(size_t(y) * size + size_t(x)) * 4];
            p[0] = uint8_t(40 + c * 13);
            p[1] = uint8_t(200 - c * 9);
            p[2] = uint8_t(90 + c * 7);
            p[3] = in ? 255 : 0;
        }
    std::string path = (std::filesystem::temp_directory_path() / "bench_render_atlas.png").string();
    eng::Image(size, size, std::move(px)).saveToFile(path);
    return path;
}

eng::SdlGLContext* context() {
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

void BM_MovingSprites(benchmark::State& state) {
    eng::SdlGLContext* ctx = context();
    if (!ctx) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    const int n = int(state.range(0));
    eng::Director* director = eng::Director::getInstance();
    director->setRenderer(ctx->renderer());
    eng::Scene* scene = eng::Scene::create();
    director->runWithScene(scene);
    std::string atlas = makeAtlas();
    struct Mover {
        eng::Sprite* sprite;
        eng::Vec2 velocity;
    };
    std::vector<Mover> movers;
    for (int i = 0; i < n; ++i) {
        int c = i % 16;
        eng::Sprite* s = eng::Sprite::create(atlas, eng::Rect(float(c % 4 * 64), float(c / 4 * 64), 64, 64));
        s->setPosition(float((i * 37) % 1280), float((i * 91) % 720));
        s->setScale(0.5f);
        scene->addChild(s);
        movers.push_back({s, eng::Vec2(float((i % 7) - 3) * 2.f + 0.5f, float((i % 5) - 2) * 2.f + 0.5f)});
    }
    director->stepFrame(1.f / 60.f);
    unsigned calls = 0;
    for (auto _ : state) {
        for (Mover& m : movers) {
            eng::Vec2 p = m.sprite->getPosition() + m.velocity;
            if (p.x < 0.f || p.x > 1280.f) m.velocity.x = -m.velocity.x;
            if (p.y < 0.f || p.y > 720.f) m.velocity.y = -m.velocity.y;
            m.sprite->setPosition(p);
        }
        director->stepFrame(1.f / 60.f);
        ctx->swap();
        calls = ctx->renderer()->getDrawCalls();
    }
    state.counters["draw_calls_per_frame"] = calls;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    eng::Director::destroyInstance();
    eng::TextureCache::getInstance()->removeAllTextures();
}

// What opening a panel costs: a blurred 1280 × 720 capture (radius 8, 5 samples each way)
// drawn once into a render texture and read back (which waits for the GPU).
void BM_BlurredScreenCapture(benchmark::State& state) {
    eng::SdlGLContext* ctx = context();
    if (!ctx) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    eng::Director* director = eng::Director::getInstance();
    director->setRenderer(ctx->renderer());
    eng::Scene* scene = eng::Scene::create();
    director->runWithScene(scene);
    std::string atlas = makeAtlas();
    for (int i = 0; i < 200; ++i) {
        eng::Sprite* s =
            eng::Sprite::create(atlas, eng::Rect(float(i % 4 * 64), float(i / 4 % 4 * 64), 64, 64));
        s->setPosition(float((i * 37) % 1280), float((i * 91) % 720));
        scene->addChild(s);
    }
    director->stepFrame(1.f / 60.f);
    eng::RenderTexture* target = eng::RenderTexture::create(1280, 720);
    target->retain();
    for (auto _ : state) {
        SpriteBlur* blur = SpriteBlur::create("", 1);
        blur->setBlurRadius(8.f);
        blur->setBlurSampleNum(5.f);
        blur->setPosition(640.f, 360.f);
        target->beginWithClear(0.f, 0.f, 0.f, 1.f);
        target->visitNode(blur);
        target->end();
        benchmark::DoNotOptimize(target->newImage());
        eng::AutoreleasePool::instance().drain();
    }
    target->release();
    eng::Director::destroyInstance();
    eng::TextureCache::getInstance()->removeAllTextures();
}

}  // namespace

BENCHMARK(BM_BlurredScreenCapture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MovingSprites)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

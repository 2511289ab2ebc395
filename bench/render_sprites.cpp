// N moving sprites from one atlas, drawn by the GL renderer into a hidden window (run under
// xvfb-run -a with Mesa's software GL): frames per second and the renderer's counters per
// frame (draw calls, vertices, batches broken, pixels submitted, culled), with and without
// fill saving. Then what opening a panel costs: the blurred capture under it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Tools/ShaderProgramTest/SpriteBlur.h"
#include "bench/support/BenchSupport.h"
#include "engine/core/Director.h"
#include "engine/core/JobQueue.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "tests/support/SpriteField.h"
#include "tools/headless/HeadlessGame.h"

namespace {

// The data folder of this run: the sprites' atlas is written there, not where another run
// side by side would write its own.
std::string g_dataDir;

// Arguments: the number of sprites, and 1 with fill saving (culling, opaque middles drawn
// front to back, trimmed meshes) or 0 without, to compare the two in one run.
void BM_MovingSprites(benchmark::State& state) {
    eng::SdlGLContext* ctx = bench::windowOrSkip(state);
    if (!ctx) return;
    // The game's worker pool runs from its loading screen on, and the renderer's occlusion test
    // shares its work out over it when it is there.
    eng::JobQueue::getInstance();
    const int n = int(state.range(0));
    ctx->renderer()->setFillSaving(state.range(1) != 0);
    eng::Director* director = eng::Director::getInstance();
    director->setRenderer(ctx->renderer());
    eng::Scene* scene = eng::Scene::create();
    director->runWithScene(scene);
    std::vector<spritefield::Mover> movers =
        spritefield::populate(scene, spritefield::writeAtlas(g_dataDir), n);
    director->stepFrame(1.f / 60.f);
    for (auto _ : state) {
        spritefield::move(movers);
        director->stepFrame(1.f / 60.f);
        ctx->swap();
    }
    eng::RenderStats stats = ctx->renderer()->getFrameStats();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["vertices"] = stats.vertices;
    state.counters["batches_broken"] = stats.batchesBroken;
    state.counters["pixels"] = double(stats.pixelsSubmitted);
    state.counters["culled"] = stats.culled;
    state.counters["pixels_left_out"] = double(stats.pixelsLeftOut);
    ctx->renderer()->setFillSaving(true);
    eng::Director::destroyInstance();
    eng::TextureCache::getInstance()->removeAllTextures();
}

// What opening a panel costs: a blurred 1280 × 720 capture (radius 8, 5 samples each way)
// drawn once into a render texture and read back (which waits for the GPU). Argument: the
// passes, 1 for the blur in one (every tap in x and y at once) or 2 as the game draws it (along
// x into a texture, then along y).
void BM_BlurredScreenCapture(benchmark::State& state) {
    eng::SdlGLContext* ctx = bench::windowOrSkip(state);
    if (!ctx) return;
    // Without its program the capture is drawn sharp, which would be measured as a blur.
    if (!eng::FileUtils::getInstance()->isFileExist("shader/spriteBlur.fsh")) {
        state.SkipWithError("shader/spriteBlur.fsh is not among the assets");
        return;
    }
    const bool split = state.range(0) == 2;
    eng::Director* director = eng::Director::getInstance();
    director->setRenderer(ctx->renderer());
    eng::Scene* scene = eng::Scene::create();
    director->runWithScene(scene);
    std::string atlas = spritefield::writeAtlas(g_dataDir);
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
        if (!blur || !blur->getGLProgram()) {
            state.SkipWithError("the capture has no blur program");
            break;
        }
        blur->setBlurRadius(8.f);
        blur->setBlurSampleNum(5.f);
        if (split && !blur->splitIntoPasses()) {
            state.SkipWithError("the blur cannot be split into two passes");
            break;
        }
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

BENCHMARK(BM_BlurredScreenCapture)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("passes")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MovingSprites)
    ->ArgsProduct({{1000, 10000, 20000}, {0, 1}})
    ->ArgNames({"sprites", "fill_saving"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    headless::Game game("jumpgame-bench");
    if (!game.ready()) return 2;
    g_dataDir = game.dataDir();
    return bench::runBenchmarks(argc, argv);
}

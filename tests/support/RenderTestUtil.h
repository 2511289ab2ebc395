// Helpers of the headless render tests: pictures written on the fly and a director drawing
// into the null renderer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/render/null/NullRenderer.h"
#include "tests/support/TestEnv.h"

namespace rendertest {

using PixelFn = std::function<uint32_t(int x, int y)>;  // 0xRRGGBBAA

// Asks fn for each pixel, row by row from y = 0. A failed save is a non-fatal test failure, and
// the path is returned all the same.
inline std::string writePng(const std::string& dir, const std::string& name, int w, int h,
                            const PixelFn& fn) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = fn(x, y);
            // Four bytes per pixel: with w = 4, the pixel x = 1, y = 2 starts at byte (2 * 4 + 1)
            // * 4 = 36.
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // Shifts keep the order R, G, B, A on any machine: 0x11223344 is stored as 11 22 33
            // 44.
            p[0] = uint8_t(c >> 24);
            p[1] = uint8_t(c >> 16);
            p[2] = uint8_t(c >> 8);
            p[3] = uint8_t(c);
        }
    std::string path = dir + "/" + name;
    EXPECT_TRUE(eng::Image(w, h, std::move(px)).saveToFile(path));
    return path;
}

inline std::string solidPng(const std::string& dir, const std::string& name, int w, int h, uint32_t rgba) {
    return writePng(dir, name, w, h, [rgba](int, int) { return rgba; });
}

// A running scene drawn into a NullRenderer; caches emptied afterwards.
class HeadlessRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testenv::freshWritableDir();
        director = eng::Director::getInstance();
        director->setRenderer(&renderer);
        scene = eng::Scene::create();
        director->runWithScene(scene);
        director->stepFrame(1.f / 60.f);
    }
    void TearDown() override {
        // The director goes first, as its nodes may still use cached textures and frames; the pool
        // is drained last to free what was only waiting there.
        eng::Director::destroyInstance();
        eng::TextureCache::destroyInstance();
        eng::SpriteFrameCache::destroyInstance();
        eng::AutoreleasePool::instance().drain();
    }
    // Draws one frame and returns its draw calls.
    unsigned drawCalls() {
        // Game time moves on as well: two calls advance running actions by 1/30 s.
        director->stepFrame(1.f / 60.f);
        return renderer.getDrawCalls();
    }

    std::string dir;
    // The director holds a pointer to this member, so it has to be destroyed in TearDown(), before
    // the fixture itself goes.
    eng::NullRenderer renderer;
    eng::Director* director = nullptr;
    eng::Scene* scene = nullptr;
};

}  // namespace rendertest

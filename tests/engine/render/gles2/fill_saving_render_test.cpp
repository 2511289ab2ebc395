// Fill saving (culling, opaque draws front to back, trimmed sprite meshes) must leave the
// picture as it was: each scene is drawn with it off and on and compared pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/Global.h"
#include "economy/OnlineGetCoin.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/null/NullAudioEngine.h"
#include "engine/render/Sprite.h"
#include "game/GameScene.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/RenderTestUtil.h"
#include "tests/support/SpriteField.h"

namespace {

struct Difference {
    int worst = 0;      // largest channel difference
    size_t beyond = 0;  // pixels with a channel more than the tolerance apart
    size_t pixels = 0;
};

Difference compare(const eng::Image& a, const eng::Image& b, int tolerance) {
    Difference d;
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight()) {
        d.worst = 255;
        d.beyond = SIZE_MAX;
        return d;
    }
    const uint8_t* pa = a.getData();
    const uint8_t* pb = b.getData();
    d.pixels = size_t(a.getWidth()) * size_t(a.getHeight());
    for (size_t i = 0; i < d.pixels; ++i) {
        int worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(pa[i * 4 + c]) - int(pb[i * 4 + c])));
        d.worst = std::max(d.worst, worst);
        if (worst > tolerance) ++d.beyond;
    }
    return d;
}

class FillSavingTest : public rendertest::GLRenderTest {
protected:
    void SetUp() override {
        GLRenderTest::SetUp();
        if (!ctx) return;
        ctx->renderer()->setDesignSize(eng::Size(1280.f, 720.f));
    }
    void TearDown() override {
        if (ctx) ctx->renderer()->setFillSaving(true);
        GLRenderTest::TearDown();
    }

    // The running scene as the window would show it, at full design size.
    std::unique_ptr<eng::Image> capture(bool fillSaving) {
        ctx->renderer()->setFillSaving(fillSaving);
        director->stepFrame(0.f);  // counts the frame with this setting
        stats = ctx->renderer()->getFrameStats();
        return render(director->getRunningScene(), 1280, 720);
    }

    // Draws the running scene both ways; the pictures must match and fill saving must have
    // sent fewer pixels.
    enum class Fill { Less, NoMore };
    void expectSamePictureWithLessFill(const char* what, Fill fill = Fill::Less) {
        auto plain = capture(false);
        eng::RenderStats before = stats;
        auto saving = capture(true);
        eng::RenderStats after = stats;
        ASSERT_TRUE(plain && saving);
        Difference d = compare(*plain, *saving, 2);
        // The linear filter's rounding may differ by a step where a pixel's texture coordinate
        // comes from another triangle; nothing more.
        EXPECT_LE(d.worst, 2) << what;
        EXPECT_EQ(d.beyond, 0u) << what;
        if (fill == Fill::Less) {
            EXPECT_LT(after.pixelsSubmitted, before.pixelsSubmitted) << what;
        } else {
            EXPECT_LE(after.pixelsSubmitted, before.pixelsSubmitted) << what;
        }
        EXPECT_EQ(before.pixelsOpaque, 0u) << what;
        EXPECT_EQ(before.pixelsLeftOut, 0u) << what;
        EXPECT_GT(after.pixelsSubmitted, 0u) << what;
        opaquePixels = after.pixelsOpaque;
        leftOut = after.pixelsLeftOut;
        std::printf(
            "%s: pixels submitted %llu -> %llu (%llu opaque), draw calls %u -> %u, vertices %u -> %u\n", what,
            static_cast<unsigned long long>(before.pixelsSubmitted),
            static_cast<unsigned long long>(after.pixelsSubmitted),
            static_cast<unsigned long long>(after.pixelsOpaque), before.drawCalls, after.drawCalls,
            before.vertices, after.vertices);
    }

    eng::RenderStats stats;
    uint64_t opaquePixels = 0;
    uint64_t leftOut = 0;
};

TEST_F(FillSavingTest, SpriteBenchLooksTheSame) {
    if (!ctx) return;
    std::string atlas = spritefield::writeAtlas(dir);
    auto movers = spritefield::populate(scene, atlas, 2000);
    ASSERT_EQ(movers.size(), 2000u);
    // Some wholly off screen: culled, not drawn.
    for (int i = 0; i < 20; ++i) movers[size_t(i)].sprite->setPosition(-100.f - float(i), 300.f);
    for (int i = 0; i < 5; ++i) spritefield::move(movers);
    // The discs fill their cells: nothing to trim, and their middles are too small on screen
    // to be worth an opaque draw of their own.
    expectSamePictureWithLessFill("sprite bench", Fill::NoMore);
    EXPECT_EQ(opaquePixels, 0u);
    EXPECT_GE(stats.culled, 20u);
    // Piled up, most of what lies under the discs' opaque insides is never drawn.
    EXPECT_GT(leftOut, stats.pixelsSubmitted / 10);
}

TEST_F(FillSavingTest, WhatLaterOpaquePixelsHideIsLeftOutAndThePictureStays) {
    if (!ctx) return;
    // A soft rim around an opaque core, the core off centre; and a picture with a hole.
    std::string blob = rendertest::writePng(dir, "blob.png", 96, 64, [](int x, int y) {
        float dx = float(x) - 40.f, dy = float(y) - 30.f;
        float d = dx * dx / 1200.f + dy * dy / 700.f;
        uint32_t rgb = uint32_t(x * 2) << 24 | uint32_t(y * 3) << 16 | 0x4000u;
        return d < 0.6f ? rgb | 0xFFu : d < 1.f ? rgb | 0x70u : 0u;
    });
    std::string ring = rendertest::writePng(dir, "ring.png", 64, 64, [](int x, int y) {
        int dx = x - 32, dy = y - 32;
        bool hole = dx * dx + dy * dy < 15 * 15;
        return hole ? 0u : uint32_t(x * 4) << 24 | 0xC020FFu;
    });
    std::string solid = rendertest::solidPng(dir, "solid.png", 40, 40, 0x30A050FFu);
    scene->addChild(eng::LayerColor::create(eng::Color4B{20, 20, 40, 255}));
    const struct {
        const std::string* file;
        float x, y, scale, rotation;
        bool flipX, flipY;
        uint8_t opacity;
        bool additive;
    } cases[] = {
        {&ring, 300.3f, 300.7f, 2.f, 0.f, false, false, 255, false},
        {&blob, 310.5f, 290.25f, 1.3f, 0.f, false, false, 255, true},
        {&blob, 320.f, 300.f, 1.75f, 0.f, true, false, 255, false},
        {&solid, 500.f, 300.f, 3.f, 20.f, false, false, 255, false},  // turned: covers nothing
        {&blob, 505.5f, 305.5f, 2.2f, 0.f, false, true, 255, false},
        {&blob, 700.f, 400.f, 1.f, 0.f, false, false, 255, false},
        {&blob, 703.25f, 401.75f, 1.f, 0.f, true, true, 255, false},
        {&blob, 706.5f, 403.5f, 1.f, 0.f, false, false, 255, false},
        {&ring, 700.f, 400.f, 1.5f, 0.f, false, false, 255, false},  // the hole shows the blobs
        {&solid, 900.f, 200.f, 2.f, 0.f, false, false, 255, false},
        {&solid, 905.f, 205.f, 1.5f, 0.f, false, false, 128, false},  // half see-through: hides nothing
        {&blob, 960.f, 500.f, 3.f, 0.f, false, false, 255, false},    // big enough for an opaque middle
        {&blob, 975.5f, 510.f, 3.2f, 0.f, true, false, 255, false},
    };
    for (const auto& c : cases) {
        eng::Sprite* s = eng::Sprite::create(*c.file);
        ASSERT_NE(s, nullptr);
        s->setPosition(c.x, c.y);
        s->setScale(c.scale);
        s->setRotation(c.rotation);
        s->setFlippedX(c.flipX);
        s->setFlippedY(c.flipY);
        s->setOpacity(c.opacity);
        if (c.additive) s->setBlendFunc(eng::BlendFunc::ADDITIVE);
        scene->addChild(s);
    }
    expectSamePictureWithLessFill("piled sprites", Fill::NoMore);
    EXPECT_GT(leftOut, stats.pixelsSubmitted / 100);
}

TEST_F(FillSavingTest, TrimmedSpritesLookTheSameTurnedFlippedAndCut) {
    if (!ctx) return;
    // 128 × 128 with a soft-edged, opaque-cored blob off centre and wide empty margins.
    std::string file = rendertest::writePng(dir, "blob.png", 128, 128, [](int x, int y) {
        float dx = float(x) - 50.f, dy = float(y) - 70.f;
        float d = dx * dx / 900.f + dy * dy / 400.f;
        uint32_t rgb = uint32_t(x * 2) << 24 | uint32_t(y * 2) << 16 | 0x8000u;
        return d < 0.7f ? rgb | 0xFFu : d < 1.f ? rgb | 0x60u : 0u;
    });
    scene->addChild(eng::LayerColor::create(eng::Color4B{30, 30, 60, 255}));
    const struct {
        float x, y, scale, rotation;
        bool flipX, flipY;
        eng::Rect rect;  // empty: the whole picture
    } cases[] = {
        {200, 200, 1.f, 0.f, false, false, {}},
        {400, 200, 2.5f, 0.f, true, false, {}},
        {700, 300, 1.5f, 33.f, false, true, {}},
        {950, 400, 0.6f, -70.f, true, true, {}},
        {300, 550, 2.f, 0.f, false, false, {10, 30, 70, 60}},
        {1100, 250, 4.f, 180.f, true, false, {}},
        {600, 560, 1.f, 15.f, true, false, {40, 50, 88, 78}},
    };
    for (const auto& c : cases) {
        eng::Sprite* s =
            c.rect.size.width > 0 ? eng::Sprite::create(file, c.rect) : eng::Sprite::create(file);
        ASSERT_NE(s, nullptr);
        s->setPosition(c.x, c.y);
        s->setScale(c.scale);
        s->setRotation(c.rotation);
        s->setFlippedX(c.flipX);
        s->setFlippedY(c.flipY);
        scene->addChild(s);
    }
    expectSamePictureWithLessFill("trimmed sprites");
    // More than the background: the biggest blobs' middles are drawn opaque too.
    EXPECT_GT(opaquePixels,
              uint64_t(ctx->renderer()->getWindowPixelWidth() * ctx->renderer()->getWindowPixelHeight()));
}

TEST_F(FillSavingTest, OpaqueDrawsHideWhatIsBehindThemInAnyOrder) {
    if (!ctx) return;
    // An opaque picture over a soft one over an opaque background, then a blended one on top:
    // the order on screen must survive drawing the opaque ones first, nearest first.
    std::string solid = rendertest::solidPng(dir, "solid.png", 64, 64, 0x2080C0FFu);
    std::string soft = rendertest::writePng(
        dir, "soft.png", 64, 64, [](int x, int y) { return (x + y) % 2 ? 0xFF000080u : 0xFFFF00FFu; });
    scene->addChild(eng::LayerColor::create(eng::Color4B{10, 200, 10, 255}));
    eng::Sprite* back = eng::Sprite::create(soft);
    back->setPosition(640, 360);
    back->setScale(4.f);
    scene->addChild(back);
    eng::Sprite* front = eng::Sprite::create(solid);
    front->setPosition(660, 370);
    front->setScale(2.f);
    scene->addChild(front);
    eng::Sprite* top = eng::Sprite::create(soft);
    top->setPosition(700, 380);
    top->setOpacity(128);
    scene->addChild(top);
    // Nothing here is trimmed or culled: only the drawing order changes.
    expectSamePictureWithLessFill("opaque order", Fill::NoMore);
    EXPECT_GT(opaquePixels, 0u);
}

TEST_F(FillSavingTest, BatchesOfWhiteSpritesLookTheSameWithoutTheirColour) {
    if (!ctx) return;
    // Batches whose vertices are all opaque white are drawn without the colour; one tinted or
    // see-through sprite in a batch, or in the opaque draws it is merged with, keeps it for all.
    std::string soft = rendertest::writePng(dir, "soft.png", 48, 48, [](int x, int y) {
        int dx = x - 24, dy = y - 24;
        int d = dx * dx + dy * dy;
        uint32_t rgb = uint32_t(x * 5) << 24 | uint32_t(y * 5) << 16 | 0x9000u;
        return d < 18 * 18 ? rgb | 0xFFu : d < 23 * 23 ? rgb | 0x50u : 0u;
    });
    std::string solid = rendertest::solidPng(dir, "solid.png", 32, 32, 0xC0A060FFu);
    scene->addChild(eng::LayerColor::create(eng::Color4B{40, 60, 80, 255}));
    const struct {
        const std::string* file;
        float x, y, scale;
        eng::Color3B color;
        uint8_t opacity;
    } cases[] = {
        // One batch of white sprites alone.
        {&soft, 100.f, 100.f, 1.f, eng::Color3B::WHITE, 255},
        {&soft, 120.5f, 110.25f, 1.5f, eng::Color3B::WHITE, 255},
        // The solid pictures are drawn opaque, all in one run: the tinted one is among them.
        {&solid, 400.f, 300.f, 2.f, eng::Color3B::WHITE, 255},
        {&solid, 480.f, 300.f, 2.f, eng::Color3B{255, 90, 40}, 255},
        {&solid, 560.f, 300.f, 2.f, eng::Color3B::WHITE, 255},
        // White, tinted, see-through and white again, in one batch.
        {&soft, 700.f, 500.f, 2.f, eng::Color3B::WHITE, 255},
        {&soft, 730.f, 505.f, 2.f, eng::Color3B{60, 200, 255}, 255},
        {&soft, 760.f, 510.f, 2.f, eng::Color3B::WHITE, 140},
        {&soft, 790.f, 515.f, 2.f, eng::Color3B::WHITE, 255},
    };
    for (const auto& c : cases) {
        eng::Sprite* s = eng::Sprite::create(*c.file);
        ASSERT_NE(s, nullptr);
        s->setPosition(c.x, c.y);
        s->setScale(c.scale);
        s->setColor(c.color);
        s->setOpacity(c.opacity);
        scene->addChild(s);
    }
    expectSamePictureWithLessFill("white and tinted sprites", Fill::NoMore);
    EXPECT_GT(opaquePixels, 0u);
}

class FillSavingGameTest : public FillSavingTest {
protected:
    void SetUp() override {
        FillSavingTest::SetUp();
        if (!ctx) return;
        Global::destroyInstanceForTests();
        eng::AudioEngine::setInstance(std::make_unique<eng::NullAudioEngine>());
    }
    void TearDown() override {
        if (ctx) {
            eng::Director::destroyInstance();
            Global::destroyInstanceForTests();
            eng::AudioEngine::destroyInstance();
        }
        FillSavingTest::TearDown();
    }
};

TEST_F(FillSavingGameTest, LevelLooksTheSame) {
    if (!ctx) return;
    Global::getInstance()->setPassIndex(1);
    eng::Scene* level = GameScene::scene();
    ASSERT_NE(level, nullptr);
    director->replaceScene(level);
    for (int i = 0; i < 30; ++i) director->stepFrame(1.f / 60.f);
    ASSERT_EQ(director->getRunningScene(), level);
    // The level's pictures are cut to size; what it saves is the blending of its opaque
    // background and terrain.
    expectSamePictureWithLessFill("level 1", Fill::NoMore);
    EXPECT_GT(opaquePixels, 0u);
}

TEST_F(FillSavingGameTest, MenuPanelLooksTheSame) {
    if (!ctx) return;
    Global::getInstance()->setPassIndex(2);
    eng::Scene* level = GameScene::scene();
    ASSERT_NE(level, nullptr);
    director->replaceScene(level);
    director->stepFrame(1.f / 60.f);
    OnlineGetCoin* panel = OnlineGetCoin::create();
    ASSERT_NE(panel, nullptr);
    level->addChild(panel, 100);
    // Past the panel's pop-up animation.
    for (int i = 0; i < 60; ++i) director->stepFrame(1.f / 60.f);
    expectSamePictureWithLessFill("reward panel over level 2", Fill::NoMore);
    EXPECT_GT(opaquePixels, 0u);
}

}  // namespace

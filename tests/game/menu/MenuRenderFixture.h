// A menu screen drawn with GL in the render tests' hidden window: the menu fixture with its
// director drawing through the GL renderer, and the whole screen read back.
#pragma once

#include <memory>

#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "tests/game/menu/MenuTestSupport.h"
#include "tests/support/GLTestContext.h"

namespace menutest {

class MenuRenderFixture : public MenuFixture {
protected:
    // Leaves ctx null (and the test skipped or failed) without a display.
    void SetUp() override {
        ctx = rendertest::glContext();
        RENDER_TEST_NEEDS(ctx, "no display for an OpenGL ES context");
        MenuFixture::SetUp();
        eng::Director* d = eng::Director::getInstance();
        d->setRenderer(ctx->renderer());
        ctx->renderer()->setDesignSize(d->getWinSize());
    }
    void TearDown() override {
        if (!ctx) return;
        EXPECT_EQ(ENG_CHECK_GL_ERROR(), 0u);
        MenuFixture::TearDown();
        eng::TextureCache::getInstance()->removeAllTextures();
        eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
        eng::AutoreleasePool::instance().drain();
    }

    // The running scene as the window would show it.
    std::unique_ptr<eng::Image> capture() {
        eng::RenderTexture* rt = eng::RenderTexture::create(1280, 720);
        if (!rt) return nullptr;
        rt->captureRunningScene();
        return rt->newImage();
    }

    static uint32_t at(const eng::Image& image, int x, int y) { return rendertest::pixelUp(image, x, y); }

    eng::SdlGLContext* ctx = nullptr;
};

}  // namespace menutest

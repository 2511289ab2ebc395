/*
 * Lends one GL context to all render tests. SetUp() puts a fresh director and an empty scene on
 * it, render() draws a node tree off screen, and TearDown() clears the director and the caches but
 * leaves the context open. A global test environment closes it at the end, after the last objects
 * that may hold GL resources.
 */
#include "tests/support/GLTestContext.h"

#include <cstdlib>
#include <string>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/SpriteFrameCache.h"

namespace rendertest {

namespace {

std::unique_ptr<eng::SdlGLContext> g_context;
// Remembers a failed attempt too, so without a display the window is tried once and not for each
// test.
bool g_tried = false;

class CloseContext : public ::testing::Environment {
public:
    void TearDown() override {
        // Nodes and pooled objects go first: freeing their textures needs a live context.
        eng::Director::destroyInstance();
        eng::AutoreleasePool::instance().drain();
        g_context.reset();
    }
};
::testing::Environment* const g_closer = ::testing::AddGlobalTestEnvironment(new CloseContext);

}  // namespace

eng::SdlGLContext* glContext() {
    if (!g_tried) {
        g_tried = true;
        auto ctx = std::make_unique<eng::SdlGLContext>();
        if (ctx->create(320, 240, true, false)) g_context = std::move(ctx);
    }
    return g_context.get();
}

bool renderRequired() {
    const char* required = std::getenv("JUMPGAME_REQUIRE_RENDER");
    return required && *required && std::string(required) != "0";
}

void GLRenderTest::SetUp() {
    ctx = glContext();
    RENDER_TEST_NEEDS(ctx, "no display for an OpenGL ES context");
    dir = testenv::freshWritableDir();
    director = eng::Director::getInstance();
    director->setRenderer(ctx->renderer());
    ctx->renderer()->setDesignSize(director->getWinSize());
    scene = eng::Scene::create();
    director->runWithScene(scene);
    director->stepFrame(1.f / 60.f);
}

void GLRenderTest::TearDown() {
    // GoogleTest calls TearDown() even when SetUp() skipped or failed, and ctx is null then.
    if (!ctx) return;
    EXPECT_EQ(ENG_CHECK_GL_ERROR(), 0u);
    eng::Director::destroyInstance();
    eng::TextureCache::getInstance()->removeAllTextures();
    eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
    eng::AutoreleasePool::instance().drain();
}

std::unique_ptr<eng::Image> GLRenderTest::render(eng::Node* root, int w, int h, eng::Color4F clear) {
    eng::RenderTexture* rt = eng::RenderTexture::createWithDepth(w, h);
    if (!rt) return nullptr;
    rt->beginWithClear(clear.r, clear.g, clear.b, clear.a);
    rt->visitNode(root);
    rt->end();
    return rt->newImage();
}

}  // namespace rendertest

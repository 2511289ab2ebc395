// One hidden window with a GL ES 2 context for the whole render test binary, made on first use
// and closed after the last test. Null when there is no display: the tests then skip, or
// fail where a display is required (see RENDER_TEST_NEEDS).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "tests/support/TestEnv.h"

namespace rendertest {

eng::SdlGLContext* glContext();

// True when JUMPGAME_REQUIRE_RENDER is set (tools/test.sh and CI set it): there the render
// tests must run, so a missing display or font is a failure and not a reason to skip.
bool renderRequired();

// Skips the test (fails it where rendering is required) when the condition does not hold.
#define RENDER_TEST_NEEDS(condition, what)       \
    do {                                         \
        if (!(condition)) {                      \
            if (::rendertest::renderRequired())  \
                FAIL() << what << " (required)"; \
            else                                 \
                GTEST_SKIP() << what;            \
        }                                        \
    } while (false)

// Pixel at a design point (y up) of a read-back image.
inline uint32_t pixelUp(const eng::Image& image, int x, int y) {
    return image.pixelAt(x, image.getHeight() - 1 - y);
}

// A running scene whose director draws with the GL renderer.
class GLRenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Draws a node tree (from the world origin) into a new w × h render texture cleared to
    // `clear` and reads it back. The texture has a depth buffer, so the pictures come out
    // drawn the window's way (opaque draws first).
    std::unique_ptr<eng::Image> render(eng::Node* root, int w, int h,
                                       eng::Color4F clear = eng::Color4F{0.f, 0.f, 0.f, 1.f});
    static uint32_t at(const eng::Image& image, int x, int y) { return pixelUp(image, x, y); }

    eng::SdlGLContext* ctx = nullptr;
    eng::Director* director = nullptr;
    eng::Scene* scene = nullptr;
    std::string dir;
};

// Channel helpers for 0xRRGGBBAA.
inline int red(uint32_t c) {
    return int(c >> 24);
}
inline int green(uint32_t c) {
    return int((c >> 16) & 0xFF);
}
inline int blue(uint32_t c) {
    return int((c >> 8) & 0xFF);
}

}  // namespace rendertest

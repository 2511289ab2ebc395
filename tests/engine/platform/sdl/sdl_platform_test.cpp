#include <gtest/gtest.h>

#include "engine/platform/sdl/SdlPlatform.h"

namespace {

// Exact fit: the 1280 × 720 design area covers the whole window whatever its shape, and window
// y (down from the top) becomes design y (up from the bottom).
TEST(PlatformMapping, WindowPointsMapToDesignCoordinatesWithYUp) {
    const eng::Size design(1280, 720);
    struct Case {
        float x, y;
        int w, h;
        eng::Vec2 expected;
    } cases[] = {
        {0, 0, 1280, 720, {0, 720}},        {1280, 720, 1280, 720, {1280, 0}},
        {640, 360, 1280, 720, {640, 360}},  {1280, 720, 2560, 1440, {640, 360}},
        {100, 0, 800, 800, {160, 720}},     {0, 600, 800, 800, {0, 180}},
        {960, 540, 1920, 1080, {640, 360}}, {10, 10, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        eng::Vec2 p = eng::SdlPlatform::windowToDesign(c.x, c.y, c.w, c.h, design);
        EXPECT_TRUE(p.fuzzyEquals(c.expected, 1e-3f))
            << c.x << "," << c.y << " in " << c.w << "x" << c.h << " -> " << p.x << "," << p.y;
    }
}

}  // namespace

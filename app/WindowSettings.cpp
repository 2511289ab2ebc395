/*
 * Carries the window's size, place and full-screen state between the settings store and the
 * window's structures. Loading and saving share the same five keys, which must stay in step.
 */
#include "WindowSettings.h"

#include "engine/io/SettingsStore.h"

namespace {
constexpr const char* kX = "windowX";
constexpr const char* kY = "windowY";
constexpr const char* kWidth = "windowWidth";
constexpr const char* kHeight = "windowHeight";
constexpr const char* kFullscreen = "windowFullscreen";
// Sizes outside these are not a window anyone chose.
constexpr int kMinSide = 160, kMaxSide = 16384;
}  // namespace

void loadWindowSettings(eng::WindowOptions& options) {
    eng::SettingsStore* settings = eng::SettingsStore::getInstance();
    const int width = settings->getIntegerForKey(kWidth, 0), height = settings->getIntegerForKey(kHeight, 0);
    // Both sides must pass or neither is used: a missing key reads as 0, below 160, so the options
    // keep their size.
    if (width >= kMinSide && width <= kMaxSide && height >= kMinSide && height <= kMaxSide) {
        options.width = width;
        options.height = height;
    }
    // Any number may be a real coordinate, so the keys' presence is tested instead of a default.
    if (settings->hasKey(kX) && settings->hasKey(kY)) {
        options.x = settings->getIntegerForKey(kX);
        options.y = settings->getIntegerForKey(kY);
    }
    options.fullscreen = options.fullscreen || settings->getBoolForKey(kFullscreen, false);
}

void saveWindowSettings(const eng::WindowGeometry& geometry) {
    eng::SettingsStore* settings = eng::SettingsStore::getInstance();
    settings->setIntegerForKey(kWidth, geometry.width);
    settings->setIntegerForKey(kHeight, geometry.height);
    // Without a known place, the one stored earlier stays.
    if (geometry.x && geometry.y) {
        settings->setIntegerForKey(kX, *geometry.x);
        settings->setIntegerForKey(kY, *geometry.y);
    }
    settings->setBoolForKey(kFullscreen, geometry.fullscreen);
}

/*
 * Sends window geometry through the settings store and back, in a fresh writable folder for each
 * test. The tests fill a WindowOptions with loadWindowSettings and compare it with the defaults or
 * with what was saved. Dropping the store's instance between saving and loading plays the part of
 * a new start, so the values have to survive without the old object.
 */
#include <gtest/gtest.h>

#include "WindowSettings.h"
#include "engine/io/SettingsStore.h"
#include "tests/support/TestEnv.h"

namespace {

class WindowSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { testenv::freshWritableDir(); }
    void restart() { eng::SettingsStore::destroyInstance(); }
};

TEST_F(WindowSettingsTest, NothingKeptLeavesTheDefaults) {
    eng::WindowOptions options;
    loadWindowSettings(options);
    EXPECT_EQ(options.width, 1280);
    EXPECT_EQ(options.height, 720);
    EXPECT_FALSE(options.x.has_value());
    EXPECT_FALSE(options.fullscreen);
}

TEST_F(WindowSettingsTest, TheNextStartGetsTheWindowBack) {
    eng::WindowGeometry left;
    left.x = -40;  // partly off the left screen edge is a place too
    left.y = 77;
    left.width = 1000;
    left.height = 600;
    left.fullscreen = true;
    saveWindowSettings(left);
    restart();
    eng::WindowOptions options;
    loadWindowSettings(options);
    EXPECT_EQ(options.x, -40);
    EXPECT_EQ(options.y, 77);
    EXPECT_EQ(options.width, 1000);
    EXPECT_EQ(options.height, 600);
    EXPECT_TRUE(options.fullscreen);

    left.fullscreen = false;
    saveWindowSettings(left);
    restart();
    eng::WindowOptions asked;
    asked.fullscreen = true;  // --fullscreen wins over a windowed last run
    loadWindowSettings(asked);
    EXPECT_TRUE(asked.fullscreen);
}

TEST_F(WindowSettingsTest, NonsenseSizesAreIgnored) {
    // One bad side discards both: 100000x700 must leave the height at 720 although 700 alone would
    // do, and 1280x3 must not bring in the 3.
    for (auto [w, h] : {std::pair{0, 0}, {-5, 700}, {100000, 700}, {1280, 3}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        eng::SettingsStore::getInstance()->setIntegerForKey("windowWidth", w);
        eng::SettingsStore::getInstance()->setIntegerForKey("windowHeight", h);
        eng::WindowOptions options;
        loadWindowSettings(options);
        EXPECT_EQ(options.width, 1280);
        EXPECT_EQ(options.height, 720);
    }
}

}  // namespace

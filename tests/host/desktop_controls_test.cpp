/*
 * Drives the desktop volume and mute keys through the director's key queue and checks the audio
 * engine, the saved settings and the on-screen indicator. The controls are installed with a
 * callback that tells whether a menu is showing, and the saved volume is applied separately. A
 * restart is imitated by dropping the settings store and the audio engine and applying the saved
 * volume again, so only what was really kept can come back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/null/NullAudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/SettingsStore.h"
#include "host/DesktopControls.h"
#include "host/DesktopHost.h"
#include "tests/support/TestEnv.h"

namespace {

constexpr float kDt = 1.f / 60.f;

class DesktopControlsTest : public ::testing::Test {
protected:
    // A fresh directory comes first, so no volume from an earlier test is read. The callback reads
    // onMenu at the time of the call, so a test can change it after the installation.
    void SetUp() override {
        testenv::freshWritableDir();
        eng::AudioEngine::setInstance(std::make_unique<eng::NullAudioEngine>());
        director = eng::Director::getInstance();
        director->runWithScene(eng::Scene::create());
        DesktopControls::install([this] { return onMenu; });
        DesktopControls::applySavedVolume();
        director->stepFrame(kDt);
    }
    // The controls go first, while the director they were installed on still exists and before the
    // fixture their callback points to is gone.
    void TearDown() override {
        DesktopControls::uninstall();
        eng::Director::destroyInstance();
        eng::AudioEngine::destroyInstance();
    }
    // Press and release are queued together and handled in one frame, so no key stays held into
    // the next press.
    void press(eng::KeyCode key) {
        director->queueKey(key, true);
        director->queueKey(key, false);
        director->stepFrame(kDt);
    }
    eng::AudioEngine* audio() { return eng::AudioEngine::getInstance(); }
    eng::Node* indicator() {
        return director->getOverlayNode()->getChildByName(DesktopControls::kIndicatorName);
    }
    // What a new start of the game reads.
    void restart() {
        // Without this the values would come from memory and prove nothing about saving. The new
        // engine likewise knows nothing of the old volume or mute.
        eng::SettingsStore::destroyInstance();
        eng::AudioEngine::setInstance(std::make_unique<eng::NullAudioEngine>());
        DesktopControls::applySavedVolume();
    }

    eng::Director* director = nullptr;
    bool onMenu = true;
};

TEST_F(DesktopControlsTest, FullVolumeAndSoundOnWhenNothingIsKept) {
    EXPECT_FLOAT_EQ(audio()->getVolume(), 1.f);
    EXPECT_FALSE(audio()->isMuted());
    EXPECT_EQ(indicator(), nullptr) << "nothing shows before a key";
}

// Mute is kept apart from the volume: the effective volume is 0 while the set volume stays 1,
// ready for unmuting. Both states must survive a restart.
TEST_F(DesktopControlsTest, MMutesAndUnmutesAndTheNextStartKeepsIt) {
    press(eng::KeyCode::M);
    EXPECT_TRUE(audio()->isMuted());
    EXPECT_FLOAT_EQ(audio()->effectiveVolume(), 0.f);
    EXPECT_FLOAT_EQ(audio()->getVolume(), 1.f) << "the volume waits for unmuting";
    ASSERT_NE(indicator(), nullptr);
    restart();
    EXPECT_TRUE(audio()->isMuted());
    press(eng::KeyCode::M);
    EXPECT_FALSE(audio()->isMuted());
    restart();
    EXPECT_FALSE(audio()->isMuted());
}

// Ten steps make full volume, so three presses give 7 steps or 0.7. Twelve more stop at 0 instead
// of -5, and one step up from there gives 0.1 and also lifts the mute. Twenty more stop at the
// top.
TEST_F(DesktopControlsTest, MinusAndEqualsStepWithinTheRangeAndUnmute) {
    for (int i = 0; i < 3; ++i) press(eng::KeyCode::MINUS);
    EXPECT_EQ(DesktopControls::volumeSteps(), 7);
    EXPECT_FLOAT_EQ(audio()->getVolume(), 0.7f);
    for (int i = 0; i < 12; ++i) press(eng::KeyCode::MINUS);
    EXPECT_EQ(DesktopControls::volumeSteps(), 0);
    press(eng::KeyCode::M);
    press(eng::KeyCode::EQUALS);
    EXPECT_FALSE(audio()->isMuted()) << "turning it up means wanting to hear it";
    EXPECT_FLOAT_EQ(audio()->effectiveVolume(), 0.1f);
    for (int i = 0; i < 20; ++i) press(eng::KeyCode::EQUALS);
    EXPECT_EQ(DesktopControls::volumeSteps(), DesktopControls::kSteps);
    restart();
    EXPECT_FLOAT_EQ(audio()->getVolume(), 1.f);
}

// The callback decides: 10 steps fall to 9 on a menu, stay at 9 through both presses in a level,
// then return to 10.
TEST_F(DesktopControlsTest, ShoulderButtonsStepOnlyOnMenus) {
    press(eng::KeyCode::PAD_LEFT_SHOULDER);
    EXPECT_EQ(DesktopControls::volumeSteps(), 9);
    onMenu = false;  // in a level they are left to the game
    press(eng::KeyCode::PAD_LEFT_SHOULDER);
    press(eng::KeyCode::PAD_RIGHT_SHOULDER);
    EXPECT_EQ(DesktopControls::volumeSteps(), 9);
    onMenu = true;
    press(eng::KeyCode::PAD_RIGHT_SHOULDER);
    EXPECT_EQ(DesktopControls::volumeSteps(), 10);
}

TEST_F(DesktopControlsTest, TheIndicatorShowsForAMomentAndSurvivesASceneChange) {
    // The volume is already full, yet the press must still show the indicator.
    press(eng::KeyCode::EQUALS);
    ASSERT_NE(indicator(), nullptr);
    // The indicator hangs on the director's overlay node, not on the scene, so replacing the scene
    // leaves it in place.
    director->replaceScene(eng::Scene::create());
    director->stepFrame(kDt);
    EXPECT_NE(indicator(), nullptr);
    press(eng::KeyCode::MINUS);  // a new press shows one indicator, not two
    size_t shown = 0;
    for (eng::Node* child : director->getOverlayNode()->getChildren())
        shown += child->getName() == DesktopControls::kIndicatorName;
    EXPECT_EQ(shown, 1u);
    // Five frames beyond the indicator's time allow for rounding in the division and in the summed
    // frame times.
    for (int i = 0; i < int(DesktopControls::kIndicatorSeconds / kDt) + 5; ++i) director->stepFrame(kDt);
    EXPECT_EQ(indicator(), nullptr);
    press(eng::KeyCode::M);  // keys still work after the scene change
    EXPECT_TRUE(audio()->isMuted());
}

// The range is enforced on reading: 99 steps give 1.0 and -4 give 0.
TEST_F(DesktopControlsTest, KeptNonsenseReadsAsTheNearestValidVolume) {
    eng::SettingsStore::getInstance()->setIntegerForKey(DesktopControls::kVolumeKey, 99);
    restart();
    EXPECT_FLOAT_EQ(audio()->getVolume(), 1.f);
    eng::SettingsStore::getInstance()->setIntegerForKey(DesktopControls::kVolumeKey, -4);
    restart();
    EXPECT_FLOAT_EQ(audio()->getVolume(), 0.f);
}

}  // namespace

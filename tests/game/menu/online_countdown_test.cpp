/*
 * Checks a countdown layer that reads a claim count, minutes and seconds from the settings store
 * and mirrors them in the globals LingQu_Type, QX_NEW_HuoDong_TimeFen and QX_NEW_HuoDong_TimeMiao.
 * The tests fill the store first, then add the layer, because the stored values are read,
 * corrected and perhaps reset to a new cycle by the time it is in the scene. Stepping frames then
 * drives the ticks, which write back to the store. The globals outlive the layer, so tests can
 * still read them after it is removed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "engine/io/SettingsStore.h"
#include "menu/QX_NEW_HuoDong.h"
#include "tests/game/menu/PanelTestSupport.h"

namespace {

// Asks for the instance on every call, so no reference is kept to a store that may since have been
// destroyed.
eng::SettingsStore& settings() {
    return *eng::SettingsStore::getInstance();
}

class OnlineCountdownTest : public paneltest::PanelFixture {
protected:
    // Call this before addCountdown(): a layer already in the scene holds its time in the globals
    // and overwrites these keys at its next tick.
    void storeState(int claims, int minutes, int seconds) {
        settings().setIntegerForKey("LingQu_Type", claims);
        settings().setIntegerForKey("QX_NEW_HuoDong_TimeFen", minutes);
        settings().setIntegerForKey("QX_NEW_HuoDong_TimeMiao", seconds);
    }
    // Months count from 1, as in paneltest::localNoon. A test that skips this call runs with no
    // claim date at all, which is a case of its own.
    void storeDate(int year, int month, int day) {
        settings().setIntegerForKey("gameTime_nian", year);
        settings().setIntegerForKey("gameTime_yue", month);
        settings().setIntegerForKey("gameTime_ri", day);
    }
    // The scene keeps the layer. A second call adds another one beside the first, as when two
    // screens each carry a countdown.
    QX_NEW_HuoDong* addCountdown() {
        auto* layer = QX_NEW_HuoDong::create();
        scene->addChild(layer);
        return layer;
    }
    // Whole seconds of frames, and one more so float sums cannot fall short of the interval.
    void seconds(int n) { step(60 * n + 1); }
};

// 3:00 is the borrowing case: 61 frames give one tick, which takes a minute and sets the seconds
// to 59.
TEST_F(OnlineCountdownTest, TicksDownOnceASecondAndStoresEveryTick) {
    storeState(0, 3, 0);
    addCountdown();
    seconds(1);
    EXPECT_EQ(QX_NEW_HuoDong_TimeFen, 2);
    EXPECT_EQ(QX_NEW_HuoDong_TimeMiao, 59);
    EXPECT_EQ(settings().getIntegerForKey("QX_NEW_HuoDong_TimeFen"), 2);
    EXPECT_EQ(settings().getIntegerForKey("QX_NEW_HuoDong_TimeMiao"), 59);
}

// 301 frames use up 0:05 exactly. Later ticks must not go below 0:00 or touch the claim count, yet
// they still store the time, which is how the 44 gets replaced.
TEST_F(OnlineCountdownTest, StopsAtZeroAndKeepsWritingTheKeys) {
    storeState(1, 0, 5);
    addCountdown();
    step(60 * 5 + 1);
    EXPECT_EQ(QX_NEW_HuoDong_TimeFen, 0);
    EXPECT_EQ(QX_NEW_HuoDong_TimeMiao, 0);
    // Something else in the store: the next ticks write 0:00 over it.
    settings().setIntegerForKey("QX_NEW_HuoDong_TimeMiao", 44);
    seconds(3);
    EXPECT_EQ(QX_NEW_HuoDong_TimeMiao, 0);
    EXPECT_EQ(settings().getIntegerForKey("QX_NEW_HuoDong_TimeMiao"), 0);
    EXPECT_EQ(settings().getIntegerForKey("LingQu_Type"), 1);
}

// 121 frames bring 1:00 to 0:58. The 301 frames after the removal must change nothing, so the
// ticking has to belong to the layer and not to the globals.
TEST_F(OnlineCountdownTest, TheCountdownStopsWithItsScreen) {
    storeState(0, 1, 0);
    QX_NEW_HuoDong* layer = addCountdown();
    seconds(2);
    layer->removeFromParent();
    seconds(5);
    EXPECT_EQ(QX_NEW_HuoDong_TimeFen, 0);
    EXPECT_EQ(QX_NEW_HuoDong_TimeMiao, 58);
}

// One claim date against one current date; newCycle tells whether the claims should go back to 0.
struct RolloverCase {
    const char* what;
    int claimedYear, claimedMonth, claimedDay;
    int todayYear, todayMonth, todayDay;
    bool newCycle;
};

class CycleRollover : public OnlineCountdownTest, public ::testing::WithParamInterface<RolloverCase> {};

// Starts with all three claims made and 0:00 left. A later day gives 0 claims and 2:00, in the
// globals and in the store; otherwise the 3 claims stay. The clock must be set before the layer is
// added, since no frame runs before the checks.
TEST_P(CycleRollover, StartsANewCycleOnlyOnALaterDay) {
    const RolloverCase& c = GetParam();
    clock->set(paneltest::localNoon(c.todayYear, c.todayMonth, c.todayDay));
    storeState(3, 0, 0);
    storeDate(c.claimedYear, c.claimedMonth, c.claimedDay);
    addCountdown();
    if (c.newCycle) {
        EXPECT_EQ(LingQu_Type, 0);
        EXPECT_EQ(QX_NEW_HuoDong_TimeFen, 2);
        EXPECT_EQ(QX_NEW_HuoDong_TimeMiao, 0);
        EXPECT_EQ(settings().getIntegerForKey("LingQu_Type"), 0);
        EXPECT_EQ(settings().getIntegerForKey("QX_NEW_HuoDong_TimeFen"), 2);
    } else {
        EXPECT_EQ(LingQu_Type, 3);
        EXPECT_EQ(QX_NEW_HuoDong_TimeFen, 0);
        EXPECT_EQ(settings().getIntegerForKey("LingQu_Type"), 3);
    }
}

// The cases need whole dates compared: 30 April to 1 May is later although the day number falls,
// and 31 December to 1 January is later although the month falls too. A claim date ahead of the
// clock never starts a cycle.
INSTANTIATE_TEST_SUITE_P(
    Dates, CycleRollover,
    ::testing::Values(RolloverCase{"next day", 2024, 5, 9, 2024, 5, 10, true},
                      RolloverCase{"same day", 2024, 5, 10, 2024, 5, 10, false},
                      RolloverCase{"a week later", 2024, 5, 3, 2024, 5, 10, true},
                      // Counting only days of the same month would end the reward for good
                      // after a claim on the last day of a month.
                      RolloverCase{"first of the next month", 2024, 4, 30, 2024, 5, 1, true},
                      RolloverCase{"a later month, earlier day", 2024, 4, 20, 2024, 5, 10, true},
                      RolloverCase{"new year", 2023, 12, 31, 2024, 1, 1, true},
                      RolloverCase{"claim date in the future", 2024, 5, 11, 2024, 5, 10, false},
                      RolloverCase{"claim date years ahead", 2031, 1, 1, 2024, 5, 10, false}),
    [](const ::testing::TestParamInfo<RolloverCase>& param) {
        // Test names may hold only letters, digits and underscores, so "next day" becomes
        // "next_day". The texts must stay distinct after this, as duplicate names are refused.
        std::string name = param.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The first layer resets the claims because of the 9 May date. The second must not do so again on
// 10 May, so the first reset has to leave a mark in the store. No frames are stepped, so the
// minutes stay exact.
TEST_F(OnlineCountdownTest, ANewCycleStartsOnceADay) {
    clock->set(paneltest::localNoon(2024, 5, 10));
    storeState(3, 0, 0);
    storeDate(2024, 5, 9);
    addCountdown();
    ASSERT_EQ(LingQu_Type, 0);
    // A claim today, then another screen with its own countdown layer: the cycle goes on.
    LingQu_Type = 1;
    QX_NEW_HuoDong_TimeFen = 4;
    // The next layer reads the store, so the changed globals must be written there first or they
    // would be lost.
    QX_NEW_HuoDong::storeCountdown();
    addCountdown();
    EXPECT_EQ(LingQu_Type, 1);
    EXPECT_EQ(QX_NEW_HuoDong_TimeFen, 4);
    // Tomorrow it starts again.
    clock->set(paneltest::localNoon(2024, 5, 11));
    // Only one claim was made in this cycle, so a new day resets the claims even when some are
    // left.
    addCountdown();
    EXPECT_EQ(LingQu_Type, 0);
    EXPECT_EQ(QX_NEW_HuoDong_TimeFen, 2);
}

TEST_F(OnlineCountdownTest, NoClaimDateMeansNoNewCycleUntilAllClaimsAreMade) {
    storeState(2, 5, 0);  // no date stored yet: a first day
    addCountdown();
    EXPECT_EQ(LingQu_Type, 2);
    EXPECT_EQ(QX_NEW_HuoDong_TimeFen, 5);
}

struct StoredValues {
    const char* what;
    int claims, minutes, seconds;
    int expectClaims, expectMinutes, expectSeconds;
};

class StoredValuesRead : public OnlineCountdownTest, public ::testing::WithParamInterface<StoredValues> {};

// Each case holds at least one value out of range, which is why a log line is expected every time.
// Claims are held to 0 to 3, seconds to 0 to 59, and the whole time to 7:00, so 7:30 becomes 7:00
// and not 7:30 or 6:59.
TEST_P(StoredValuesRead, AsTheNearestSoundValue) {
    const StoredValues& c = GetParam();
    storeState(c.claims, c.minutes, c.seconds);
    testenv::LogCapture log;
    addCountdown();
    EXPECT_EQ(LingQu_Type, c.expectClaims);
    EXPECT_EQ(QX_NEW_HuoDong_TimeFen, c.expectMinutes);
    EXPECT_EQ(QX_NEW_HuoDong_TimeMiao, c.expectSeconds);
    EXPECT_TRUE(log.contains("online reward:"));
    // Corrected in the store as well, and the countdown goes on from there.
    EXPECT_EQ(settings().getIntegerForKey("LingQu_Type"), c.expectClaims);
    seconds(1);
    // Compared in total seconds, so a borrowed minute needs no special case: 7:00 becomes 419,
    // which is 6:59. The max covers the case that starts at 0:00 and stays there.
    EXPECT_EQ(QX_NEW_HuoDong_TimeFen * 60 + QX_NEW_HuoDong_TimeMiao,
              std::max(0, c.expectMinutes * 60 + c.expectSeconds - 1));
}

INSTANTIATE_TEST_SUITE_P(Settings, StoredValuesRead,
                         ::testing::Values(StoredValues{"minus five minutes", 1, -5, 30, 1, 0, 30},
                                           StoredValues{"ninety nine seconds", 1, 2, 99, 1, 2, 59},
                                           StoredValues{"negative seconds", 0, 1, -3, 0, 1, 0},
                                           StoredValues{"claim count seven", 7, 0, 0, 3, 0, 0},
                                           StoredValues{"negative claims", -2, 1, 0, 0, 1, 0},
                                           StoredValues{"an hour", 1, 60, 0, 1, 7, 0},
                                           StoredValues{"seven and a half", 1, 7, 30, 1, 7, 0}));

// With all claims made and no date, no later day could ever be recognised. The layer therefore
// stores the current day, the 10th on the fixture's clock, and the 11th then starts a new cycle.
TEST_F(OnlineCountdownTest, AllClaimedWithoutADateCountsFromToday) {
    storeState(7, 0, 0);  // damaged: every claim made, no date
    addCountdown();
    EXPECT_EQ(LingQu_Type, 3);
    EXPECT_EQ(settings().getIntegerForKey("gameTime_ri"), 10);
    clock->set(paneltest::localNoon(2024, 5, 11));
    addCountdown();
    EXPECT_EQ(LingQu_Type, 0);
}

// An empty store is not a new cycle: the time reads 0:00 here, not the 2:00 that a reset gives.
TEST_F(OnlineCountdownTest, MissingKeysReadAsZero) {
    addCountdown();
    EXPECT_EQ(LingQu_Type, 0);
    EXPECT_EQ(QX_NEW_HuoDong_TimeFen, 0);
    EXPECT_EQ(QX_NEW_HuoDong_TimeMiao, 0);
}

}  // namespace

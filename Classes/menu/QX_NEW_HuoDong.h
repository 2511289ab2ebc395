// The online-time reward's countdown: an invisible layer that the main menu, the chapter wheel
// and the level scene each add. While one is shown it counts the minutes and seconds down once
// a second and stores them in the settings store; built on a later day than the day of the
// third claim (or of the last new cycle), it starts a new cycle (no claims made, 2:00 to the
// first), so there are at most three claims a day.
//
// The countdown and the claim count are process-wide, because the reward panel sets them and
// the chapter wheel shows them. Values read from the settings store are taken as the nearest
// sound value: claims 0 to 3, minutes 0 to 7, seconds 0 to 59 (never more than 7:00, the longest
// countdown the reward sets), a claim date in the future as today.
#pragma once

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"

// Claims made in the current cycle, 0 to 3 (settings key "LingQu_Type").
extern int LingQu_Type;
// Minutes and seconds to the next claim ("QX_NEW_HuoDong_TimeFen", "QX_NEW_HuoDong_TimeMiao").
extern int QX_NEW_HuoDong_TimeFen;
extern int QX_NEW_HuoDong_TimeMiao;

class QX_NEW_HuoDong : public eng::Layer {
public:
    static constexpr const char* kClaimsKey = "LingQu_Type";
    static constexpr const char* kMinutesKey = "QX_NEW_HuoDong_TimeFen";
    static constexpr const char* kSecondsKey = "QX_NEW_HuoDong_TimeMiao";
    static constexpr const char* kYearKey = "gameTime_nian";
    static constexpr const char* kMonthKey = "gameTime_yue";
    static constexpr const char* kDayKey = "gameTime_ri";
    static constexpr int kMaxClaims = 3;
    static constexpr int kLongestCountdownMinutes = 7;

    // A local calendar date; all zero for "none".
    struct Date {
        int year = 0;
        int month = 0;  // 1 to 12
        int day = 0;    // 1 to 31
        bool isSet() const { return year != 0 && month != 0 && day != 0; }
        auto operator<=>(const Date&) const = default;
    };

    static QX_NEW_HuoDong* create() { return eng::createObject<QX_NEW_HuoDong>(); }
    bool init() override;

    // The one-second tick.
    void _time_update(float dt);

    // Today's local date, by the game's clock.
    static Date today();
    // Loads the claim count and the countdown from the settings store into the globals, as
    // sound values; a value that had to be corrected is logged and written back.
    static void loadCountdown();
    // Stores the claim count and the countdown.
    static void storeCountdown();
    // The stored claim date (none when unset), corrected as above.
    static Date storedClaimDate();
    static void storeClaimDate(const Date& date);
    // A new cycle when the stored date lies before today: no claims, 2:00, and today becomes
    // the stored date (one cycle a day). True when it began.
    static bool startNewCycleIfDue();
};

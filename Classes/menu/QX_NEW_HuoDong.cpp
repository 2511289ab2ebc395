/*
 * Runs the online reward's countdown on three process-wide values that mirror the settings store.
 * Creating the layer loads and corrects them, then checks whether a new day calls for a new cycle,
 * and only then starts the one-second tick. Each tick writes the time back, so the next layer
 * created resumes from there.
 */
#include "menu/QX_NEW_HuoDong.h"

#include <algorithm>
#include <ctime>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"

int LingQu_Type = 0;
int QX_NEW_HuoDong_TimeFen = 0;
int QX_NEW_HuoDong_TimeMiao = 0;

namespace {

eng::SettingsStore& store() {
    return *eng::SettingsStore::getInstance();
}

// The value of `key` within [lo, hi]; a value outside is logged and corrected.
int readClamped(const char* key, int lo, int hi) {
    const int stored = store().getIntegerForKey(key);
    const int value = std::clamp(stored, lo, hi);
    if (value != stored) eng::log("online reward: \"%s\" was %d; read as %d", key, stored, value);
    return value;
}

// `month` must be 1 to 12, as it indexes the table. February has 29 days in 2000 and 2024, but 28
// in 1900.
int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool QX_NEW_HuoDong::init() {
    if (!eng::Layer::init()) return false;
    loadCountdown();
    // Needs the claim count that loadCountdown has just put into LingQu_Type.
    startNewCycleIfDue();
    schedule([this](float dt) { _time_update(dt); }, 1.0f, "QX_NEW_HuoDong_time");
    return true;
}

void QX_NEW_HuoDong::_time_update(float) {
    // At 2:00 the seconds fall to -1 and the borrow below makes it 1:59; 0:01 becomes 0:00, where
    // the countdown rests.
    if (QX_NEW_HuoDong_TimeFen != 0 || QX_NEW_HuoDong_TimeMiao != 0) --QX_NEW_HuoDong_TimeMiao;
    if (QX_NEW_HuoDong_TimeMiao < 0 && QX_NEW_HuoDong_TimeFen > 0) {
        --QX_NEW_HuoDong_TimeFen;
        QX_NEW_HuoDong_TimeMiao = 59;
    }
    // Every second while the countdown runs: one rewrite of the settings, not one a key.
    store().setIntegersForKeys(
        {{kMinutesKey, QX_NEW_HuoDong_TimeFen}, {kSecondsKey, QX_NEW_HuoDong_TimeMiao}});
}

QX_NEW_HuoDong::Date QX_NEW_HuoDong::today() {
    const std::time_t now = static_cast<std::time_t>(eng::clock().nowSeconds());
    std::tm local{};
    // An unset date makes startNewCycleIfDue leave the cycle as it is.
    if (!localtime_r(&now, &local)) return Date{};
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void QX_NEW_HuoDong::loadCountdown() {
    const int claims = readClamped(kClaimsKey, 0, kMaxClaims);
    int minutes = readClamped(kMinutesKey, 0, kLongestCountdownMinutes);
    int seconds = readClamped(kSecondsKey, 0, 59);
    // Each part can be in range while the sum is not: 7:30 passes both clamps and becomes 7:00
    // here.
    if (minutes == kLongestCountdownMinutes && seconds > 0) {
        eng::log("online reward: countdown %d:%02d is longer than %d:00; read as %d:00", minutes, seconds,
                 kLongestCountdownMinutes, kLongestCountdownMinutes);
        seconds = 0;
    }
    LingQu_Type = claims;
    QX_NEW_HuoDong_TimeFen = minutes;
    QX_NEW_HuoDong_TimeMiao = seconds;
    // Compared with the raw stored values, so settings that were already sound are not rewritten.
    const bool corrected = claims != store().getIntegerForKey(kClaimsKey) ||
                           minutes != store().getIntegerForKey(kMinutesKey) ||
                           seconds != store().getIntegerForKey(kSecondsKey);
    if (corrected) storeCountdown();
}

void QX_NEW_HuoDong::storeCountdown() {
    store().setIntegersForKeys({{kClaimsKey, LingQu_Type},
                                {kMinutesKey, QX_NEW_HuoDong_TimeFen},
                                {kSecondsKey, QX_NEW_HuoDong_TimeMiao}});
}

QX_NEW_HuoDong::Date QX_NEW_HuoDong::storedClaimDate() {
    Date date{store().getIntegerForKey(kYearKey), store().getIntegerForKey(kMonthKey),
              store().getIntegerForKey(kDayKey)};
    if (!date.isSet()) return Date{};
    const Date stored = date;
    date.year = std::clamp(date.year, 1970, 9999);
    date.month = std::clamp(date.month, 1, 12);
    // The day comes last because its limit depends on the corrected year and month: 31 February
    // 2023 becomes the 28th.
    date.day = std::clamp(date.day, 1, daysInMonth(date.year, date.month));
    const Date now = today();
    // A future date would hold back the next cycle until the clock had passed it.
    if (now.isSet() && date > now) date = now;
    if (date != stored)
        eng::log("online reward: claim date %d-%d-%d read as %d-%d-%d", stored.year, stored.month, stored.day,
                 date.year, date.month, date.day);
    return date;
}

void QX_NEW_HuoDong::storeClaimDate(const Date& date) {
    store().setIntegerForKey(kYearKey, date.year);
    store().setIntegerForKey(kMonthKey, date.month);
    store().setIntegerForKey(kDayKey, date.day);
}

bool QX_NEW_HuoDong::startNewCycleIfDue() {
    const Date now = today();
    Date claimed = storedClaimDate();
    if (!claimed.isSet()) {
        // Every claim made but no date to count the next day from: the cycle would never end.
        if (LingQu_Type < kMaxClaims || !now.isSet()) return false;
        eng::log("online reward: all claims made but no claim date; counting from today");
        storeClaimDate(now);
        return false;
    }
    // Dates compare by year, then month, then day, and the same day is not enough: a claim on 31
    // January allows a new cycle from 1 February.
    if (!now.isSet() || !(claimed < now)) return false;
    LingQu_Type = 0;
    QX_NEW_HuoDong_TimeFen = 2;
    QX_NEW_HuoDong_TimeMiao = 0;
    storeCountdown();
    // The cycle is today's now: screens built later today must not start it over again.
    storeClaimDate(now);
    return true;
}

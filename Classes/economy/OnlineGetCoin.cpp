/*
 * Pays the online-time claim selected by LingQu_Type, the number of claims already made. init
 * reloads the countdown before it picks the picture, and a tap pays the coins before the count and
 * the countdown move on and are stored. A refused payment therefore leaves the same claim open.
 */
#include "economy/OnlineGetCoin.h"

#include <algorithm>

#include "core/Global.h"
#include "economy/CharacterLedger.h"
#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "menu/QX_NEW_HuoDong.h"

OnlineGetCoin::Claim OnlineGetCoin::claimFor(int claimsMade) {
    switch (claimsMade) {
        case 0:
            return {1000, 4, "menu/jinbi_1000.png"};
        case 1:
            return {1500, 7, "menu/jinbi_1500.png"};
        case 2:
            return {2500, -1, "menu/jinbi_2500.png"};
        default:
            return {0, -1, "menu/jinbi_1000.png"};
    }
}

bool OnlineGetCoin::init() {
    // The settings store is the truth: another screen's countdown layer may have moved on.
    QX_NEW_HuoDong::loadCountdown();
    return initFrame(claimFor(LingQu_Type).picture, "menu/btn_lingqujiangli.png");
}

bool OnlineGetCoin::BuyCoinSuccer(int tier) {
    // These are the amounts really paid; the coins in claimFor are not read here, so both places
    // must be changed together.
    static constexpr int kTierCoins[3] = {1000, 1500, 2500};
    if (tier < 1 || tier > 3) return false;
    if (!CharacterLedger::addCoins(*Global::getInstance(), kTierCoins[tier - 1])) return false;
    eng::log("BuyCoinSuccer");
    return true;
}

void OnlineGetCoin::onAction() {
    eng::log("LookMoveGetCion");
    // The tier is one above the count: with 1 claim made, tier 2 pays 1500 coins, the countdown
    // restarts at 7:00 and the count becomes 2.
    const int claimsMade = std::clamp(LingQu_Type, 0, QX_NEW_HuoDong::kMaxClaims);
    if (claimsMade >= QX_NEW_HuoDong::kMaxClaims) return;
    const Claim claim = claimFor(claimsMade);
    // A claim that could not be stored is not made: the player may try again.
    if (!BuyCoinSuccer(claimsMade + 1)) return;
    if (claim.nextMinutes >= 0) {
        QX_NEW_HuoDong_TimeFen = claim.nextMinutes;
        QX_NEW_HuoDong_TimeMiao = 0;
    }
    LingQu_Type = claimsMade + 1;
    QX_NEW_HuoDong::storeCountdown();
    if (LingQu_Type == QX_NEW_HuoDong::kMaxClaims) QX_NEW_HuoDong::storeClaimDate(QX_NEW_HuoDong::today());
    closePanel();
}

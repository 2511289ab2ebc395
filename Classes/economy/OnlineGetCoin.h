// The online-time reward: three claims a day, spaced by the countdown (menu/QX_NEW_HuoDong),
// paying 1000, 1500 and 2500 coins. The chapter wheel opens it when the countdown reaches 0:00.
#pragma once

#include "economy/CoinRewardPanel.h"

class OnlineGetCoin : public CoinRewardPanel {
public:
    struct Claim {
        int coins;        // paid by this claim
        int nextMinutes;  // the countdown to the next claim; -1 leaves it as it is
        const char* picture;
    };
    // By the number of claims made before: 0, 1, 2, and 3 (nothing left).
    static Claim claimFor(int claimsMade);

    static OnlineGetCoin* create() { return eng::createObject<OnlineGetCoin>(); }
    bool init() override;

    // Pays tier 1, 2 or 3 (1000, 1500 or 2500 coins) and stores the balance. False, with the
    // balance unchanged, when the save database refuses.
    bool BuyCoinSuccer(int tier);

protected:
    void onAction() override;
};

// The video-coin panel, opened from the top bar's coin "+": its button asks the host for a
// rewarded video. The host's report of a video watched to the end pays 1000 coins through the
// hub (Global::ShiPinHuiTiao); the panel stays open and waits for nothing.
#pragma once

#include "economy/CoinRewardPanel.h"

class MyBuyCoin_ShiPin : public CoinRewardPanel {
public:
    static MyBuyCoin_ShiPin* create() { return eng::createObject<MyBuyCoin_ShiPin>(); }
    bool init() override;

protected:
    void onAction() override;
};

// The lottery's prize panel: the character won, popping up in a turning halo with a flash,
// and a confirm button that closes the panel (Enter, Space and Esc close it too).
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"

class LotteryAward : public eng::Layer {
public:
    static LotteryAward* create(const std::string& prizeImagePath) {
        return eng::createObject<LotteryAward>(prizeImagePath);
    }
    bool init(const std::string& prizeImagePath);

    const std::string& getPrizeImagePath() const { return prizeImagePath_; }
    eng::ui::Button* getConfirmButton() const { return confirm_; }

private:
    std::string prizeImagePath_;
    eng::ui::Button* confirm_ = nullptr;
};

// The win screen: scores the stars of the run, unlocks the next level, pays coins and stamina
// for a new record and writes it all to the save database while it is built (once); its
// buttons go back to the wheel, replay the level or go on to the next one. Esc goes back to
// the wheel, Enter goes on.
#pragma once

#include <array>

#include "engine/core/Node.h"

namespace eng {
class LabelAtlas;
class Ref;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

class GameOverLayer : public eng::Node {
public:
    // Coins for a new record by [old stars][new stars − 1]; 0 where new is not above old.
    static int coinReward(int oldStars, int newStars);
    // Stamina for a new record: 1 for 2 stars, 3 for 3 stars.
    static int staminaReward(int oldStars, int newStars);

    static GameOverLayer* create() { return eng::createObject<GameOverLayer>(); }
    bool init() override;
    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);
    void dealButtonTouchEnd(int index);

    eng::ui::Button* getButton(int i) const { return buttons_[size_t(i)]; }
    int getCoinsPaid() const { return coinsPaid_; }
    int getStaminaPaid() const { return staminaPaid_; }

private:
    void initData();
    void startParticle();
    // Whether the next button starts the level after this one (else it goes to the wheel).
    static bool nextLevelOpen();

    bool particleStarted_ = false;
    std::array<eng::ui::Button*, 3> buttons_{};
    eng::LabelAtlas* coinLabel_ = nullptr;
    eng::LabelAtlas* staminaLabel_ = nullptr;
    int coinsPaid_ = 0;
    int staminaPaid_ = 0;
};

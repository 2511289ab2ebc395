// The frame the two coin panels share: a dimmed, touch-swallowing full-screen layer with the
// panel background popping up in the middle, a reward picture, one action button with its
// caption and a close button. Positions inside the panel are in the background's space.
#pragma once

#include <string>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"

namespace eng {
class Sprite;
}

class CoinRewardPanel : public eng::Layer {
public:
    static constexpr const char* kBackground = "menu/dk_huodejinbi.png";
    static constexpr const char* kActionImage = "menu/payButtonBottom.png";
    static constexpr const char* kActionPressedImage = "menu/payButtonBottom0.png";
    static constexpr const char* kCloseImage = "menu/closeButton.png";

    eng::Sprite* getBackground() const { return background_; }
    eng::Sprite* getRewardPicture() const { return rewardPicture_; }
    eng::ui::Button* getActionButton() const { return actionButton_; }
    eng::ui::Button* getCloseButton() const { return closeButton_; }
    // True once the panel has asked to be removed; it takes no more presses.
    bool isClosing() const { return closing_; }

protected:
    bool initFrame(const std::string& rewardPicture, const std::string& caption);
    // The buttons' callback; each panel says what its action button does.
    void menuCloseCallback(eng::Ref* sender, eng::ui::TouchEventType type);
    virtual void onAction() = 0;
    // Removes the panel (a remove-self action, so it goes at the end of the frame's actions).
    void closePanel();

    eng::Sprite* background_ = nullptr;
    eng::Sprite* rewardPicture_ = nullptr;
    eng::ui::Button* actionButton_ = nullptr;
    eng::ui::Button* closeButton_ = nullptr;
    bool closing_ = false;
};

/*
 * Builds the shared frame of a coin panel and routes its presses. A derived panel's init calls
 * initFrame with its picture and caption. Taps on either button arrive in menuCloseCallback, which
 * hands the action button to the derived onAction and closes the panel for the other. Both the
 * close button and the back key end in closePanel, where closing_ keeps the removal from being
 * started twice.
 */
#include "economy/CoinRewardPanel.h"

#include "core/KeyFocus.h"
#include "core/PanelSupport.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/input/EventListener.h"
#include "engine/render/Sprite.h"

bool CoinRewardPanel::initFrame(const std::string& rewardPicture, const std::string& caption) {
    if (!eng::Layer::init()) return false;
    addChild(eng::LayerColor::create(eng::Color4B{0, 0, 0, 100}));

    panel::swallowTouches(this);
    panel::listenKeys(
        this,
        [this](eng::KeyCode key, bool pressed) {
            // A back press returns true even while the panel is closing; only the call to
            // closePanel is skipped then.
            if (!pressed || !panel::isBackKey(key)) return false;
            if (!closing_) closePanel();
            return true;
        },
        true);

    background_ = eng::Sprite::create(kBackground);
    if (!background_) return false;
    background_->setPosition(640.f, 360.f);
    addChild(background_);
    // The background starts at a hundredth of its size, overshoots to 1.15 in 0.2 s and settles at
    // 1 in another 0.1 s. The picture, buttons and caption are its children, so they grow with it.
    background_->setScale(0.01f);
    background_->runAction(
        eng::Sequence::create(eng::ScaleTo::create(0.2f, 1.15f), eng::ScaleTo::create(0.1f, 1.f)));

    rewardPicture_ = eng::Sprite::create(rewardPicture);
    // The panel opens without a reward picture that fails to load, as it does without its caption,
    // while a missing background or button makes init fail.
    if (rewardPicture_) {
        rewardPicture_->setPosition(220.f, 139.f);
        background_->addChild(rewardPicture_);
    }

    actionButton_ = eng::ui::Button::create(kActionImage, kActionPressedImage, kActionImage);
    closeButton_ = eng::ui::Button::create(kCloseImage);
    if (!actionButton_ || !closeButton_) return false;
    actionButton_->setPosition(220.f, 33.f);
    actionButton_->addTouchEventListener(
        [this](eng::Ref* s, eng::ui::TouchEventType t) { menuCloseCallback(s, t); });
    background_->addChild(actionButton_);
    if (auto* label = eng::Sprite::create(caption)) {
        label->setPosition(actionButton_->getPosition() + eng::Vec2(0.f, 12.f));
        background_->addChild(label);
    }
    closeButton_->setPosition(411.f, 244.f);
    closeButton_->addTouchEventListener(
        [this](eng::Ref* s, eng::ui::TouchEventType t) { menuCloseCallback(s, t); });
    background_->addChild(closeButton_);
    // Keys and a gamepad: the highlight starts on the action button, ↑ leads to the close
    // button; Enter or Space (Start, A) press as a tap does.
    if (KeyFocus* focus = KeyFocus::create()) {
        addChild(focus);
        focus->setRows({{KeyFocus::forButton(closeButton_)}, {KeyFocus::forButton(actionButton_)}});
        focus->startAt = [] { return std::pair{1, 0}; };
    }
    return true;
}

void CoinRewardPanel::menuCloseCallback(eng::Ref* sender, eng::ui::TouchEventType type) {
    if (type != eng::ui::TouchEventType::ENDED || closing_) return;
    if (sender == actionButton_) {
        onAction();
    } else if (sender == closeButton_) {
        eng::log("CLOSE MENU");
        closePanel();
    }
}

void CoinRewardPanel::closePanel() {
    if (closing_) return;
    closing_ = true;
    runAction(eng::RemoveSelf::create());
}

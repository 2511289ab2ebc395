#include "menu/LotteryAward.h"

#include "core/Global.h"
#include "core/KeyFocus.h"
#include "core/PanelSupport.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Actions.h"
#include "engine/input/EventListener.h"
#include "engine/render/Sprite.h"

namespace {

void playEffect(const char* file) {
    if (Global::getInstance()->getIsSoubdEffectOpen()) eng::AudioEngine::getInstance()->playEffect(file);
}

}  // namespace

bool LotteryAward::init(const std::string& prizeImagePath) {
    if (!eng::Layer::init()) return false;
    panel::swallowTouches(this);
    // Esc and Enter (the gamepad's Back, East and Start) are the confirm button; no key reaches
    // the machine's top bar beneath, whose Esc would close the machine with the panel.
    panel::listenKeys(
        this,
        [this](eng::KeyCode key, bool pressed) {
            if (!panel::isBackKey(key) && key != eng::KeyCode::ENTER) return false;
            if (pressed) removeFromParentAndCleanup(true);
            return true;
        },
        true);
    prizeImagePath_ = prizeImagePath;
    playEffect("sound/effect/lotteryAward.ogg");

    addChild(eng::LayerColor::create(eng::Color4B{0, 0, 0, 150}));
    if (auto* title = eng::Sprite::create("menu/lotteryAwardWrite.png")) {
        title->setPosition(640.f, 600.f);
        addChild(title);
    }
    const eng::Vec2 centre(640.f, 360.f);
    if (auto* halo = eng::Sprite::create("menu/lotteryAwardLight.png")) {
        halo->setPosition(centre);
        halo->setScale(0.1f);
        addChild(halo);
        halo->runAction(eng::ScaleTo::create(0.5f, 1.f));
        halo->runAction(eng::RepeatForever::create(eng::RotateBy::create(0.1f, 10.f)));
    }
    if (auto* prize = eng::Sprite::create(prizeImagePath)) {
        prize->setPosition(centre);
        prize->setScale(0.1f);
        addChild(prize);
        prize->runAction(eng::EaseBounceOut::create(eng::ScaleTo::create(0.5f, 1.f)));
    }
    if (auto* flash = eng::Sprite::create("menu/lotteryAwardLightFade.png")) {
        flash->setPosition(centre + eng::Vec2(40.f, 0.f));
        flash->setScale(0.1f);
        addChild(flash);
        flash->runAction(eng::Spawn::create(eng::ScaleTo::create(1.f, 1.5f), eng::FadeOut::create(1.f)));
    }

    confirm_ = eng::ui::Button::create("menu/payButtonBottom.png", "menu/payButtonBottom0.png",
                                       "menu/payButtonBottom.png");
    if (!confirm_) return false;
    confirm_->setPosition(640.f, 100.f);
    if (auto* caption = eng::Sprite::create("menu/writeConfirm.png")) {
        const eng::Size size = confirm_->getContentSize();
        caption->setPosition(size.width / 2, size.height / 2 + 7.f);
        confirm_->addChild(caption);
    }
    confirm_->addTouchEventListener([this](eng::Ref*, eng::ui::TouchEventType type) {
        if (type == eng::ui::TouchEventType::BEGAN) playEffect("sound/effect/buttonTouch.ogg");
        if (type == eng::ui::TouchEventType::ENDED) removeFromParentAndCleanup(true);
    });
    addChild(confirm_);
    // Keys and a gamepad: the confirm button is highlighted, and Enter or Space (Start, A)
    // press it as a tap does, with its sound; Esc is the panel's own key above.
    if (KeyFocus* focus = KeyFocus::create()) {
        addChild(focus);
        focus->setRows({{KeyFocus::forButton(confirm_)}});
    }
    return true;
}

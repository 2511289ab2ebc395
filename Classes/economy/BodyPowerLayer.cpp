/*
 * A modal popup that sells a stamina refill for coins. openOn returns the panel already open on
 * the owner or adds a new one, whose listeners, pictures and buttons initData builds. Both buttons
 * report to buttonCallBack, which tells them apart by sender, checks stamina and coins, and then
 * calls dealBuyPack. That stores the new balance and stamina in one transaction before it changes
 * the hub. The close button and the back key both end in close.
 */
#include "economy/BodyPowerLayer.h"

#include "core/Global.h"
#include "core/KeyFocus.h"
#include "core/MyJniClass.h"
#include "core/MySqilteObjec.h"
#include "core/PanelSupport.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"

BodyPowerLayer* BodyPowerLayer::openOn(eng::Node* owner) {
    if (!owner) return nullptr;
    // The search covers the owner's direct children only, and the cast rejects a node of another
    // type that has the same name.
    if (auto* open = dynamic_cast<BodyPowerLayer*>(owner->getChildByName(kName))) return open;
    BodyPowerLayer* layer = create();
    if (!layer) return nullptr;
    owner->addChild(layer, 50, kName);
    return layer;
}

bool BodyPowerLayer::init() {
    if (!Layer::init()) return false;
    initData();
    return container_ != nullptr;
}

void BodyPowerLayer::initData() {
    panel::swallowTouches(this);
    panel::listenKeys(
        this,
        [this](eng::KeyCode key, bool pressed) {
            // Only the press closes the panel. A release is reported as unused, which lets
            // listenKeys pass it on.
            if (!pressed || !panel::isBackKey(key)) return false;
            close();
            return true;
        },
        true);
    panel::addDimLayer(this);

    container_ = eng::Node::create();
    container_->setPosition(640.f, 360.f);
    addChild(container_);
    // A missing image costs only that picture; the rest of the panel is still built. Positions
    // count from the container's centre, so (0, -100) lies at (640, 260) on the panel.
    auto add = [this](const char* image, eng::Vec2 at, float scale) {
        eng::Sprite* sprite = eng::Sprite::create(image);
        if (!sprite) return;
        sprite->setPosition(at);
        sprite->setScale(scale);
        container_->addChild(sprite);
    };
    add("menu/bodyPowerBottom.png", {0.f, 0.f}, 1.f);
    add("menu/payBodyImage3.png", {-60.f, 0.f}, 0.8f);
    add("menu/bodyNumber.png", {65.f, 0.f}, 1.2f);
    auto callback = [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); };
    refill_ = panel::makeButton("menu/payButtonBottom.png", "menu/payButtonBottom0.png",
                                "menu/payButtonBottom.png", callback);
    if (refill_) {
        refill_->setPosition(0.f, -100.f);
        container_->addChild(refill_);
    }
    add("menu/btn_800.png", eng::Vec2(0.f, -100.f) + eng::Vec2(0.f, 12.f), 1.f);
    close_ = panel::makeButton("menu/closeButton.png", "", "", callback);
    if (close_) {
        close_->setPosition(190.f, 110.f);
        container_->addChild(close_);
    }

    // Only the container pops up, over 0.3 s in all. The dim layer is a child of the panel itself,
    // so it covers the screen from the start.
    container_->setScale(0.01f);
    container_->runAction(
        eng::Sequence::create(eng::ScaleTo::create(0.2f, 1.15f), eng::ScaleTo::create(0.1f, 1.f)));
    // Keys and a gamepad: the highlight starts on the refill, ↑ leads to the close button; Enter
    // or Space (Start, A) press as a tap does.
    if (refill_ && close_)
        if (KeyFocus* focus = KeyFocus::create()) {
            // Reached only with both buttons present, so no row is built from a null button.
            addChild(focus);
            focus->setRows({{KeyFocus::forButton(close_)}, {KeyFocus::forButton(refill_)}});
            // Row 1, column 0 is the refill button, because the close button fills row 0.
            focus->startAt = [] { return std::pair{1, 0}; };
        }
}

void BodyPowerLayer::buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) panel::playButtonSound();
    if (type != eng::ui::TouchEventType::ENDED) return;
    if (sender == close_) {
        close();
        return;
    }
    if (sender != refill_) return;
    Global* hub = Global::getInstance();
    // Full stamina is checked before the coins, so a player who is full and also poor sees the
    // toast and not the coin notice.
    if (hub->bodyPowerNum >= hub->maxBodyPower) {
        eng::log("TiLiManLa");
        hub->getMyJniClass()->showToast("体力值已满~");
        return;
    }
    if (hub->coin < kRefillPrice) {
        panel::showNotEnoughCoins(this);
        return;
    }
    if (dealBuyPack()) eng::log("GouMaiChengGong");
}

// Does not check the balance itself: the caller must have seen at least kRefillPrice coins. With
// 900 coins, 12 stamina and a cap of 30, say, it stores 100 coins and min(42, 30) = 30 stamina.
bool BodyPowerLayer::dealBuyPack() {
    Global* hub = Global::getInstance();
    // The coins and the stamina they buy land together or not at all, and the hub changes only
    // once the file has them.
    const int coins = hub->coin - kRefillPrice;
    int stamina = hub->bodyPowerNum + hub->maxBodyPower;
    if (stamina >= hub->maxBodyPower) stamina = hub->maxBodyPower;
    bool stored = false;
    {
        Global::SaveBracket save(*hub);
        stored = save->runInTransaction([&] {
            return save->setIntDataValue("keyAndValue", "coin", coins, "", "") &&
                   save->setIntDataValue("keyAndValue", "bodyPowerNum", stamina, "", "");
        });
        if (stored) {
            hub->coin = coins;
            // A running stamina worker needs no word of this: when its countdown next runs out it
            // finds the count past the cap and stops.
            hub->bodyPowerNum = stamina;
        }
    }
    if (!stored) {
        eng::log("BodyPowerLayer: the refill could not be stored; nothing was spent");
        return false;
    }
    panel::playEffect("sound/effect/buySuccess.ogg");
    return true;
}

void BodyPowerLayer::close() {
    if (closing_) return;
    // Set before the removal, which may destroy the panel, so no member may be touched after it.
    closing_ = true;
    removeFromParentAndCleanup(true);
}

#include "menu/ConfirmEnterPass.h"

#include "core/Global.h"
#include "core/KeyFocus.h"
#include "core/PanelSupport.h"
#include "economy/BodyPowerLayer.h"
#include "economy/CharacterLedger.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/io/TMXTiledMap.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "game/GameBgLayer.h"
#include "game/LevelPictures.h"
#include "game/MapManager.h"
#include "hud/LevelStart.h"
#include "menu/LevelPreview.h"

bool ConfirmEnterPass::init(int level) {
    if (!Layer::init()) return false;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->setModal(true);
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchEnded = [this](eng::Touch*, eng::Event*) { closeSelfLayer(); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               this);
    panel::listenKeys(
        this,
        [this](eng::KeyCode key, bool pressed) {
            if (!pressed) return false;
            if (panel::isBackKey(key)) {
                closeSelfLayer();
                return true;
            }
            if (key == eng::KeyCode::ENTER) {
                dealStart();
                return true;
            }
            return false;
        },
        true);
    level_ = level;
    close_ = nullptr;
    initDataRes();
    return true;
}

void ConfirmEnterPass::initDataRes() {
    // Decoded while the player looks at the panel, so the start finds them ready.
    LevelPictures::prefetch(level_);
    panel::addDimLayer(this);
    container_ = eng::Node::create();
    container_->setPosition(640.f, 360.f);
    addChild(container_);
    auto sprite = [this](const char* image, eng::Vec2 at, float scale) {
        eng::Sprite* s = eng::Sprite::create(image);
        if (s) {
            s->setPosition(at);
            s->setScale(scale);
            container_->addChild(s);
        }
        return s;
    };
    sprite("menu/confirmPassBottom.png", {0.f, 0.f}, 1.f);
    sprite("menu/confirmPassBottom.jpg", {0.f, 0.f}, 1.f);
    const eng::Vec2 title(0.f, 170.f);
    sprite("menu/confirmTitle.png", title, 1.f);
    if (auto* number =
            eng::LabelAtlas::create(std::to_string(level_), "number/confirmNumber.png", 48, 64, '0')) {
        number->setPosition(title);
        container_->addChild(number);
    }
    // The level in small, as it will look: the chapter's background with the map over it,
    // edge to edge.
    sprite(GameBgLayer::backgroundFileName(level_).c_str(), {0.f, 0.f}, kPreviewScale);
    // A level file that cannot be read shows no preview; starting it then says so.
    preview_ = eng::TMXTiledMap::create(MapManager::levelFileName(level_));
    if (preview_) {
        preview_->setPosition(-640.f * kPreviewScale, -360.f * kPreviewScale);
        preview_->setScale(kPreviewScale);
        container_->addChild(preview_);
        // The tiles alone show the ground; the doors, the players and the level's objects are
        // what tell one level from another at this size.
        LevelPreview::addObjectMarkers(preview_, CharacterLedger::equipped(*Global::getInstance()).name,
                                       level_);
    }
    start_ = panel::makeButton(
        "menu/payButtonBottom.png", "menu/payButtonBottom0.png", "menu/payButtonBottom.png",
        [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); });
    if (start_) {
        start_->setPosition(0.f, -170.f);
        container_->addChild(start_);
        if (eng::Sprite* caption = eng::Sprite::create("menu/startWrite.png")) {
            const eng::Size size = start_->getContentSize();
            caption->setPosition(size.width / 2.f, size.height / 2.f + 7.f);
            start_->addChild(caption);
        }
    }
    container_->setScale(0.01f);
    container_->runAction(
        eng::Sequence::create(eng::ScaleTo::create(0.25f, 1.15f), eng::ScaleTo::create(0.15f, 1.f)));
    // Keys and a gamepad: the start button is highlighted; Enter or Space (Start, A) press it.
    if (start_)
        if (KeyFocus* focus = KeyFocus::create()) {
            addChild(focus);
            focus->setRows({{KeyFocus::forButton(start_)}});
        }
}

void ConfirmEnterPass::buttonCallBack(eng::Ref*, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) panel::playButtonSound();
    if (type == eng::ui::TouchEventType::ENDED) dealStart();
}

void ConfirmEnterPass::dealStart() {
    if (closing_) return;
    // The close callback is not run: the scene that holds the wheel goes with the replacement.
    if (LevelStart::start(level_, true) == LevelStart::Result::NeedStamina) BodyPowerLayer::openOn(this);
}

void ConfirmEnterPass::closeSelfLayer() {
    if (closing_ || panel::sceneChangePending()) return;
    closing_ = true;
    if (close_) close_();
    removeFromParentAndCleanup(true);
}

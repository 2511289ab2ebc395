/*
 * Builds the card as one node holding board, picture and button, so a single scale action makes
 * them all grow together. The layer itself holds the dimming and the touch and key listeners,
 * which go on working while the card is still growing. The button and the keys both end in close,
 * which removes the layer.
 */
#include "game/TeachLayer.h"

#include <cstdio>

#include "core/PanelSupport.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"

TeachLayer* TeachLayer::create(int index) {
    return eng::createObject<TeachLayer>(index);
}

bool TeachLayer::init(int index) {
    if (!Layer::init()) return false;
    index_ = index;

    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->setModal(true);
    // Returning true claims the touch, and with swallowing on a claimed touch is not passed on.
    // The empty handlers below have nothing more to do with it.
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchMoved = [](eng::Touch*, eng::Event*) {};
    listener->onTouchEnded = [](eng::Touch*, eng::Event*) {};
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               this);
    // Esc and Enter (the gamepad's Back, East and Start) are the confirm button. The other keys
    // pass: the level goes on under the card, and its keys still steer.
    panel::listenKeys(
        this,
        [this](eng::KeyCode key, bool pressed) {
            // False hands a key on to other listeners. The confirm keys return true for the
            // release as well as the press, though only the press closes.
            if (!panel::isBackKey(key) && key != eng::KeyCode::ENTER) return false;
            if (pressed) close();
            return true;
        },
        false);

    if (auto* dim = eng::LayerColor::create(eng::Color4B{0, 0, 0, 100})) addChild(dim);

    card_ = eng::Node::create();
    // The middle of the 1280 x 720 screen. The children are placed relative to it, so the card
    // grows from the centre.
    card_->setPosition(640.f, 360.f);
    addChild(card_);
    if (auto* board = eng::Sprite::create("teachLayer/blackBoard.png")) card_->addChild(board);
    char info[48];
    // Even the longest int fits: 20 characters, up to 11 for the number, 4 for the ending and the
    // terminator make 36 of the 48.
    std::snprintf(info, sizeof info, "teachLayer/teachInfo%d.png", index);
    if (auto* picture = eng::Sprite::create(info)) card_->addChild(picture);

    button_ = eng::ui::Button::create("menu/payButtonBottom.png", "menu/payButtonBottom0.png",
                                      "menu/payButtonBottom.png");
    if (button_) {
        button_->setPosition(0.f, -220.f);
        button_->addTouchEventListener(
            [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); });
        card_->addChild(button_);
        if (auto* caption = eng::Sprite::create("menu/writeConfirm.png")) {
            // The caption is the card's child, not the button's, so it has to be given the
            // button's position; it ends up at (0, -210).
            caption->setPosition(button_->getPosition() + eng::Vec2(0.f, 10.f));
            card_->addChild(caption);
        }
    }

    card_->setScale(0.02f);
    card_->runAction(eng::EaseBounceInOut::create(eng::ScaleTo::create(0.25f, 1.f)));
    return true;
}

void TeachLayer::buttonCallBack(eng::Ref*, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) panel::playButtonSound();
    if (type != eng::ui::TouchEventType::ENDED) return;
    close();
}

void TeachLayer::close() {
    // The button and a key can both ask to close, so the flag lets only the first call remove the
    // layer.
    if (closing_) return;
    closing_ = true;
    // Kept as the last statement, since the removal may release this object.
    removeFromParentAndCleanup(true);
}

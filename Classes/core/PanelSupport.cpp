/*
 * Building blocks that panels and menu screens put on a node of their own, the owner. Touch and
 * key listeners are registered with the owner's scene-graph priority, and visible pieces become
 * the owner's children. Sounds all pass through playEffect, so the one switch in the hub silences
 * buttons and purchases alike. Scene changes go through replaceScene, which asks
 * sceneChangePending first and refuses while another scene is waiting.
 */
#include "core/PanelSupport.h"

#include "core/Global.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"

namespace panel {

eng::EventListenerTouchOneByOne* swallowTouches(eng::Node* owner) {
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->setModal(true);
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               owner);
    return listener;
}

eng::LayerColor* addDimLayer(eng::Node* owner) {
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    eng::LayerColor* dim = eng::LayerColor::create(eng::Color4B{0, 0, 0, 100}, win.width, win.height);
    if (dim) owner->addChild(dim);
    return dim;
}

void playEffect(const std::string& file) {
    if (!Global::getInstance()->getIsSoubdEffectOpen()) return;
    if (eng::AudioEngine* audio = eng::AudioEngine::getInstance()) audio->playEffect(file, 1.f, 0.f, 1.f);
}

void playButtonSound() {
    playEffect(kButtonSound);
}

// Hands every touch event to callback as it comes. The click sound on began and the action on
// ended are the callback's own work, as in addBackButton and BodyPowerLayer::buttonCallBack.
eng::ui::Button* makeButton(const std::string& normal, const std::string& pressed,
                            const std::string& disabled,
                            std::function<void(eng::Ref*, eng::ui::TouchEventType)> callback) {
    eng::ui::Button* button = eng::ui::Button::create(normal, pressed, disabled);
    if (button) button->addTouchEventListener(std::move(callback));
    return button;
}

eng::ui::Button* addBackButton(eng::Node* owner, std::function<void()> onBack) {
    eng::ui::Button* back = makeButton("menu/backBtn.png", "", "",
                                       [onBack = std::move(onBack)](eng::Ref*, eng::ui::TouchEventType type) {
                                           if (type == eng::ui::TouchEventType::BEGAN) playButtonSound();
                                           // An empty onBack is allowed: the button then clicks
                                           // but does nothing on ended.
                                           if (type == eng::ui::TouchEventType::ENDED && onBack) onBack();
                                       });
    if (!back) return nullptr;
    back->setPosition(1200.f, 660.f);
    owner->addChild(back);
    return back;
}

// Each call adds a notice of its own, so quick repeated taps can leave several on screen under the
// same name. The position is in the owner's coordinates.
eng::Node* showNotEnoughCoins(eng::Node* owner) {
    eng::Sprite* notice = eng::Sprite::create(kNotEnoughCoins);
    if (!notice) return nullptr;
    notice->setName(kNotEnoughCoinsName);
    notice->setPosition(640.f, 360.f);
    owner->addChild(notice, 100);
    // The wait and the spawned pair run one after the other, while the move and the fade inside
    // the pair run together. The notice is therefore gone after 0.1 + 0.36 = 0.46 s, and
    // RemoveSelf has to stay last.
    notice->runAction(eng::Sequence::create(
        eng::DelayTime::create(0.1f),
        eng::Spawn::create(eng::MoveBy::create(0.36f, eng::Vec2(0.f, 88.f)), eng::FadeTo::create(0.36f, 100)),
        eng::RemoveSelf::create()));
    return notice;
}

eng::EventListenerKeyboard* listenKeys(eng::Node* owner, std::function<bool(eng::KeyCode, bool)> onKey,
                                       bool modal) {
    auto* listener = eng::EventListenerKeyboard::create();
    // This closure is copied into both callbacks below, and onKey with it. State that onKey
    // captures by value is therefore separate for presses and releases; shared state must be
    // captured by pointer or reference.
    auto handle = [onKey = std::move(onKey), modal](eng::KeyCode key, bool pressed, eng::Event* event) {
        const bool used = onKey && onKey(key, pressed);
        // Releases pass a modal panel, so a key held when it opened lets go of its control.
        if (used || (modal && pressed)) event->stopPropagation();
    };
    listener->onKeyPressed = [handle](eng::KeyCode key, eng::Event* event) { handle(key, true, event); };
    listener->onKeyReleased = [handle](eng::KeyCode key, eng::Event* event) { handle(key, false, event); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               owner);
    return listener;
}

bool sceneChangePending() {
    return eng::Director::getInstance()->getNextScene() != nullptr;
}

bool replaceScene(eng::Scene* scene) {
    // A refused scene is not kept or queued here, so a caller that still wants the change must ask
    // again.
    if (!scene || sceneChangePending()) return false;
    eng::Director::getInstance()->replaceScene(scene);
    return true;
}

}  // namespace panel

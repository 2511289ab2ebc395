#include "hud/GamePause.h"

#include "core/PanelSupport.h"
#include "engine/core/Actions.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "hud/ResultScreenSupport.h"

bool GamePause::init() {
    if (!Layer::init()) return false;
    panel::swallowTouches(this);
    panel::listenKeys(
        this,
        [this](eng::KeyCode key, bool pressed) {
            if (!pressed || (!panel::isBackKey(key) && key != eng::KeyCode::ENTER)) return false;
            resume();
            return true;
        },
        true);
    panel::addDimLayer(this);
    eng::Node* box = eng::Node::create();
    box->setPosition(690.f, 360.f);
    box->setScale(0.01f);
    addChild(box);
    if (eng::Sprite* bg = eng::Sprite::create("menu/gameFailedBg.png")) box->addChild(bg);
    if (eng::Sprite* title = eng::Sprite::create("menu/pauseTitle.png")) {
        title->setPosition(0.f, 100.f);
        box->addChild(title);
    }
    auto callback = [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); };
    menu_ = panel::makeButton("menu/gameOverMenu.png", "", "", callback);
    resume_ = panel::makeButton("menu/gameOverNext.png", "", "", callback);
    if (!menu_ || !resume_) return false;
    menu_->setPosition(-100.f, -15.f);
    resume_->setPosition(100.f, -15.f);
    box->addChild(menu_);
    box->addChild(resume_);
    box->runAction(eng::EaseBounceInOut::create(eng::ScaleTo::create(0.25f, 1.f)));
    return true;
}

void GamePause::buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) panel::playButtonSound();
    if (type != eng::ui::TouchEventType::ENDED) return;
    if (sender == menu_)
        result::backToWheel();
    else if (sender == resume_)
        resume();
}

void GamePause::resume() {
    if (closing_ || panel::sceneChangePending()) return;
    closing_ = true;
    if (resumeCallback) resumeCallback();
    removeFromParentAndCleanup(true);
}

#include "hud/GameFailed.h"

#include "Tools/ShaderProgramTest/SpriteGray.h"
#include "core/Global.h"
#include "core/MyJniClass.h"
#include "core/PanelSupport.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Actions.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "hud/ResultScreenSupport.h"

bool GameFailed::init() {
    if (!Layer::init()) return false;
    panel::swallowTouches(this);
    panel::listenKeys(
        this,
        [this](eng::KeyCode key, bool pressed) {
            if (!pressed) return false;
            if (panel::isBackKey(key)) {
                result::backToWheel();
                return true;
            }
            if (key == eng::KeyCode::ENTER) {
                result::restartLevel(this);
                return true;
            }
            return false;
        },
        true);
    panel::addDimLayer(this);
    eng::Node* box = eng::Node::create();
    box->setPosition(690.f, 360.f);
    box->setScale(0.01f);
    addChild(box);
    if (SpriteGray* bg = SpriteGray::create("menu/gameFailedBg.png")) {
        bg->setGray();
        box->addChild(bg);
    }
    if (eng::Sprite* title = eng::Sprite::create("menu/failedTitle.png")) {
        title->setPosition(0.f, 100.f);
        box->addChild(title);
    }
    auto callback = [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); };
    menu_ = panel::makeButton("menu/gameOverMenu.png", "", "", callback);
    restart_ = panel::makeButton("menu/gameOverRestart.png", "", "", callback);
    if (!menu_ || !restart_) return false;
    menu_->setPosition(-100.f, -15.f);
    restart_->setPosition(100.f, -15.f);
    box->addChild(menu_);
    box->addChild(restart_);
    box->runAction(eng::EaseBounceInOut::create(eng::ScaleTo::create(0.25f, 1.f)));
    Global* hub = Global::getInstance();
    if (hub->getIsMusicOpen())
        eng::AudioEngine::getInstance()->playBackgroundMusic("sound/music/gameFailed.ogg", false);
    hub->getMyJniClass()->SDKchaping(3);
    return true;
}

void GameFailed::buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) panel::playButtonSound();
    if (type != eng::ui::TouchEventType::ENDED) return;
    if (sender == menu_)
        result::backToWheel();
    else if (sender == restart_)
        result::restartLevel(this);
}

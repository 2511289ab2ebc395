/*
 * Builds the screen shown after a lost level and handles its two ways out. The input handlers come
 * first in init, then the dimming layer, the two buttons and the panel that takes them, and last
 * the music if it is switched on. Keys and button touches end in the same two shared calls, so
 * both behave alike.
 */
#include "hud/GameFailed.h"

#include "Tools/ShaderProgramTest/SpriteGray.h"
#include "core/Global.h"
#include "core/MyJniClass.h"
#include "core/PanelSupport.h"
#include "engine/audio/AudioEngine.h"
#include "engine/ui/Button.h"
#include "hud/ResultScreenSupport.h"

bool GameFailed::init() {
    if (!Layer::init()) return false;
    panel::swallowTouches(this);
    panel::listenKeys(
        this,
        [this](eng::KeyCode key, bool pressed) {
            // Only the press acts, so releasing the same key does not trigger the action again.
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
    auto callback = [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); };
    menu_ = panel::makeButton("menu/gameOverMenu.png", "", "", callback);
    restart_ = panel::makeButton("menu/gameOverRestart.png", "", "", callback);
    // Both buttons are required, but a missing backing picture is not: it is passed on as null.
    if (!menu_ || !restart_) return false;
    SpriteGray* backing = SpriteGray::create("menu/gameFailedBg.png");
    if (backing) backing->setGray();
    result::addPopUpPanel(this, backing, "menu/failedTitle.png", menu_, restart_);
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

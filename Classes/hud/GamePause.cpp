/*
 * Builds the pause panel and routes its two ways out: the menu button changes to the wheel scene,
 * while the resume button, Esc and Enter all end in the one function that wakes the level and
 * removes the panel.
 */
#include "hud/GamePause.h"

#include "core/PanelSupport.h"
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
    auto callback = [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); };
    menu_ = panel::makeButton("menu/gameOverMenu.png", "", "", callback);
    resume_ = panel::makeButton("menu/gameOverNext.png", "", "", callback);
    if (!menu_ || !resume_) return false;
    // The pause shares the fail screen's backing, in colour.
    result::addPopUpPanel(this, eng::Sprite::create("menu/gameFailedBg.png"), "menu/pauseTitle.png", menu_,
                          resume_);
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
    // The flag lets the callback run once however many taps and keys arrive; a pending change to
    // the wheel also blocks it.
    if (closing_ || panel::sceneChangePending()) return;
    closing_ = true;
    // Removal comes last because it may destroy the panel, and the callback stored in it.
    if (resumeCallback) resumeCallback();
    removeFromParentAndCleanup(true);
}

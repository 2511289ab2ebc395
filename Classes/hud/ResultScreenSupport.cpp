/*
 * Lays out the pop-up panel for its callers and holds the scene changes behind their buttons,
 * leaving the rules of a level start to LevelStart.
 */
#include "hud/ResultScreenSupport.h"

#include "core/Global.h"
#include "core/PanelSupport.h"
#include "economy/BodyPowerLayer.h"
#include "engine/core/Actions.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "hud/LevelStart.h"
#include "menu/SelectPassRotate.h"

namespace result {

void addPopUpPanel(eng::Node* owner, eng::Node* backing, const std::string& titleFile, eng::ui::Button* left,
                   eng::ui::Button* right) {
    eng::Node* box = eng::Node::create();
    box->setPosition(690.f, 360.f);
    box->setScale(0.01f);
    owner->addChild(box);
    if (backing) box->addChild(backing);
    if (eng::Sprite* title = eng::Sprite::create(titleFile)) {
        title->setPosition(0.f, 100.f);
        box->addChild(title);
    }
    // Both buttons must exist; only the backing and title may be missing. Offsets count from the
    // box, so the buttons end at x 590 and 790.
    left->setPosition(-100.f, -15.f);
    right->setPosition(100.f, -15.f);
    box->addChild(left);
    box->addChild(right);
    box->runAction(eng::EaseBounceInOut::create(eng::ScaleTo::create(0.25f, 1.f)));
}

void backToWheel() {
    panel::replaceScene(SelectPassRotate::scene());
}

void restartLevel(eng::Node* owner) {
    // Only missing stamina opens the panel: a failed build has shown its own toast, and a busy
    // start needs no answer.
    if (LevelStart::start(Global::getInstance()->getPassIndex(), false) == LevelStart::Result::NeedStamina)
        BodyPowerLayer::openOn(owner);
}

}  // namespace result

#include "menu/SelectPass/SelectPassUI.h"

#include "core/Global.h"
#include "core/PanelSupport.h"
#include "engine/base/Log.h"
#include "engine/ui/Button.h"
#include "hud/GameUILayer.h"
#include "menu/MainMenu.h"
#include "menu/SelectPass/SelectPass.h"

bool SelectPassUI::init() {
    if (!Layer::init()) return false;
    controls_ = GameUILayer::create(GameUILayer::kSelectPassMode);
    if (!controls_) return false;
    addChild(controls_);
    // Where the top bar has its back button on the other menus, for a player with only a mouse.
    back_ = panel::addBackButton(this, [this] { goBack(); });
    panel::listenKeys(
        this,
        [this](eng::KeyCode key, bool pressed) {
            // Enter (a gamepad's Start) presses the cave door's enter button while it shows.
            if (key == eng::KeyCode::ENTER) {
                SelectPass* cave = Global::getInstance()->selectPass;
                if (pressed && cave && cave->getEnterButton() && cave->getEnterButton()->isVisible())
                    cave->enterButtonCallBack(cave->getEnterButton(), eng::ui::TouchEventType::ENDED);
                return true;
            }
            if (pressed || !panel::isBackKey(key)) return false;
            goBack();
            return true;
        },
        false);
    return true;
}

void SelectPassUI::touchBegan(eng::Touch* touch, eng::Event* event, int id) {
    controls_->touchBegan(touch, event, id);
}

void SelectPassUI::touchMoved(eng::Touch* touch, eng::Event* event, int id) {
    controls_->touchMoved(touch, event, id);
}

void SelectPassUI::TouchEnded(eng::Touch* touch, eng::Event* event, int id) {
    controls_->TouchEnded(touch, event, id);
}

void SelectPassUI::goBack() {
    // Once the door's iris closes, the cave's level list is on its way.
    const SelectPass* cave = Global::getInstance()->selectPass;
    if (leaving_ || (cave && cave->isHighlightRunning())) return;
    // Back as through the top bar: the menu's music goes on and the menu opens with its iris.
    Global::getInstance()->sceneChangeMark = 2;
    leaving_ = panel::replaceScene(MainMenu::scene());
    if (!leaving_) eng::log("SelectPassUI: the main menu cannot be built");
}

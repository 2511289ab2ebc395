#include "hud/ResultScreenSupport.h"

#include "core/Global.h"
#include "core/PanelSupport.h"
#include "economy/BodyPowerLayer.h"
#include "hud/LevelStart.h"
#include "menu/SelectPassRotate.h"

namespace result {

void backToWheel() {
    panel::replaceScene(SelectPassRotate::scene());
}

void restartLevel(eng::Node* owner) {
    if (LevelStart::start(Global::getInstance()->getPassIndex(), false) == LevelStart::Result::NeedStamina)
        BodyPowerLayer::openOn(owner);
}

}  // namespace result

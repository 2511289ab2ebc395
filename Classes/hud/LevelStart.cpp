#include "hud/LevelStart.h"

#include "core/Global.h"
#include "core/MyJniClass.h"
#include "core/PanelSupport.h"
#include "economy/BodyPowerTimeCheck.h"
#include "engine/base/Log.h"
#include "game/GameScene.h"
#include "game/LevelPictures.h"

bool LevelStart::hasStamina() {
    Global* hub = Global::getInstance();
    return hub->isUnlimitBodyPower == 1 || hub->bodyPowerNum >= kStaminaCost;
}

LevelStart::Result LevelStart::start(int number, bool clearRestartBlink) {
    if (panel::sceneChangePending()) return Result::Busy;
    if (!hasStamina()) return Result::NeedStamina;
    Global* hub = Global::getInstance();
    const bool spend = hub->isUnlimitBodyPower != 1;

    // The new scene reads these while it is built (the hearts, the opening iris, the level).
    const int oldPassIndex = hub->getPassIndex();
    const int oldChance = hub->restartChance;
    const bool oldBlink = hub->isRestartBlink;
    if (clearRestartBlink) hub->isRestartBlink = false;
    hub->initRestartChance();
    hub->setPassIndex(number);
    // Pictures nobody asked for earlier are decoded on the workers while the build goes on.
    LevelPictures::prefetch(number);
    eng::Scene* scene = GameScene::scene();
    if (!scene) {
        hub->setPassIndex(oldPassIndex);
        hub->restartChance = oldChance;
        hub->isRestartBlink = oldBlink;
        eng::log("LevelStart: level %d cannot be built; staying on this screen", number);
        hub->getMyJniClass()->showToast(kCannotBuildToast);
        return Result::CannotBuild;
    }
    if (spend) hub->getBodyPowerTime()->useBodyPower(kStaminaCost);
    panel::replaceScene(scene);
    return Result::Started;
}

/*
 * Creates the switches a level asks for and passes updates and contacts on to them. initData
 * checks each matching object, reports and leaves out the unusable ones, and keeps the rest both
 * as children and in switches_. It has to run after the blocks exist, because each switch looks up
 * its blocks while it is being created.
 */
#include "game/MoveableSwitchManager.h"

#include "game/LevelObjects.h"
#include "game/MoveableSwitch.h"

MoveableSwitchManager* MoveableSwitchManager::create() {
    return eng::createObject<MoveableSwitchManager>();
}

bool MoveableSwitchManager::init() {
    if (!Node::init()) return false;
    initData();
    return true;
}

void MoveableSwitchManager::initData() {
    const char* who = "MoveableSwitchManager";
    const auto& objects = levelobjects::obstacleObjects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const eng::ValueMap& object = objects[i];
        if (levelobjects::stringProperty(object, "name") != "moveableSwitch") continue;
        const eng::Vec2 p = levelobjects::objectPosition(object);
        const std::string direction = levelobjects::stringProperty(object, "pushDirection");
        // Switches spell this property "pressType", while the end point of a block uses
        // "presType"; the two values must be equal for a link.
        const std::string press = levelobjects::stringProperty(object, "pressType");
        const std::string link = levelobjects::stringProperty(object, "linkType");
        if (!levelobjects::insideWorld(p)) {
            levelobjects::skipObject(who, i, object, "it lies outside the level");
            continue;
        }
        if (!MoveableSwitch::isPushDirection(direction)) {
            levelobjects::skipObject(who, i, object,
                                     "\"pushDirection\" \"" + direction +
                                         "\" is not pushToLeft, pushToRight, pushToTop or pushToBottom");
            continue;
        }
        if (!MoveableSwitch::isPressType(press)) {
            levelobjects::skipObject(who, i, object,
                                     "\"pressType\" \"" + press + "\" is not once, repeat or continue");
            continue;
        }
        MoveableSwitch* button = MoveableSwitch::create(p, direction, press, link);
        // Direction and press type have passed by now, so a null here has another cause, such as
        // no level world. It is not stored, which keeps the loops below free of null tests.
        if (!button) continue;
        // A switch without blocks is still kept, as its plate and lamp work alone; the note only
        // points at the level data.
        if (button->getLinkedBlocks().empty())
            levelobjects::noteObject(who, i, object,
                                     "no block has \"linkType\" \"" + link + "\" and \"presType\" \"" +
                                         press + "\"; it presses without effect");
        addChild(button);
        switches_.push_back(button);
    }
}

void MoveableSwitchManager::MoveableSwitchManagerUpdate() {
    for (MoveableSwitch* button : switches_) button->moveableSwitchUpdate();
}

// The loop does not stop at a match: each switch decides for itself whether the contact is between
// its own plate and trigger.
void MoveableSwitchManager::physicsContactBegain(b2Contact* contact) {
    for (MoveableSwitch* button : switches_) button->physicsContactBegain(contact);
}

void MoveableSwitchManager::physicsContactStay(b2Contact* contact) {
    for (MoveableSwitch* button : switches_) button->physicsContactStay(contact);
}

void MoveableSwitchManager::physicsContactEnded(b2Contact* contact) {
    for (MoveableSwitch* button : switches_) button->physicsContactEnded(contact);
}

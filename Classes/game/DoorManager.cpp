/*
 * Builds the level's doors and key doors and decides on each frame whether the level is won or
 * lost. The order in doorManagerUpdate matters: the doors take players in first, then
 * checkDoorNumber may set won_, and only then does checkGameFailed look at the player list,
 * because players who went through a door are no longer alive either. won_, finished_ and failed_
 * are never reset here, so each result is recorded and announced once.
 */
#include "game/DoorManager.h"

#include <algorithm>

#include "core/Global.h"
#include "game/DoorObject.h"
#include "game/GameLayer.h"
#include "game/GameScene.h"
#include "game/LevelObjects.h"
#include "game/LevelOutcome.h"
#include "game/NeedKeysDoor.h"
#include "game/PlayerManager.h"

DoorManager* DoorManager::create() {
    return eng::createObject<DoorManager>();
}

bool DoorManager::init() {
    if (!Node::init()) return false;
    initData();
    return true;
}

void DoorManager::initData() {
    const char* who = "DoorManager";
    const auto& objects = levelobjects::obstacleObjects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const eng::ValueMap& object = objects[i];
        const std::string name = levelobjects::stringProperty(object, "name");
        if (name != "door" && name != "keyDoor") continue;
        const eng::Vec2 p = levelobjects::objectPosition(object);
        if (!levelobjects::insideWorld(p)) {
            levelobjects::skipObject(who, i, object, "it lies outside the level");
            continue;
        }
        if (name == "door") {
            const std::string enter = levelobjects::stringProperty(object, "enter");
            // The win test reads each door's counts, so a door without a usable number is left out
            // instead of being created.
            if (DoorObject::enterCount(enter) < 0) {
                levelobjects::skipObject(who, i, object,
                                         "\"enter\" \"" + enter + "\" does not start with a digit");
                continue;
            }
            if (DoorObject* door = DoorObject::create(enter, p)) {
                addChild(door);
                doors_.push_back(door);
            }
        } else {
            const std::string type = levelobjects::stringProperty(object, "type");
            const std::string direction = levelobjects::stringProperty(object, "direction");
            if (!NeedKeysDoor::keyHoleImage(type)) {
                levelobjects::skipObject(who, i, object,
                                         "\"type\" \"" + type + "\" is not gold, silver or copper");
                continue;
            }
            if (!NeedKeysDoor::isDirection(direction)) {
                levelobjects::skipObject(who, i, object,
                                         "\"direction\" \"" + direction + "\" is not horizontal or vertical");
                continue;
            }
            if (NeedKeysDoor* door = NeedKeysDoor::create(p, type, direction)) {
                addChild(door);
                keyDoors_.push_back(door);
            }
        }
    }
}

void DoorManager::removeKeyDoor(NeedKeysDoor* door) {
    keyDoors_.erase(std::remove(keyDoors_.begin(), keyDoors_.end(), door), keyDoors_.end());
}

void DoorManager::doorManagerUpdate() {
    // A door takes players in (they stop being alive) and moves nobody.
    if (!doors_.empty()) levelobjects::alivePlayerRects(alive_);
    for (size_t i = 0; i < doors_.size(); ++i) doors_[i]->doorUpdate(alive_);
    // Going by index with the size read again lets a key door leave the list through removeKeyDoor
    // during its own update; the one behind it then takes its index and waits for the next frame.
    for (size_t i = 0; i < keyDoors_.size(); ++i) keyDoors_[i]->keyDoorUpdate();
    checkDoorNumber();
    checkGameFailed();
}

// The win comes in two steps. When the first count of every door is 0, won_ is set and failure is
// ruled out; the level finishes only when every second count is 0 as well. With two doors, first
// counts of 0 and 1 decide nothing, first counts of 0 and 0 with second counts of 0 and 1 set won_
// only, and four zeros finish the level. With no doors both loops pass at once.
void DoorManager::checkDoorNumber() {
    for (DoorObject* door : doors_)
        if (door->getNeedPlayerEnterNum() != 0) return;
    won_ = true;
    for (DoorObject* door : doors_)
        if (door->getNeedPlayerSecondEnterNum() != 0) return;
    // Both loops pass again on every later frame, so this flag keeps the result from being
    // reported twice.
    if (finished_) return;
    finished_ = true;
    Global* hub = Global::getInstance();
    if (hub->gameScene) hub->gameScene->recordLevelOutcome(LevelResult::Won, hub->passStarNum, false);
    if (hub->levelOutcomeListener) hub->levelOutcomeListener->gameOver();
}

void DoorManager::checkGameFailed() {
    if (failed_) return;
    GameLayer* layer = levelobjects::gameLayer();
    PlayerManager* players = layer ? layer->getPlayerManager() : nullptr;
    // A missing layer or player manager is not a loss. An empty player list is one only while won_
    // is false, since the last player may have gone through a door.
    if (!players || !players->getPlayerVector().empty() || won_) return;
    failed_ = true;
    Global* hub = Global::getInstance();
    // The chance is read once, so the recorded outcome and the listener's call below agree: with 1
    // chance left the listener gets chanceReplaceAction, with 0 it gets gameFailed.
    const bool chanceLeft = hub->getRestartChance() > 0;
    if (hub->gameScene) hub->gameScene->recordLevelOutcome(LevelResult::Failed, hub->passStarNum, chanceLeft);
    if (!hub->levelOutcomeListener) return;
    if (chanceLeft)
        hub->levelOutcomeListener->chanceReplaceAction();
    else
        hub->levelOutcomeListener->gameFailed();
}

/*
 * Reads the level's obstacle objects once, during init, and holds each resulting node twice: as a
 * child of this node and in a vector for its kind. The per-frame update and the contact handler
 * walk those vectors. Portals get further passes after the main loop, because marks and partners
 * can be settled only when all portals exist. The vectors hold plain pointers, so a node that
 * leaves the tree has to leave its vector too.
 */
#include "game/ObstacleManager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/LevelObjects.h"
#include "game/MoveObstacle.h"
#include "game/MoveReversed.h"
#include "game/PortalDoor.h"
#include "game/StingObstacle.h"

ObstacleManager* ObstacleManager::create() {
    return eng::createObject<ObstacleManager>();
}

bool ObstacleManager::init() {
    if (!Node::init()) return false;
    initObstacleInfo();
    return true;
}

void ObstacleManager::initObstacleInfo() {
    const char* who = "ObstacleManager";
    const auto& objects = levelobjects::obstacleObjects();
    std::vector<size_t> portalObjects;  // the object index of each portal
    for (size_t i = 0; i < objects.size(); ++i) {
        const eng::ValueMap& object = objects[i];
        const std::string name = levelobjects::stringProperty(object, "name");
        // This filter lets the final else below stand for "reversedMove" alone. A new kind needs
        // its name here and its own branch, or it would be built as a reverser.
        if (name != "sting" && name != "moveTerra" && name != "portal" && name != "reversedMove") continue;
        const eng::Vec2 p = levelobjects::objectPosition(object);
        if (!levelobjects::insideWorld(p)) {
            levelobjects::skipObject(who, i, object, "it lies outside the level");
            continue;
        }
        if (name == "sting") {
            const std::string side = levelobjects::stringProperty(object, "type");
            if (!StingObstacle::isSide(side)) {
                levelobjects::skipObject(who, i, object,
                                         "\"type\" \"" + side + "\" is not bottom, top, left or right");
                continue;
            }
            if (StingObstacle* sting = StingObstacle::create(side, p)) {
                addChild(sting);
                stings_.push_back(sting);
            }
        } else if (name == "moveTerra") {
            if (MoveObstacle* mover =
                    MoveObstacle::create(p, levelobjects::stringProperty(object, "moveSpeed"))) {
                addChild(mover);
                movers_.push_back(mover);
            }
        } else if (name == "portal") {
            const std::string direction = levelobjects::stringProperty(object, "type");
            if (!PortalDoor::isPushDirection(direction)) {
                levelobjects::skipObject(
                    who, i, object,
                    "\"type\" \"" + direction + "\" is not pushUp, pushDown, pushLeft or pushRight");
                continue;
            }
            if (PortalDoor* portal =
                    PortalDoor::create(p, levelobjects::stringProperty(object, "value"), direction)) {
                addChild(portal);
                portals_.push_back(portal);
                // Pushed together with portals_, so portalObjects[k] is the file index of
                // portals_[k] even when other objects or failed portals lie between.
                portalObjects.push_back(i);
            }
        } else {
            if (MoveReversed* reverser = MoveReversed::create(p)) {
                addChild(reverser);
                reversers_.push_back(reverser);
            }
        }
    }
    // Each pair its own mark, in the order the pairs first appear in the file.
    std::vector<std::string> pairKeys;
    for (PortalDoor* portal : portals_) {
        auto at = std::find(pairKeys.begin(), pairKeys.end(), portal->getType());
        // insert returns an iterator into the vector as it is after growing, so the subtraction
        // below stays valid. Keys a, b, a give marks 0, 1, 0; setPairMark wraps the number, so a
        // seventh pair shows mark 0 again.
        if (at == pairKeys.end()) at = pairKeys.insert(pairKeys.end(), portal->getType());
        portal->setPairMark(int(at - pairKeys.begin()));
    }
    // A portal without a partner is built (it is a cup a player can stand in) but sends nobody.
    for (size_t i = 0; i < portals_.size(); ++i) {
        // The lookup searches this manager's list through the portal's parent, so it gives a true
        // answer only after the loop above has added every portal.
        if (portals_[i]->getSameTypePortalDoor()) continue;
        levelobjects::noteObject(
            who, portalObjects[i], objects[portalObjects[i]],
            "no other portal has the \"value\" \"" + portals_[i]->getType() + "\"; it sends nobody anywhere");
    }
}

void ObstacleManager::obstacleUpdate() {
    // A spike only kills: the players stand where they stood for every spike.
    if (!stings_.empty()) levelobjects::alivePlayerRects(alive_);
    // Index loops read the size anew on each pass. If an entry is erased during its own update,
    // the loop stays valid and the entry that slides into its slot waits for the next frame.
    for (size_t i = 0; i < stings_.size(); ++i) stings_[i]->stingObstacleUpdate(alive_);
    for (size_t i = 0; i < movers_.size(); ++i) movers_[i]->MoveObstacleUpdate();
    for (size_t i = 0; i < reversers_.size(); ++i) reversers_[i]->moveReversedUpdate();
    for (PortalDoor* portal : portals_) portal->portalUpdate();
}

void ObstacleManager::checkPhysicsImpactBegain(b2Contact* contact) {
    // No portal is picked out here: each one compares the contact's bodies with its own and
    // ignores the rest.
    for (PortalDoor* portal : portals_) portal->checkPhysicsImpactBegain(contact);
}

// Only the list entry goes; the node remains a child until it is removed from the tree. A pointer
// that is not listed changes nothing.
void ObstacleManager::removeReverser(MoveReversed* reverser) {
    reversers_.erase(std::remove(reversers_.begin(), reversers_.end(), reverser), reversers_.end());
}

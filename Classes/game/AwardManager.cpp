/*
 * Turns the level's star and key objects into nodes once, at init, and then updates them frame by
 * frame. Objects outside the level and keys of an unknown type go to skipObject and get no node.
 * The nodes are children of this node, while stars_ and keys_ hold plain pointers to them, so an
 * object that leaves must also be taken out of its list.
 */
#include "game/AwardManager.h"

#include <algorithm>

#include "game/KeyAward.h"
#include "game/LevelObjects.h"
#include "game/StarAward.h"

AwardManager* AwardManager::create() {
    return eng::createObject<AwardManager>();
}

bool AwardManager::init() {
    if (!Node::init()) return false;
    initData();
    return true;
}

void AwardManager::initData() {
    const auto& objects = levelobjects::obstacleObjects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const eng::ValueMap& object = objects[i];
        const std::string name = levelobjects::stringProperty(object, "name");
        // DoorManager reads its doors from the same objects, so another name is no error and is
        // passed over without a report.
        if (name != "star" && name != "key") continue;
        const eng::Vec2 p = levelobjects::objectPosition(object);
        if (!levelobjects::insideWorld(p)) {
            levelobjects::skipObject("AwardManager", i, object, "it lies outside the level");
            continue;
        }
        if (name == "star") {
            StarAward* star = StarAward::create();
            if (!star) continue;
            addChild(star);
            star->setPosition(p);
            stars_.push_back(star);
        } else {
            const std::string type = levelobjects::stringProperty(object, "type");
            if (!KeyAward::imageForType(type)) {
                levelobjects::skipObject("AwardManager", i, object,
                                         "\"type\" \"" + type + "\" is not gold, silver or copper");
                continue;
            }
            KeyAward* key = KeyAward::create(p, type);
            if (!key) continue;
            addChild(key);
            key->setPosition(p);
            keys_.push_back(key);
        }
    }
}

void AwardManager::awardManagerUpdate() {
    // A star taken changes no player.
    if (!stars_.empty()) levelobjects::alivePlayerRects(alive_);
    // The size is read again on each pass because an update may erase its own entry. If star 0 of
    // three leaves, the old star 1 moves to index 0 and waits a frame, while the old star 2 is
    // updated at index 1.
    for (size_t i = 0; i < stars_.size(); ++i) stars_[i]->starUpdate(alive_);
    for (size_t i = 0; i < keys_.size(); ++i) keys_[i]->keyUpdate();
}

// Only the list entry goes; the node stays a child until it is removed from its parent. A pointer
// that is not in the list changes nothing.
void AwardManager::removeStar(StarAward* star) {
    stars_.erase(std::remove(stars_.begin(), stars_.end(), star), stars_.end());
}

void AwardManager::removeKey(KeyAward* key) {
    keys_.erase(std::remove(keys_.begin(), keys_.end(), key), keys_.end());
}

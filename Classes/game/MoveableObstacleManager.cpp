/*
 * Turns the level's flat object list into paired blocks and drives them. initData first sorts
 * matching objects into slots by block index, then checks each pair and builds a block from it,
 * reporting what it leaves out and carrying on with the rest. The finished blocks are children of
 * this node and are also listed in blocks_. A MoveableSwitch searches that list once, when it is
 * made, so the blocks must be built before the switches.
 */
#include "game/MoveableObstacleManager.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "game/LevelObjects.h"
#include "game/MoveableObstacle.h"

namespace {

// Empty optionals mark a half not yet found; a plain number could not, as 0 is a valid object
// index.
struct Slot {
    std::optional<size_t> endPoint;  // object indices
    std::optional<size_t> block;
};

// "type" is the block index followed by one digit: 0 the end point, 1 the block. False when it
// is not.
bool parseBlockType(const std::string& type, int& index, char& part) {
    if (type.size() < 2) return false;
    // For "191" the part is '1' and the index 19. The part can be any character here; the caller
    // accepts only 0 and 1.
    part = type.back();
    const std::string digits = type.substr(0, type.size() - 1);
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    // Two digits keep atoi far from overflow. Indices 20 to 99 still pass and are left to the
    // caller's range test, and "051" names the same block 5 as "51".
    if (digits.size() > 2) return false;
    index = std::atoi(digits.c_str());
    return true;
}

}  // namespace

MoveableObstacleManager* MoveableObstacleManager::create() {
    return eng::createObject<MoveableObstacleManager>();
}

bool MoveableObstacleManager::init() {
    if (!Node::init()) return false;
    initData();
    return true;
}

void MoveableObstacleManager::initData() {
    const char* who = "MoveableObstacleManager";
    const auto& objects = levelobjects::obstacleObjects();
    // Pairing is finished before anything is built, so the two halves of a block may stand in
    // either order and far apart in the list.
    Slot slots[kSlotCount];
    for (size_t i = 0; i < objects.size(); ++i) {
        const eng::ValueMap& object = objects[i];
        if (levelobjects::stringProperty(object, "name") != "moveable") continue;
        const std::string type = levelobjects::stringProperty(object, "type");
        int index = 0;
        char part = 0;
        if (!parseBlockType(type, index, part) || index < 0 || index >= kSlotCount ||
            (part != '0' && part != '1')) {
            levelobjects::skipObject(
                who, i, object, "\"type\" \"" + type + "\" is not a block index 0 to 19 followed by 0 or 1");
            continue;
        }
        Slot& slot = slots[index];
        std::optional<size_t>& place = part == '0' ? slot.endPoint : slot.block;
        // The first object to claim a half keeps it; a later duplicate is reported and changes
        // nothing.
        if (place) {
            levelobjects::skipObject(who, i, object,
                                     "block " + std::to_string(index) + " already has its " +
                                         (part == '0' ? "end point" : "block object"));
            continue;
        }
        place = i;
    }
    for (int index = 0; index < kSlotCount; ++index) {
        const Slot& slot = slots[index];
        // An index with neither half is simply unused, so gaps in the numbering are allowed and
        // not reported.
        if (!slot.endPoint && !slot.block) continue;
        if (!slot.block) {
            levelobjects::skipObject(
                who, *slot.endPoint, objects[*slot.endPoint],
                "block " + std::to_string(index) + " has an end point but no block object");
            continue;
        }
        if (!slot.endPoint) {
            levelobjects::skipObject(who, *slot.block, objects[*slot.block],
                                     "block " + std::to_string(index) + " has no end point");
            continue;
        }
        const eng::ValueMap& end = objects[*slot.endPoint];
        const eng::ValueMap& block = objects[*slot.block];
        const std::string direction = levelobjects::stringProperty(end, "pushDirection");
        const std::string press = levelobjects::stringProperty(end, "presType");
        // Read as whole numbers, just as MoveableObstacle::init does, so the size checked here is
        // the size that is built.
        const float width = float(eng::valueForKey(block, "width").asInt());
        const float height = float(eng::valueForKey(block, "height").asInt());
        // The tests form one chain, so only the first failure is reported; an empty text means
        // that the pair passed.
        std::string why;
        if (!MoveableObstacle::isPushDirection(direction))
            why = "\"pushDirection\" \"" + direction + "\" is not pushLeft, pushRight, pushTop or pushBottom";
        else if (!levelobjects::insideWorld(levelobjects::objectPosition(end)))
            why = "its end point lies outside the level";
        else if (!levelobjects::insideWorld(levelobjects::objectPosition(block)))
            why = "its block lies outside the level";
        else if (!levelobjects::sensibleSize(width, height))
            why = "its block is " + std::to_string(int(width)) + " x " + std::to_string(int(height)) +
                  " pixels (1 to 1280 each way)";
        if (!why.empty()) {
            levelobjects::skipObject(who, *slot.block, block, "block " + std::to_string(index) + ": " + why);
            continue;
        }
        // Another press type is held like any block and gets no force when released; no switch
        // of the three press types can release it.
        if (!MoveableObstacle::isPressType(press))
            levelobjects::noteObject(
                who, *slot.endPoint, end,
                "\"presType\" \"" + press + "\" is not once, repeat or continue; no switch moves it");
        // init expects the end point first and the block second. A null result is not stored, so
        // the update loop needs no null test.
        if (MoveableObstacle* obstacle = MoveableObstacle::create({end, block})) {
            addChild(obstacle);
            blocks_.push_back(obstacle);
        }
    }
}

void MoveableObstacleManager::MoveableObstacleMngUpdate() {
    for (MoveableObstacle* block : blocks_) block->moveableObstacleUpdate();
}

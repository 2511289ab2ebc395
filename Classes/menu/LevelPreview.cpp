#include "menu/LevelPreview.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/io/TMXTiledMap.h"
#include "engine/render/Sprite.h"
#include "game/KeyAward.h"
#include "game/LevelObjects.h"
#include "game/NeedKeysDoor.h"
#include "game/PortalDoor.h"
#include "game/SlicedSprite.h"

namespace {

// Markers draw above the tile layers, in the order of the level's own layers: terrain things
// first, then the collectables, the doors and the players on top.
enum MarkerZ { kZTerrainThing = 10, kZCollectable = 11, kZDoor = 12, kZPlayer = 13 };

// Far-away or wild values (a malformed file) get no marker.
bool usable(float x, float y) {
    return std::isfinite(x) && std::isfinite(y) && x > -1280.f && x < 2560.f && y > -720.f && y < 1440.f;
}

eng::Sprite* marker(eng::Node* map, const char* image, eng::Vec2 at, int z, float scale = 1.f) {
    eng::Sprite* sprite = eng::Sprite::create(image);
    if (!sprite) return nullptr;
    sprite->setPosition(at);
    sprite->setScale(scale);
    map->addChild(sprite, z);
    return sprite;
}

}  // namespace

int LevelPreview::addObjectMarkers(eng::TMXTiledMap* map, const std::string& character, int level) {
    if (!map) return 0;
    const int chapter = levelobjects::chapterOfLevel(level);
    std::vector<std::string> portalPairs;  // in the order the level gives them their marks
    int added = 0;
    auto count = [&added](eng::Node* node) { added += node != nullptr; };

    if (const eng::TMXObjectGroup* players = map->getObjectGroup("player")) {
        const std::string image = "player/" + character + "/stay0.png";
        for (const eng::ValueMap& o : players->getObjects()) {
            const float x = float(eng::valueForKey(o, "x").asInt()),
                        y = float(eng::valueForKey(o, "y").asInt());
            if (!usable(x, y)) continue;
            // The character pictures are drawn at half size in a level (a normal player).
            eng::Sprite* player = marker(map, image.c_str(), {x, y}, kZPlayer, 0.5f * kPlayerScale);
            if (!player)
                player = marker(map, "player/player0/stay0.png", {x, y}, kZPlayer, 0.5f * kPlayerScale);
            count(player);
        }
    }

    const eng::TMXObjectGroup* obstacles = map->getObjectGroup("obstacle");
    if (!obstacles) return added;
    for (const eng::ValueMap& o : obstacles->getObjects()) {
        const std::string name = eng::valueForKey(o, "name").asString();
        const std::string type = eng::valueForKey(o, "type").asString();
        const float x = float(eng::valueForKey(o, "x").asInt()), y = float(eng::valueForKey(o, "y").asInt());
        if (!usable(x, y)) continue;
        if (name == "star") {
            count(marker(map, "obstacle/star0.png", {x, y}, kZCollectable));
        } else if (name == "key") {
            if (const char* image = KeyAward::imageForType(type))
                count(marker(map, image, {x, y}, kZCollectable));
        } else if (name == "door") {
            // (x, y) is the middle of the door's bottom edge.
            if (eng::Sprite* door = marker(map, "obstacle/door.png", {x, y}, kZDoor, kDoorScale)) {
                door->setAnchorPoint({0.5f, 0.f});
                count(door);
            }
        } else if (name == "keyDoor") {
            const char* hole = NeedKeysDoor::keyHoleImage(type);
            const std::string direction = eng::valueForKey(o, "direction").asString();
            if (!hole || !NeedKeysDoor::isDirection(direction)) continue;
            const float turn = direction == "horizontal" ? 90.f : 0.f;
            eng::Sprite* bottom = marker(map, "obstacle/doorBottom.png", {x - 3.f, y}, kZDoor);
            eng::Sprite* top = marker(map, hole, {x - 3.f, y}, kZDoor);
            if (bottom) bottom->setRotation(turn);
            if (top) top->setRotation(turn);
            count(bottom);
        } else if (name == "sting") {
            // Placed as the level places them: on the surface they stand on, turned to it.
            eng::Sprite* sting = marker(map, "obstacle/sting.png", {x, y}, kZTerrainThing);
            if (!sting) continue;
            const eng::Size s = sting->getContentSize();
            if (type == "bottom") {
                sting->setPosition(x, y + s.height / 2.f);
            } else if (type == "top") {
                sting->setRotation(180.f);
                sting->setPosition(x, y - s.height / 2.f);
            } else if (type == "left") {
                sting->setRotation(90.f);
                sting->setPosition(x + s.width / 2.f, y + s.height / 2.f);
            } else if (type == "right") {
                sting->setRotation(270.f);
                sting->setPosition(x - s.width / 2.f, y - s.height / 2.f);
            } else {
                sting->removeFromParent();
                continue;
            }
            count(sting);
        } else if (name == "moveTerra") {
            // The point stands 147 pixels above the platform.
            const std::string image = levelobjects::chapterImage("moveObstacle", chapter);
            count(marker(map, image.c_str(), {x, y - 147.f}, kZTerrainThing));
        } else if (name == "portal") {
            // The swirl in its frame, open to the push direction, with the pair's mark: which
            // portal leads to which is part of what the level is.
            if (!PortalDoor::isPushDirection(type)) continue;
            const std::string pair = eng::valueForKey(o, "value").asString();
            auto at = std::find(portalPairs.begin(), portalPairs.end(), pair);
            if (at == portalPairs.end()) at = portalPairs.insert(portalPairs.end(), pair);
            const int mark = int(at - portalPairs.begin()) % PortalDoor::kPairMarks;
            count(marker(map, "obstacle/portal.png", {x, y}, kZTerrainThing));
            if (eng::Sprite* frame = marker(map, "obstacle/portalFrame.png", {x, y}, kZTerrainThing)) {
                frame->setRotation(PortalDoor::frameRotation(type));
                const std::string markImage = "obstacle/portalMark" + std::to_string(mark) + ".png";
                if (eng::Sprite* sign = eng::Sprite::create(markImage)) {
                    const eng::Size size = frame->getContentSize();
                    sign->setPosition(size.width / 2.f - PortalDoor::kMarkFromCentre, size.height / 2.f);
                    frame->addChild(sign);
                }
            }
        } else if (name == "reversedMove") {
            count(marker(map, "obstacle/reversedObstacle.png", {x, y}, kZCollectable));
        } else if (name == "moveable" && type.size() >= 2 && type.back() == '1') {
            // The block object: its centre and size; the end point draws nothing.
            const float w = float(eng::valueForKey(o, "width").asInt());
            const float h = float(eng::valueForKey(o, "height").asInt());
            if (w < 1.f || h < 1.f || w > 1280.f || h > 1280.f) continue;
            if (SlicedSprite* block = SlicedSprite::create(
                    levelobjects::chapterImage("moveableBlock", chapter), {w, h}, 14.f)) {
                block->setPosition(x, y);
                map->addChild(block, kZTerrainThing);
                count(block);
            }
        } else if (name == "moveableSwitch") {
            count(marker(map, "obstacle/switchPlate.png", {x, y}, kZTerrainThing));
        }
    }
    return added;
}

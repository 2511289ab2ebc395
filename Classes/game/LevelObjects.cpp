/*
 * Shared helpers for the objects of a level: they read the map's "obstacle" group, choose pictures
 * by chapter, check positions and sizes, write log lines and reach the players. The lookups go
 * from the Global hub through the play layer to its managers, and a null at any step gives an
 * empty list, so callers can loop over the result without tests of their own.
 */
#include "game/LevelObjects.h"

#include <algorithm>
#include <cmath>

#include "core/Global.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/io/TMXTiledMap.h"
#include "game/GameLayer.h"
#include "game/GamePlayer.h"
#include "game/MapManager.h"
#include "game/PlayerManager.h"

namespace levelobjects {

const std::vector<eng::ValueMap>& obstacleObjects() {
    // Static because the function returns a reference, which has to stay valid after the call.
    static const std::vector<eng::ValueMap> kNone;
    GameLayer* layer = gameLayer();
    MapManager* map = layer ? layer->getMapManager() : nullptr;
    eng::TMXTiledMap* tiled = map ? map->getTiledMapInfo() : nullptr;
    const eng::TMXObjectGroup* group = tiled ? tiled->getObjectGroup("obstacle") : nullptr;
    return group ? group->getObjects() : kNone;
}

std::string levelFile() {
    return MapManager::levelFileName(Global::getInstance()->getPassIndex());
}

eng::Vec2 objectPosition(const eng::ValueMap& object) {
    // Both coordinates pass through int, so a fractional position in the map is not kept.
    return {float(eng::valueForKey(object, "x").asInt()), float(eng::valueForKey(object, "y").asInt())};
}

std::string stringProperty(const eng::ValueMap& object, const char* key) {
    return eng::valueForKey(object, key).asString();
}

int chapterOfLevel(int level) {
    if (level < 1) return 0;
    // Chapters are 19 levels long and count from 0: level 19 gives 18 / 19 = 0, level 20 gives 1,
    // and level 77 would give 4 but is held at 3. Levels below 1 count as chapter 0.
    return std::min((level - 1) / 19, 3);
}

int chapter() {
    return chapterOfLevel(Global::getInstance()->getPassIndex());
}

std::string chapterImage(const std::string& stem, int chapter) {
    // Chapter 0 has no number in its file name: the stem "door" gives "obstacle/door.png" for
    // chapter 0 and "obstacle/door2.png" for chapter 2.
    return "obstacle/" + stem + (chapter == 0 ? std::string() : std::to_string(chapter)) + ".png";
}

std::string chapterImage(const std::string& stem) {
    return chapterImage(stem, chapter());
}

bool insideWorld(const eng::Vec2& p) {
    // The limits themselves count as inside; NaN and infinities are refused.
    return std::isfinite(p.x) && std::isfinite(p.y) && p.x >= kWorldMinX && p.x <= kWorldMaxX &&
           p.y >= kWorldMinY && p.y <= kWorldMaxY;
}

bool sensibleSize(float width, float height) {
    // A side of exactly 1 or kMaxObjectSize passes, while 0.5, a negative size or NaN fails.
    return std::isfinite(width) && std::isfinite(height) && width >= 1.f && height >= 1.f &&
           width <= kMaxObjectSize && height <= kMaxObjectSize;
}

namespace {
void logObject(const char* who, size_t index, const eng::ValueMap& object, const std::string& why,
               const char* tail) {
    const eng::Vec2 p = objectPosition(object);
    // Printed as floats: an object far outside the level is past the range of an int.
    eng::log("%s: %s: obstacle object %zu \"%s\" at (%.0f, %.0f): %s%s", who, levelFile().c_str(), index,
             stringProperty(object, "name").c_str(), double(p.x), double(p.y), why.c_str(), tail);
}
}  // namespace

void skipObject(const char* who, size_t index, const eng::ValueMap& object, const std::string& why) {
    logObject(who, index, object, why, "; skipped");
}

void noteObject(const char* who, size_t index, const eng::ValueMap& object, const std::string& why) {
    logObject(who, index, object, why, "");
}

GameLayer* gameLayer() {
    // Tests for the hub first, so that asking for the layer does not go through getInstance() when
    // there is none.
    return Global::hasInstance() ? Global::getInstance()->gameLayer : nullptr;
}

const std::vector<GamePlayer*>& players() {
    static const std::vector<GamePlayer*> none;
    GameLayer* layer = gameLayer();
    PlayerManager* manager = layer ? layer->getPlayerManager() : nullptr;
    return manager ? manager->getPlayerVector() : none;
}

void alivePlayerRects(std::vector<PlayerRect>& out) {
    // Cleared first, so a caller can reuse one vector across frames. The rectangles are copies
    // taken now and do not follow a player that moves later.
    out.clear();
    for (GamePlayer* player : players())
        if (player->getStatus() == PLAYER_ALIVE) out.push_back({player, player->getPlayerImpactRect()});
}

void playEffect(const char* file) {
    if (Global::getInstance()->getIsSoubdEffectOpen())
        eng::AudioEngine::getInstance()->playEffect(file, 1.f, 0.f, 1.f);
}

}  // namespace levelobjects

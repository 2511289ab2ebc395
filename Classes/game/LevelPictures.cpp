/*
 * Lists the image files a level needs by reading its level file, without building the scene.
 * forLevel parses the map and adds the background, the tilesets, what the obstacle objects show,
 * the player's pictures and the control layer's, in that order, to a list that drops repeats.
 * prefetch walks the result and asks the texture cache for what it does not hold yet. Nothing is
 * kept between calls: the list and the portal pairs seen so far live for one forLevel call.
 */
#include "game/LevelPictures.h"

#include <algorithm>
#include <cstdio>

#include "engine/io/FileUtils.h"
#include "engine/io/TMXMapInfo.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/TextureCache.h"
#include "game/GameBgLayer.h"
#include "game/GamePlayer.h"
#include "game/KeyAward.h"
#include "game/LevelObjects.h"
#include "game/MapManager.h"
#include "game/NeedKeysDoor.h"
#include "game/PortalDoor.h"
#include "game/TeachLayer.h"

namespace {

constexpr const char* kSmoke = GamePlayer::kDestroySmoke;
constexpr int kSmokeFrames = GamePlayer::kDestroySmokeFrames;

// Keeps files in the order they were first added. A repeat leaves the earlier entry in its place,
// so shared pictures such as the smoke can be added wherever they are used.
class PictureList {
public:
    // An empty name is ignored, so a tileset without an image source adds nothing.
    void add(const std::string& file) {
        if (!file.empty() && std::find(files_.begin(), files_.end(), file) == files_.end())
            files_.push_back(file);
    }
    // The frames of a numbered animation (Global::frameAnimation): the character before the
    // first "." of the first frame's name counts up.
    void addFrames(const std::string& firstFrame, int count) {
        // The first dot of the whole path counts, so the folder names must have none. With
        // "walk0.png" and a count of 3 this adds walk0.png, walk1.png and walk2.png.
        const size_t dot = firstFrame.find('.');
        if (dot == std::string::npos || dot == 0) return;
        // A single character is replaced, so the count stops at ten frames, digits 0 to 9.
        for (int i = 0; i < count && i < 10; ++i) {
            std::string frame = firstFrame;
            frame[dot - 1] = char('0' + i);
            add(frame);
        }
    }
    // Hands the files over without copying them, which leaves the list spent; call it last.
    std::vector<std::string> take() { return std::move(files_); }

private:
    std::vector<std::string> files_;
};

// What an object of the "obstacle" group shows, by its "name" (what the managers build from it).
// Portal pairs get their marks in the order the pairs first appear (`portalPairs`).
void addObjectPictures(PictureList& list, const eng::ValueMap& object, int levelNumber,
                       std::vector<std::string>& portalPairs) {
    const std::string name = eng::valueForKey(object, "name").asString();
    const std::string type = eng::valueForKey(object, "type").asString();
    if (name == "moveable") {
        // The look comes from the number passed in, since the level being listed may not be the
        // running one.
        list.add(levelobjects::chapterImage("moveableBlock", levelobjects::chapterOfLevel(levelNumber)));
    } else if (name == "moveableSwitch") {
        list.add("obstacle/switchRail.png");
        list.add("obstacle/switchLamp.png");
        list.add("obstacle/switchPlate.png");
    } else if (name == "star") {
        list.add("obstacle/star0.png");
        list.add("effects/particle/starParticle.png");  // the texture eatStar.plist names
    } else if (name == "key") {
        // A key type without an image adds nothing, not even the smoke.
        if (const char* image = KeyAward::imageForType(type)) {
            list.add(image);  // also carried over the player's head
            list.add(GamePlayer::kHandImage);
            list.addFrames(kSmoke, kSmokeFrames);
        }
    } else if (name == "door") {
        list.add("obstacle/door.png");
        list.add("number/number0.png");
        list.addFrames(kSmoke, kSmokeFrames);
    } else if (name == "keyDoor") {
        if (const char* hole = NeedKeysDoor::keyHoleImage(type)) {
            list.add("obstacle/doorBottom.png");
            list.add(hole);
            list.addFrames(kSmoke, kSmokeFrames);
        }
    } else if (name == "sting") {
        list.add("obstacle/sting.png");
    } else if (name == "moveTerra") {
        list.add(levelobjects::chapterImage("moveObstacle", levelobjects::chapterOfLevel(levelNumber)));
    } else if (name == "portal") {
        list.add("obstacle/portal.png");
        list.add(PortalDoor::kFrameImage);
        list.add(PortalDoor::markImage(0));  // every portal's until the pairs are counted
        const std::string pair = eng::valueForKey(object, "value").asString();
        // A pair's place in portalPairs is its mark number: portals with the values "a", "b", "a"
        // get marks 0, 1 and 0. insert returns the new element's position, which is valid even
        // when the vector had to grow.
        auto at = std::find(portalPairs.begin(), portalPairs.end(), pair);
        if (at == portalPairs.end()) at = portalPairs.insert(portalPairs.end(), pair);
        list.add(PortalDoor::markImage(int(at - portalPairs.begin())));
    } else if (name == "reversedMove") {
        list.add("obstacle/reversedObstacle.png");
        list.addFrames(kSmoke, kSmokeFrames);
    }
}

}  // namespace

std::vector<std::string> LevelPictures::forLevel(int levelNumber, const std::string* equipped) {
    const std::string file = MapManager::levelFileName(levelNumber);
    // Asking first gives a number without a level file an empty list and no parse.
    if (!eng::FileUtils::getInstance()->isFileExist(file)) return {};
    // Pictures come from the tilesets and the objects; the tile layers would be most of the
    // parse (the win screen lists the next level while it opens).
    std::unique_ptr<eng::TMXMapInfo> map = eng::TMXMapInfo::parse(file, eng::TMXMapInfo::Layers::Skip);
    if (!map) return {};

    PictureList list;
    list.add(GameBgLayer::backgroundFileName(levelNumber));
    for (const eng::TMXTilesetInfo& tileset : map->getTilesets()) list.add(tileset.imageSource);
    std::vector<std::string> portalPairs;
    if (const eng::TMXObjectGroup* obstacles = map->getObjectGroup("obstacle"))
        for (const eng::ValueMap& object : obstacles->getObjects())
            addObjectPictures(list, object, levelNumber, portalPairs);

    const eng::TMXObjectGroup* players = map->getObjectGroup("player");
    if (players && !players->getObjects().empty()) {
        // The save is read only when the caller gave no name; an empty name from either source
        // becomes the fallback character.
        std::string character = equipped ? *equipped : GamePlayer::equippedCharacterName();
        if (character.empty()) character = GamePlayer::kFallbackCharacter;
        const std::string folder = "player/" + character + "/";
        list.addFrames(folder + "stay0.png", GamePlayer::kStayFrames);
        list.addFrames(folder + "walk0.png", GamePlayer::kWalkFrames);
        list.add(GamePlayer::kHandImage);
        list.addFrames(GamePlayer::kDropSmoke, GamePlayer::kDropSmokeFrames);
        list.addFrames(GamePlayer::kDestroySmoke, GamePlayer::kDestroySmokeFrames);
    }

    // The control layer, and the help card with its button in the first levels.
    list.add("gameUI/gameReset.png");
    list.add("gameUI/gamePause.png");
    if (TeachLayer::hasCardForLevel(levelNumber)) list.add("teachLayer/teachButton.png");
    list.add("gameUI/directionBtn.png");
    list.add("gameUI/directionJump.png");
    list.add("gameUI/restartLevelChance.png");
    if (TeachLayer::hasCardForLevel(levelNumber)) {
        list.add("teachLayer/blackBoard.png");
        char info[48];
        // The card's number is one below the level's: level 1 shows teachInfo0.png.
        std::snprintf(info, sizeof info, "teachLayer/teachInfo%d.png", levelNumber - 1);
        list.add(info);
        list.add("menu/payButtonBottom.png");
        list.add("menu/payButtonBottom0.png");
        list.add("menu/writeConfirm.png");
    }
    return list.take();
}

void LevelPictures::prefetch(int levelNumber, const std::string* equipped) {
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    if (cache->isSizeOnly() && !eng::graphicsDevice()) return;
    // The null callback means nobody is told when a picture is ready; the cache is the only place
    // the result shows.
    for (const std::string& file : forLevel(levelNumber, equipped))
        if (!cache->getTextureForKey(file)) cache->addImageAsync(file, nullptr);
}

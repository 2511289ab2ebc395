/*
 * Checks a level by building the real scene from a copy of the file and gathering everything that
 * looks wrong on the way. The copy goes into a temporary asset folder put first in the search
 * paths; the parsed map is inspected, then the scene is built, and its log lines, its managers'
 * lists and its on-screen controls each add faults. An unreadable, uncopied or unparsable file
 * ends the check early with one fault. The search paths and the hub's pass index are borrowed for
 * the run and put back before the return, so nothing else may rely on them meanwhile.
 */
#include "game/check/LevelCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <system_error>

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/TMXMapInfo.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "game/AwardManager.h"
#include "game/DoorManager.h"
#include "game/DoorObject.h"
#include "game/GameLayer.h"
#include "game/GameScene.h"
#include "game/KeyAward.h"
#include "game/LevelObjects.h"
#include "game/MapManager.h"
#include "game/MoveableObstacle.h"
#include "game/MoveableObstacleManager.h"
#include "game/MoveableSwitch.h"
#include "game/MoveableSwitchManager.h"
#include "game/NeedKeysDoor.h"
#include "game/PlayerManager.h"
#include "game/StarAward.h"
#include "hud/GameUILayer.h"

namespace fs = std::filesystem;

namespace levelcheck {
namespace {

constexpr int kMapColumns = 32;
constexpr int kMapRows = 18;
constexpr float kTileSize = 40.f;
constexpr float kMapWidth = kMapColumns * kTileSize;
constexpr float kMapHeight = kMapRows * kTileSize;
// The moving terrain's point stands this far above the platform (see MoveObstacle).
constexpr float kMoverDrop = 147.f;

const std::set<std::string> kGroups = {"physics", "player", "obstacle"};
const std::set<std::string> kTerrainNames = {"terraObj", "terraChain", "terraPolyBox"};
const std::set<std::string> kObstacleNames = {
    "star",           "key",   "door",      "keyDoor", "moveable",
    "moveableSwitch", "sting", "moveTerra", "portal",  "reversedMove"};

// Every log line written while the level is loaded and built.
class LogCapture {
public:
    LogCapture() { eng::setLogSink(&LogCapture::sink, this); }
    ~LogCapture() { eng::setLogSink(nullptr, nullptr); }
    // The sink holds this object's address, so a copy would collect nothing, and its destructor
    // would unhook the sink while the first object still needs it.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // Moving the vector out leaves it empty, so each call gives just the lines written since the
    // call before.
    std::vector<std::string> take() { return std::move(lines_); }

private:
    static void sink(const std::string& line, void* user) {
        // Line ends are cut here because each fault has to be one line without a trailing newline.
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        static_cast<LogCapture*>(user)->lines_.push_back(text);
    }
    std::vector<std::string> lines_;
};

// A build log line as an author reads it: without the manager's name and the temporary
// file name of the copy the check builds ("DoorManager: map/level11.tmx: obstacle ...").
std::string authorLine(const std::string& line) {
    // The file part is optional: "DoorManager: text" and "DoorManager: map/level11.tmx: text" both
    // become "text", and a line without such a prefix stays as it is. The expression is static so
    // that it is compiled once.
    static const std::regex prefix(R"(^[A-Za-z]+: (map/level[0-9]+\.tmx: )?)");
    return std::regex_replace(line, prefix, "", std::regex_constants::format_first_only);
}

// The level number the file stands for ("level11.tmx" is 11): it decides the chapter the
// scene is dressed in. Files of another name are checked as level 1... of chapter 1.
int levelNumberOf(const fs::path& path) {
    static const std::regex name(R"(level([0-9]{1,2})\.tmx)");
    std::smatch m;
    const std::string file = path.filename().string();
    // The whole name has to match, so "mylevel3.tmx" counts as level 1, while "level07.tmx" is 7.
    // A number of 0 or above kLevelCount also ends up as 1.
    if (std::regex_match(file, m, name)) {
        const int n = std::atoi(m[1].str().c_str());
        if (n >= 1 && n <= Global::kLevelCount) return n;
    }
    return 1;
}

std::string where(const eng::ValueMap& object) {
    const eng::Vec2 p = levelobjects::objectPosition(object);
    // The cast to int drops the fraction, so x 99.7 is shown as 99.
    return "\"" + levelobjects::stringProperty(object, "name") + "\" at (" + std::to_string(int(p.x)) + ", " +
           std::to_string(int(p.y)) + ")";
}

bool insideMap(float x, float y) {
    // The edges belong to the map: an object at exactly x 1280 or y 0 is inside.
    return x >= 0.f && x <= kMapWidth && y >= 0.f && y <= kMapHeight;
}

// Faults the file shows before anything is built. `missingImages` gets the tileset images
// that are not found (the build logs them once more).
void checkStructure(const eng::TMXMapInfo& map, std::vector<std::string>& faults,
                    std::vector<std::string>& missingImages) {
    if (map.getMapWidth() != kMapColumns || map.getMapHeight() != kMapRows ||
        map.getTileSize() != eng::Size(kTileSize, kTileSize))
        faults.push_back("the map is " + std::to_string(map.getMapWidth()) + " x " +
                         std::to_string(map.getMapHeight()) + " tiles of " +
                         std::to_string(int(map.getTileSize().width)) + " x " +
                         std::to_string(int(map.getTileSize().height)) +
                         " pixels; a level is one screen of 32 x 18 tiles of 40 x 40");
    auto* files = eng::FileUtils::getInstance();
    for (const eng::TMXTilesetInfo& tileset : map.getTilesets())
        if (tileset.imageSource.empty() || !files->isFileExist(tileset.imageSource)) {
            // An empty image name is recorded too, so a user of this list has to skip empty
            // entries before searching for them.
            missingImages.push_back(tileset.imageSource);
            faults.push_back("the tileset \"" + tileset.name + "\" names the image \"" + tileset.imageSource +
                             "\", which is not among the assets");
        }
    if (!map.getObjectGroup("obstacle")) faults.push_back("there is no \"obstacle\" object group");

    for (const eng::TMXObjectGroup& group : map.getObjectGroups()) {
        const std::string& name = group.getGroupName();
        const auto& objects = group.getObjects();
        if (!kGroups.count(name)) {
            // An unread group with nothing in it does no harm and is not reported.
            if (!objects.empty())
                faults.push_back("the object group \"" + name + "\" is not read by the game; its " +
                                 std::to_string(objects.size()) + " objects are skipped");
            continue;
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            const eng::ValueMap& object = objects[i];
            const std::string kind = levelobjects::stringProperty(object, "name");
            // The index counts from 0 within the group. The label is made before the position is
            // adjusted below, so a fault shows the coordinates as the file gives them.
            const std::string label = name + " object " + std::to_string(i) + " " + where(object);
            if (name == "obstacle" && !kObstacleNames.count(kind))
                faults.push_back(label + ": no level object has this name; skipped");
            if (name == "player") {
                const std::string type = levelobjects::stringProperty(object, "type");
                // The type is compared as text, so "01" is a fault although its number would be 1.
                if (type != "0" && type != "1" && type != "3")
                    faults.push_back(label + ": the size type \"" + type + "\" is not 0, 1 or 3");
            }
            // Physics objects the map manager skips say so in its own log line.
            if (name == "physics" && !kTerrainNames.count(kind)) continue;

            eng::Vec2 p = levelobjects::objectPosition(object);
            // Far-away objects are skipped by the game, with their own log line.
            if (name == "obstacle" && !levelobjects::insideWorld(p)) continue;
            // The platform is what must be on the map, not the point above it: a point at y 247 is
            // tested at 100, while one at y 100 is tested at -47 and reported. The insideWorld
            // test above uses the point as it was.
            if (kind == "moveTerra") p.y -= kMoverDrop;
            bool inside = insideMap(p.x, p.y);
            if (name == "physics") {
                // Terrain counts as inside when any part of it is: walls may run past the edges.
                const float w = float(eng::valueForKey(object, "width").asInt());
                const float h = float(eng::valueForKey(object, "height").asInt());
                // Two boxes overlap when each begins before the other ends: a wall at x -80 that
                // is 100 wide reaches x 20 and so counts as inside.
                inside = p.x <= kMapWidth && p.x + w >= 0.f && p.y <= kMapHeight && p.y + h >= 0.f;
                for (const eng::Value& point : eng::valueForKey(object, "polylinePoints").asValueVector()) {
                    const eng::ValueMap& q = point.asValueMap();
                    // The points are offsets from the object. Only the size of the y offset is
                    // used, so -40 and 40 both mean 40 pixels up. One point on the map is enough
                    // to make the whole line count as inside.
                    inside = inside || insideMap(p.x + float(eng::valueForKey(q, "x").asInt()),
                                                 p.y + std::abs(float(eng::valueForKey(q, "y").asInt())));
                }
            }
            if (!inside) faults.push_back(label + ": it lies outside the map");
        }
    }
}

// Faults of the level as the managers built it.
void checkBuiltLevel(GameLayer& layer, std::vector<std::string>& faults) {
    // The counts come from the managers' lists rather than the file, so an object that a manager
    // skipped is missing here as it would be in play.
    const size_t stars = layer.getAwardManager()->getStarAwardVec().size();
    if (stars != 3)
        faults.push_back(std::to_string(stars) + (stars == 1 ? " star" : " stars") +
                         " to take; a level has 3");

    const size_t players = layer.getPlayerManager()->getPlayerVector().size();
    if (players == 0) faults.push_back("no spawn point: the level has no player");

    const auto& doors = layer.getDoorManager()->getDoorVec();
    if (doors.empty()) {
        faults.push_back("no exit door: the level is won at its first frame");
    } else {
        int enter = 0;
        // The places of all exit doors are added up: doors taking 1 and 2 players need 3, which is
        // a fault in a level with 2. With no players at all the comparison is left out, because
        // the missing spawn point has been reported already.
        for (const DoorObject* door : doors) enter += door->getNeedPlayerEnterNum();
        if (enter == 0)
            faults.push_back(
                "the exit doors take no player (\"enter\" 0): the level is won at its first frame");
        else if (players > 0 && size_t(enter) > players)
            faults.push_back("the exit doors take " + std::to_string(enter) + " players, but the level has " +
                             std::to_string(players));
    }

    std::map<std::string, int> keys, keyDoors;
    for (const KeyAward* key : layer.getAwardManager()->getKeyAwardVec()) ++keys[key->getKeyType()];
    for (const NeedKeysDoor* door : layer.getDoorManager()->getKeyDoorVec()) ++keyDoors[door->getKeyType()];
    for (const char* kind : {"gold", "silver", "copper"}) {
        // Indexing the map adds a zero for a kind that does not occur, so a level without keys and
        // locked doors compares 0 with 0 and reports nothing.
        const int k = keys[kind], d = keyDoors[kind];
        // With 2 gold keys and 1 gold door, the difference of 1 is reported as "1 key opens
        // nothing". The kinds are compared separately, so a spare silver key does not make up for
        // a missing gold one.
        if (k > d)
            faults.push_back(std::to_string(k) + " " + kind + (k == 1 ? " key" : " keys") + " but " +
                             std::to_string(d) + " " + kind + " locked " + (d == 1 ? "door" : "doors") +
                             ": a key opens one door of its kind, so " + std::to_string(k - d) +
                             (k - d == 1 ? " key opens" : " keys open") + " nothing");
        else if (d > k)
            faults.push_back(std::to_string(d) + " " + kind + " locked " + (d == 1 ? "door" : "doors") +
                             " but " + std::to_string(k) + " " + kind + (k == 1 ? " key" : " keys") + ": " +
                             std::to_string(d - k) + (d - k == 1 ? " door has" : " doors have") + " no key");
    }

    // Switches linked to nothing and portals without a partner are noted by their managers
    // (build log); a block that no switch drives is only seen from here.
    std::set<const MoveableObstacle*> driven;
    // Collects every block that some switch drives. A set is used because several switches may
    // share a block, and the test below needs only membership.
    for (const MoveableSwitch* button : layer.getMoveableSwitchManager()->getSwitchVec())
        for (const MoveableObstacle* block : button->getLinkedBlocks()) driven.insert(block);
    for (const MoveableObstacle* block : layer.getMoveabaleObstacleMng()->getMoveObstacle())
        if (!driven.count(block))
            faults.push_back("the block with \"linkType\" \"" + block->getLinkType() +
                             "\" and \"presType\" \"" + block->getPressType() + "\" is moved by no switch");
}

// Exit doors, stars and keys that the on-screen controls hide: the player cannot see them, and
// a finger on the control covers them too.
void checkUnderControls(GameLayer& layer, const GameUILayer& ui, std::vector<std::string>& faults) {
    struct Control {
        const eng::Node* node;
        const char* name;
    };
    const Control controls[] = {
        {ui.getLeftControl(), "the left arrow"},   {ui.getRightControl(), "the right arrow"},
        {ui.getJumpControl(), "the jump button"},  {ui.getResetButton(), "the restart button"},
        {ui.getPauseButton(), "the pause button"}, {ui.getTeachButton(), "the help button"},
    };
    // `at` is where the level file puts the object, as an author looks it up.
    auto report = [&](const std::string& what, const eng::Vec2& at, const eng::Rect& rect) {
        for (const Control& control : controls) {
            // A control can be null; it then hides nothing.
            if (!control.node) continue;
            // Each control is judged alone: an object 20% under one and 20% under another passes.
            // Both rectangles are used as given, so they have to be in the same coordinates.
            const float covered = coveredFraction(rect, control.node->getBoundingBox());
            // Exactly a quarter still passes; only more than that is a fault.
            if (covered <= kMostCovered) continue;
            faults.push_back(what + " at (" + std::to_string(int(std::lround(at.x))) + ", " +
                             std::to_string(int(std::lround(at.y))) + ") is " +
                             std::to_string(int(std::lround(covered * 100.f))) + "% under " + control.name +
                             "; a quarter at most may be");
        }
    };
    for (const DoorObject* door : layer.getDoorManager()->getDoorVec()) {
        const eng::Rect rect = door->getImageRect();
        // A door is reported by the middle of its lower edge, whereas stars and keys below are
        // reported by their centre.
        report("the exit door", {rect.getMidX(), rect.getMinY()}, rect);
    }
    for (const StarAward* star : layer.getAwardManager()->getStarAwardVec()) {
        const eng::Rect rect = star->getStarRect();
        report("the star", {rect.getMidX(), rect.getMidY()}, rect);
    }
    for (const KeyAward* key : layer.getAwardManager()->getKeyAwardVec()) {
        const eng::Rect rect = key->getKeyRect();
        report("the " + key->getKeyType() + " key", {rect.getMidX(), rect.getMidY()}, rect);
    }
}

}  // namespace

float coveredFraction(const eng::Rect& object, const eng::Rect& cover) {
    const float area = object.size.width * object.size.height;
    // Written as a negated comparison so that an area that is not a number returns 0 as well, and
    // nothing is divided by zero.
    if (!(area > 0.f)) return 0.f;
    // The overlap runs from the larger minimum to the smaller maximum. For an object from (0, 0)
    // to (40, 40) and a cover from (30, 0) to (130, 100) it is 10 wide and 40 high: 400 of 1600,
    // so 0.25.
    const float w = std::min(object.getMaxX(), cover.getMaxX()) - std::max(object.getMinX(), cover.getMinX());
    const float h = std::min(object.getMaxY(), cover.getMaxY()) - std::max(object.getMinY(), cover.getMinY());
    // The sides are tested one by one because two negative ones would multiply to a positive area
    // for rectangles that lie apart on both axes.
    if (w <= 0.f || h <= 0.f) return 0.f;
    return w * h / area;
}

std::vector<std::string> checkLevelFile(const std::string& path) {
    std::vector<std::string> faults;
    std::error_code error;
    // The overloads with an error code are used throughout, so a bad path becomes a fault in the
    // list instead of an exception.
    const fs::path file = fs::absolute(path, error);
    if (error || !fs::is_regular_file(file, error)) {
        faults.push_back("cannot be read: it is not a level file (missing, a folder or a device)");
        return faults;
    }
    const std::string text = eng::FileUtils::getInstance()->getStringFromFile(file.string());

    // The game finds a level as "map/levelN.tmx" among the assets: a copy in a folder of its
    // own, searched first, is found exactly so, and its tileset image path resolves as the
    // committed level's does.
    const int level = levelNumberOf(file);
    // mkdtemp overwrites the X characters in place, so this has to be a writable array, and folder
    // points into it.
    char folderTemplate[] = "/tmp/jumpgame-check-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) {
        faults.push_back("cannot be checked: no temporary folder for the copy");
        return faults;
    }
    const fs::path copy = fs::path(folder) / "map" / ("level" + std::to_string(level) + ".tmx");
    fs::create_directories(copy.parent_path(), error);
    if (error || !eng::FileUtils::writeFileAtomically(copy.string(), text)) {
        // The folder exists from here on, so this early return has to remove it. The search paths
        // are still unchanged at this point.
        fs::remove_all(folder, error);
        faults.push_back("cannot be checked: the copy in a temporary folder cannot be written");
        return faults;
    }
    auto* files = eng::FileUtils::getInstance();
    // Taken by value, so the original list survives setSearchPaths and can be put back at the end.
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    std::vector<std::string> checkPaths = searchPaths;
    checkPaths.insert(checkPaths.begin(), folder);
    files->setSearchPaths(checkPaths);

    {
        // The capture lives in a block of its own, so logging is released before the paths are
        // restored and the folder is deleted.
        LogCapture log;
        auto map = eng::TMXMapInfo::parse(MapManager::levelFileName(level));
        if (!map) {
            std::vector<std::string> lines = log.take();
            // When parsing fails, the last captured line is taken as the reason; without any line
            // a general text is used.
            faults.push_back("cannot be parsed: " +
                             (lines.empty() ? std::string("not a tiled map") : authorLine(lines.back())));
        } else {
            std::vector<std::string> missingImages;
            checkStructure(*map, faults, missingImages);
            Global* hub = Global::getInstance();
            const int passIndex = hub->getPassIndex();
            // Selects which level the scene builds, so it has to match the number in the copy's
            // name and be set before the scene is made. The old index is restored below.
            hub->setPassIndex(level);
            // The scene is never run here, so this reference is what keeps it alive while its
            // managers are read.
            eng::RefPtr<eng::Scene> scene(GameScene::scene());
            // Nothing was taken after the successful parse, so these lines cover both the parse
            // and the build.
            for (const std::string& line : log.take()) {
                bool known = false;
                // Searching for an empty string succeeds in any line, so without the emptiness
                // test one tileset lacking an image name would hide every log line.
                for (const std::string& image : missingImages)
                    known = known || (!image.empty() && line.find(image) != std::string::npos);
                if (!known) faults.push_back(authorLine(line));
            }
            if (!scene) {
                faults.push_back("the level scene cannot be built from it");
            } else if (GameLayer* layer = hub->gameLayer) {
                checkBuiltLevel(*layer, faults);
                if (hub->gameUILayer) checkUnderControls(*layer, *hub->gameUILayer, faults);
            }
            // The check's scene goes now, not at some later frame; the running level (if any)
            // is the caller's.
            scene = nullptr;
            // The autoreleased leftovers of the build go now, while the pass index, the search
            // paths and the log capture are still those of the check.
            eng::AutoreleasePool::instance().drain();
            hub->setPassIndex(passIndex);
            // Lines written while the scene was torn down are no faults of the level and are
            // dropped.
            log.take();
        }
    }
    // Reached on the parse failure path too, so the caller gets its own search paths back whatever
    // the level was like.
    files->setSearchPaths(searchPaths);
    fs::remove_all(folder, error);
    return faults;
}

}  // namespace levelcheck

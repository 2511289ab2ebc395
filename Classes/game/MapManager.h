// Loads the level file of the hub's level number, shows it, and builds the level's terrain as
// fixtures of one static body. The other managers read their objects from the map it loaded.
//
// Terrain objects (group "physics"):
//   "terraObj"      rectangle from ("x", "y") of "width" x "height"; a non-empty "type" becomes
//                   the fixture's role text
//   "terraChain"    edge chain through the polyline points; "type" "loop" closes it
//   "terraPolyBox"  solid convex polygon through the polyline points
// Every terrain fixture is frictionless, without bounce, density 1.
#pragma once

#include <box2d/box2d.h>

#include <deque>
#include <string>

#include "engine/core/Node.h"
#include "engine/io/Value.h"

namespace eng {
class TMXObjectGroup;
class TMXTiledMap;
}  // namespace eng

class MapManager : public eng::Node {
public:
    // Loads "map/level%d.tmx" for the hub's passIndex into the hub's gameLayer world. The
    // argument has no effect. Null (the loader logs why, and one more line names the level)
    // when the file cannot be loaded.
    static MapManager* create(int unused);
    bool init(int unused);
    ~MapManager() override;

    // "map/level%d.tmx" for level n.
    static std::string levelFileName(int levelNumber);

    eng::TMXTiledMap* getTiledMapInfo() const { return tiledMap_; }
    void MapUpdate(float dt) {}

    // The static body that holds every terrain fixture (null before building).
    b2Body* getTerrainBody() const { return terrainBody_; }

    // Builds the terrain of a "physics" group into `world`: one static body at the origin, one
    // fixture per object it knows (others are skipped with a log line). Returns the body.
    b2Body* buildTerrain(b2World* world, const eng::TMXObjectGroup& physics);

private:
    bool addTerrainObject(b2Body* body, const eng::ValueMap& object, size_t index);
    // A copy of a terrain type text that lives as long as this manager.
    const char* keepTypeText(const std::string& text);

    eng::TMXTiledMap* tiledMap_ = nullptr;
    b2Body* terrainBody_ = nullptr;
    // Fixture user data points into these; a deque keeps earlier texts where they are.
    std::deque<std::string> typeTexts_;
};

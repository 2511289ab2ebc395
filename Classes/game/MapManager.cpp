/*
 * Loads the running level's map and turns its "physics" objects into Box2D fixtures. init needs
 * the hub's level number and a game layer whose world already exists; it loads the map first and
 * then has buildTerrain create one static body. addTerrainObject checks each object and adds its
 * fixtures, or logs why it was skipped, so one bad object does not stop the rest. Role texts are
 * stored in the manager because the fixtures point at them.
 */
#include "game/MapManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/io/TMXTiledMap.h"
#include "game/GameLayer.h"
#include "game/GamePhysics.h"

using gamephysics::kPixelsPerMetre;

namespace {

// Polyline points in metres: ((px + X) / 32, (|py| + Y) / 32). Level files put a polyline's
// origin at its lowest point, so the file's upward offsets (negative y) become heights above
// it; a point below the origin is mirrored above it. `inside` turns false when a point lies
// outside the level's world.
std::vector<b2Vec2> polylineVertices(const eng::ValueMap& object, bool& inside) {
    // Worked example: an origin of (100, 64) and a polyline point of (60, -32) give ((60 + 100) /
    // 32, (32 + 64) / 32) = (5, 3) metres.
    const float x = float(eng::valueForKey(object, "x").asInt());
    const float y = float(eng::valueForKey(object, "y").asInt());
    std::vector<b2Vec2> vertices;
    for (const eng::Value& point : eng::valueForKey(object, "polylinePoints").asValueVector()) {
        const eng::ValueMap& p = point.asValueMap();
        const float px = float(eng::valueForKey(p, "x").asInt());
        const float py = float(eng::valueForKey(p, "y").asInt());
        // Tested before repeats are dropped, and once false it stays false, so one stray point
        // rejects the whole object.
        inside = inside && gamephysics::insideLevelWorld(px + x, std::fabs(py) + y);
        b2Vec2 v((px + x) / kPixelsPerMetre, (std::fabs(py) + y) / kPixelsPerMetre);
        // Box2D refuses chains with repeated neighbouring points.
        if (!vertices.empty() && b2DistanceSquared(vertices.back(), v) <= b2_linearSlop * b2_linearSlop)
            continue;
        // Each point is compared with the last one kept. Coordinates are whole pixels and one
        // pixel is 0.03125 m, far above Box2D's slop, so only exact repeats are dropped.
        vertices.push_back(v);
    }
    return vertices;
}

// At least three points that are not all on one line.
bool spansArea(const std::vector<b2Vec2>& v) {
    // Tries every pair of edges from the first point. The cross product is twice a triangle's
    // area; the smallest one whole pixels can give is 1/1024, about 0.00098, which clears the
    // threshold. Fewer than three points yield no pair and so false.
    for (size_t i = 1; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j)
            if (std::fabs(b2Cross(v[i] - v[0], v[j] - v[0])) > 1e-4f) return true;
    return false;
}

// The definition only points at the shape, so the shape must live until CreateFixture has cloned
// it.
b2FixtureDef terrainFixture(const b2Shape* shape) {
    b2FixtureDef def;
    def.shape = shape;
    def.friction = 0.f;
    def.restitution = 0.f;
    def.density = 1.f;
    return def;
}

}  // namespace

MapManager* MapManager::create(int unused) {
    return eng::createObject<MapManager>(unused);
}

MapManager::~MapManager() = default;

std::string MapManager::levelFileName(int levelNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "map/level%d.tmx", levelNumber);
    return name;
}

bool MapManager::init(int) {
    if (!Node::init()) return false;
    Global* hub = Global::getInstance();
    const std::string file = levelFileName(hub->getPassIndex());
    tiledMap_ = eng::TMXTiledMap::create(file);
    if (!tiledMap_) {
        eng::log("MapManager: level %d has no usable level file (%s)", hub->getPassIndex(), file.c_str());
        return false;
    }
    addChild(tiledMap_);

    // The world belongs to the game layer, so the layer must be registered in the hub before this
    // runs.
    b2World* world = hub->gameLayer ? hub->gameLayer->getB2PhysicWorld() : nullptr;
    if (!world) {
        eng::log("MapManager: no level world to build the terrain of %s in", file.c_str());
        return false;
    }
    // A map without the group still gets its terrain body, only without fixtures, so
    // getTerrainBody is not null after a successful init.
    static const eng::TMXObjectGroup kNoObjects;
    const eng::TMXObjectGroup* physics = tiledMap_->getObjectGroup("physics");
    if (!physics) eng::log("MapManager: %s has no \"physics\" object group", file.c_str());
    buildTerrain(world, physics ? *physics : kNoObjects);
    return true;
}

b2Body* MapManager::buildTerrain(b2World* world, const eng::TMXObjectGroup& physics) {
    b2BodyDef bodyDef;
    bodyDef.type = b2_staticBody;
    // With the body at the origin and unrotated, the fixtures' local coordinates are world metres,
    // so shapes need no offset.
    bodyDef.position.Set(0.f, 0.f);
    terrainBody_ = world->CreateBody(&bodyDef);
    const auto& objects = physics.getObjects();
    for (size_t i = 0; i < objects.size(); ++i) addTerrainObject(terrainBody_, objects[i], i);
    return terrainBody_;
}

// The pointer stays good because texts are only appended, never removed or changed. In a vector,
// growth would move the strings and leave the fixtures pointing at freed memory.
const char* MapManager::keepTypeText(const std::string& text) {
    typeTexts_.push_back(text);
    return typeTexts_.back().c_str();
}

// Returns true only when the object got its fixtures; each refusal logs one line with the object's
// index in the group.
bool MapManager::addTerrainObject(b2Body* body, const eng::ValueMap& object, size_t index) {
    const std::string name = eng::valueForKey(object, "name").asString();
    const std::string type = eng::valueForKey(object, "type").asString();
    const float x = float(eng::valueForKey(object, "x").asInt());
    const float y = float(eng::valueForKey(object, "y").asInt());
    auto outside = [&] {
        eng::log("MapManager: physics object %zu (%s) lies outside the level's world; skipped", index,
                 name.c_str());
        return false;
    };

    if (name == "terraObj") {
        const float w = float(eng::valueForKey(object, "width").asInt());
        const float h = float(eng::valueForKey(object, "height").asInt());
        // The origin corner and the one opposite must both be inside. This comes before the area
        // check, so an empty rectangle outside the world is reported as outside.
        if (!gamephysics::insideLevelWorld(x, y) || !gamephysics::insideLevelWorld(x + w, y + h))
            return outside();
        if (w <= 0.f || h <= 0.f) {
            eng::log("MapManager: physics object %zu (terraObj) has no area; skipped", index);
            return false;
        }
        // Pixels become metres here: x 64, y 32, width 96 and height 32 give the corners (2, 1),
        // (5, 1), (5, 2) and (2, 2).
        const b2Vec2 corners[4] = {gamephysics::toMetres(x, y), gamephysics::toMetres(x + w, y),
                                   gamephysics::toMetres(x + w, y + h), gamephysics::toMetres(x, y + h)};
        b2PolygonShape shape;
        shape.Set(corners, 4);
        b2FixtureDef def = terrainFixture(&shape);
        // The role must be in the definition before CreateFixture, which copies the user data into
        // the fixture.
        if (!type.empty()) gamephysics::setFixtureRole(def, keepTypeText(type));
        body->CreateFixture(&def);
        return true;
    }

    if (name == "terraChain") {
        bool inside = gamephysics::insideLevelWorld(x, y);
        std::vector<b2Vec2> v = polylineVertices(object, inside);
        if (!inside) return outside();
        const bool loop = type == "loop";
        // Counted after repeats are dropped: a loop needs three distinct neighbours, an open chain
        // two, which the ghost vertices below also rely on.
        if (v.size() < (loop ? 3u : 2u)) {
            eng::log("MapManager: physics object %zu (terraChain) has too few points; skipped", index);
            return false;
        }
        // Box2D's chains collide on one side only (the right of the walking direction); the
        // level files expect solid lines, so each chain gets a twin running the other way.
        // The first fixture is the chain as drawn.
        for (int pass = 0; pass < 2; ++pass) {
            // A fresh shape for each pass, since a Box2D chain shape can be filled only once.
            b2ChainShape shape;
            const int32 n = int32(v.size());
            if (loop) {
                shape.CreateLoop(v.data(), n);
            } else {
                // Ghost vertices continue the end segments straight on.
                const b2Vec2 prev = v[0] + (v[0] - v[1]);
                // For an end segment from (3, 2) to (5, 2) the ghost is (7, 2).
                const b2Vec2 next = v[n - 1] + (v[n - 1] - v[n - 2]);
                shape.CreateChain(v.data(), n, prev, next);
            }
            b2FixtureDef def = terrainFixture(&shape);
            body->CreateFixture(&def);
            // Turns the walking direction, and with it the colliding side, for the second pass.
            std::reverse(v.begin(), v.end());
        }
        return true;
    }

    if (name == "terraPolyBox") {
        bool inside = gamephysics::insideLevelWorld(x, y);
        std::vector<b2Vec2> v = polylineVertices(object, inside);
        if (!inside) return outside();
        // Box2D asserts on too many vertices or a polygon without area, so both are refused here.
        if (v.size() > size_t(b2_maxPolygonVertices) || !spansArea(v)) {
            eng::log(
                "MapManager: physics object %zu (terraPolyBox) needs 3 to %d points around an area; skipped",
                index, b2_maxPolygonVertices);
            return false;
        }
        b2PolygonShape shape;
        // Set builds the convex hull, so the order of the points does not matter and a dent in the
        // outline is filled.
        shape.Set(v.data(), int32(v.size()));
        b2FixtureDef def = terrainFixture(&shape);
        body->CreateFixture(&def);
        return true;
    }

    eng::log("MapManager: physics object %zu has the unknown name \"%s\"; skipped", index, name.c_str());
    return false;
}

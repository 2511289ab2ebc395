// Level files as the engine reads them: the TMX parser, then the drawable map (tilesets,
// textures, tile batches) drawn once.
#include <cstdlib>

#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/TMXMapInfo.h"
#include "engine/io/TMXTiledMap.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string xml(reinterpret_cast<const char*>(data), size);
    auto info = eng::TMXMapInfo::parseString(xml, "map", "fuzz.tmx");
    if (!info) return 0;

    // What the loader promises, whatever the file said.
    if (info->getMapWidth() > eng::TMXMapInfo::kMaxTilesPerSide ||
        info->getMapHeight() > eng::TMXMapInfo::kMaxTilesPerSide)
        std::abort();
    for (const eng::TMXLayerInfo& layer : info->getLayers()) {
        if (layer.gids.size() != size_t(layer.width) * size_t(layer.height)) std::abort();
        for (int row = 0; row < layer.height; ++row)
            for (int col = 0; col < layer.width; ++col) {
                const eng::TMXTilesetInfo* ts = info->tilesetForGid(layer.gidAt(col, row));
                if (ts) (void)ts->rectForGid(layer.gidAt(col, row));
            }
    }
    size_t objects = 0;
    for (const eng::TMXObjectGroup& group : info->getObjectGroups()) {
        for (const eng::ValueMap& object : group.getObjects()) {
            ++objects;
            for (const char* key : {"x", "y", "width", "height"}) (void)eng::valueForKey(object, key).asInt();
            for (const eng::Value& p : eng::valueForKey(object, "polylinePoints").asValueVector())
                (void)eng::valueForKey(p.asValueMap(), "x").asInt();
        }
    }
    if (objects > size_t(eng::TMXMapInfo::kMaxObjects)) std::abort();

    // The same file as the game loads it: tilesets and images through the search paths.
    fuzz::writeAsset("map/fuzz.tmx", data, size);
    if (eng::TMXTiledMap* map = eng::TMXTiledMap::create("map/fuzz.tmx")) {
        eng::Director::getInstance()->getRunningScene()->addChild(map);
        fuzz::stepFrames(1);
        map->removeFromParent();
    }
    eng::AutoreleasePool::instance().drain();
    return 0;
}

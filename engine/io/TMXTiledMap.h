// A tiled map as a node: draws its tile layers, in file order, as textured quads through the
// renderer (one batch per layer and tileset), and hands out the object groups. Content size is
// the map's size in pixels, anchor (0, 0), drawn unscaled: one map pixel is one design pixel.
// Headless it loads the same file and tileset images (their sizes) and submits the same
// batches, which the null renderer only counts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/io/TMXMapInfo.h"
#include "engine/render/Renderer.h"

namespace eng {

class Texture2D;

class TMXTiledMap : public Node {
public:
    // Null and one log line when the file is missing or cannot be parsed (see TMXMapInfo).
    // A tileset image that cannot be loaded is logged by the texture cache and its tiles are
    // left out of the picture; the map and its objects are still there.
    static TMXTiledMap* create(const std::string& tmxFile);
    bool initWithTMXFile(const std::string& tmxFile);
    ~TMXTiledMap() override;

    // Null when the map has no group of this name.
    TMXObjectGroup* getObjectGroup(const std::string& groupName);
    const std::vector<TMXObjectGroup>& getObjectGroups() const { return info_->getObjectGroups(); }
    const TMXMapInfo& getMapInfo() const { return *info_; }
    const Value& getProperty(const std::string& key) const {
        return valueForKey(info_->getProperties(), key);
    }

    // In tiles.
    Size getMapSize() const { return {float(info_->getMapWidth()), float(info_->getMapHeight())}; }
    const Size& getTileSize() const { return info_->getTileSize(); }

    // Showing and hiding a tile layer by name; false when there is none of that name.
    bool setLayerVisible(const std::string& layerName, bool visible);
    bool isLayerVisible(const std::string& layerName) const;
    // Tiles that are drawn per frame (visible layers, tilesets with a texture).
    size_t getDrawnTileCount() const;

    void draw(Renderer& renderer, const AffineTransform& transform) override;

    TMXTiledMap();

private:
    // The tiles of one layer that share one tileset texture, as quads in node space.
    struct Batch {
        size_t layer = 0;
        RefPtr<Texture2D> texture;
        std::vector<Vertex> local;  // 4 per tile: bottom-left, bottom-right, top-left, top-right
        TrianglesCommand command;
    };
    void buildBatches();

    std::unique_ptr<TMXMapInfo> info_;
    std::vector<bool> layerVisible_;
    std::vector<Batch> batches_;
};

}  // namespace eng

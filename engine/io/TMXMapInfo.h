// Tiled-map (TMX) files parsed into plain data, without touching textures, so tools and tests
// can read a level headless. Orthogonal maps only; tilesets embedded or in .tsx files; tile
// layers in CSV, XML, base64, base64+zlib or base64+gzip.
//
// Objects are handed out as key/value maps in the game's coordinates (see TMXObjectGroup).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/io/Value.h"

namespace eng {

// Gid bits Tiled uses for flipped tiles; the rest of the gid is the tile number.
inline constexpr uint32_t TMX_FLIPPED_HORIZONTALLY = 0x80000000u;
inline constexpr uint32_t TMX_FLIPPED_VERTICALLY = 0x40000000u;
inline constexpr uint32_t TMX_FLIPPED_DIAGONALLY = 0x20000000u;
inline constexpr uint32_t TMX_FLIPPED_MASK = 0xe0000000u;

struct TMXTilesetInfo {
    std::string name;
    uint32_t firstGid = 1;
    Size tileSize;
    int spacing = 0;
    int margin = 0;
    int columns = 0;    // from the file, or from the image width
    int tileCount = 0;  // 0 when unknown
    Vec2 tileOffset;    // Tiled's tileoffset, pixels, y down
    // The image as a path the file utilities can open (relative to the map or .tsx folder).
    std::string imageSource;
    Size imageSize;  // as declared in the file (0 when absent)

    // Rectangle of the tile in the image, pixels, origin at the image's top-left; the gid's
    // flip bits are ignored.
    Rect rectForGid(uint32_t gid) const;
};

struct TMXLayerInfo {
    std::string name;
    int width = 0;   // tiles
    int height = 0;  // tiles
    // width * height gids, row by row from the top row; flip bits kept.
    std::vector<uint32_t> gids;
    bool visible = true;
    float opacity = 1.f;
    Vec2 offset;  // pixels, y down
    ValueMap properties;

    uint32_t gidAt(int column, int row) const {
        return column >= 0 && row >= 0 && column < width && row < height ? gids[row * width + column] : 0;
    }
};

// A named group of objects. Each object is a map with
//   "name", "type" (text, empty when absent),
//   "x", "y", "width", "height" (whole pixels; "y" is the object's bottom edge measured upwards
//     from the bottom of the map: mapHeight - tmxY - height),
//   "polylinePoints" / "polygonPoints" (for polyline / polygon objects: vectors of {"x", "y"}
//     maps, offsets from the object's position in whole pixels, y downwards as in the file),
//   and every custom property as text (a property overrides a key of the same name).
class TMXObjectGroup {
public:
    const std::string& getGroupName() const { return name_; }
    const std::vector<ValueMap>& getObjects() const { return objects_; }
    // The first object with this "name", or an empty map.
    ValueMap getObject(const std::string& objectName) const;
    const ValueMap& getProperties() const { return properties_; }
    const Value& getProperty(const std::string& key) const { return valueForKey(properties_, key); }

private:
    friend struct TMXParser;
    std::string name_;
    ValueMap properties_;
    std::vector<ValueMap> objects_;
};

class TMXMapInfo {
public:
    // Limits for level files (docs/limits.md). A level is 32 x 18 tiles with two layers and a
    // few dozen objects; these leave ample room and keep a hostile file from asking for
    // gigabytes. Over a limit the map is refused (objects and points: the file is refused
    // too, since a level cut short would play wrong).
    static constexpr size_t kMaxFileBytes = size_t(4) << 20;
    static constexpr size_t kMaxTilesetFileBytes = size_t(1) << 20;
    static constexpr int kMaxTilesPerSide = 256;
    static constexpr int64_t kMaxTilesInAllLayers = 262144;  // four layers of 256 x 256
    static constexpr int kMaxLayers = 32;
    static constexpr int kMaxTilesets = 32;
    static constexpr int kMaxTileSize = 1024;  // pixels
    static constexpr int kMaxObjects = 4096;   // in all groups
    static constexpr int kMaxPointsPerObject = 1024;

    // Layers::Skip leaves the tile layers out (getLayers() is empty, their data is neither
    // decoded nor checked): for readers that only want the tilesets and objects, such as a
    // level's picture list, the tile data is most of the work.
    enum class Layers { Read, Skip };

    // Parses a map found through the search paths. Null and one log line naming the file when
    // it is missing, not well-formed, not orthogonal, over a limit above, or holds data that
    // cannot be decoded.
    static std::unique_ptr<TMXMapInfo> parse(const std::string& filename, Layers layers = Layers::Read);
    // The same for a document in memory; baseDir is the folder relative file names (tilesets,
    // images) are taken from, sourceName names the document in the log line.
    static std::unique_ptr<TMXMapInfo> parseString(const std::string& xml, const std::string& baseDir,
                                                   const std::string& sourceName,
                                                   Layers layers = Layers::Read);

    const std::string& getFilename() const { return filename_; }
    int getMapWidth() const { return mapWidth_; }    // tiles
    int getMapHeight() const { return mapHeight_; }  // tiles
    const Size& getTileSize() const { return tileSize_; }
    Size getMapSizeInPixels() const { return {mapWidth_ * tileSize_.width, mapHeight_ * tileSize_.height}; }

    const std::vector<TMXTilesetInfo>& getTilesets() const { return tilesets_; }
    // Tile layers in file order (the order they are drawn in).
    const std::vector<TMXLayerInfo>& getLayers() const { return layers_; }
    const TMXLayerInfo* getLayer(const std::string& name) const;
    const std::vector<TMXObjectGroup>& getObjectGroups() const { return objectGroups_; }
    // Null when the map has no group of this name.
    const TMXObjectGroup* getObjectGroup(const std::string& name) const;
    TMXObjectGroup* getObjectGroup(const std::string& name) {
        return const_cast<TMXObjectGroup*>(static_cast<const TMXMapInfo*>(this)->getObjectGroup(name));
    }
    const ValueMap& getProperties() const { return properties_; }

    // The tileset a gid belongs to (the one with the greatest firstGid not above it), or null.
    const TMXTilesetInfo* tilesetForGid(uint32_t gid) const;

private:
    friend struct TMXParser;
    std::string filename_;
    int mapWidth_ = 0;
    int mapHeight_ = 0;
    Size tileSize_;
    std::vector<TMXTilesetInfo> tilesets_;
    std::vector<TMXLayerInfo> layers_;
    std::vector<TMXObjectGroup> objectGroups_;
    ValueMap properties_;
};

}  // namespace eng

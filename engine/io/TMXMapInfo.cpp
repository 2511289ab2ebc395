/*
 * Reads a Tiled level's XML into one TMXMapInfo and answers lookups on it. parse loads the text
 * and passes it to parseString, which walks the document with a TMXParser that writes straight
 * into the map's private fields. readMap must settle the map size before it visits the child
 * elements, because layers take their default size and objects their flipped y from it. A failure
 * is passed up as false and drops the half-filled map, so a caller gets a complete map or null.
 * Layer, group and tileset lookups return pointers into the map's own vectors, which hold only
 * while the map lives.
 */
#include "engine/io/TMXMapInfo.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pugixml.hpp>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace eng {

// Tiles are numbered row by row from the image's top-left. With firstGid 1, 8 columns, 32 x 32
// tiles and no margin or spacing, gid 10 becomes id 9, column 1, row 1, so the rectangle starts at
// (32, 32).
Rect TMXTilesetInfo::rectForGid(uint32_t gid) const {
    // The flip bits go before the subtraction, as they would otherwise swamp the tile number. The
    // arithmetic is unsigned, so the gid must not lie below firstGid; tilesetForGid picks a
    // tileset for which that holds.
    uint32_t id = (gid & ~TMX_FLIPPED_MASK) - firstGid;
    // An unknown column count is taken as 1, which keeps the divisions below from dividing by
    // zero.
    int cols = columns > 0 ? columns : 1;
    int col = static_cast<int>(id % static_cast<uint32_t>(cols));
    int row = static_cast<int>(id / static_cast<uint32_t>(cols));
    return {margin + col * (tileSize.width + spacing), margin + row * (tileSize.height + spacing),
            tileSize.width, tileSize.height};
}

ValueMap TMXObjectGroup::getObject(const std::string& objectName) const {
    for (const ValueMap& object : objects_)
        if (valueForKey(object, "name").asString() == objectName) return object;
    return {};
}

// Layer names need not be unique; the first in file order wins.
const TMXLayerInfo* TMXMapInfo::getLayer(const std::string& name) const {
    for (const TMXLayerInfo& layer : layers_)
        if (layer.name == name) return &layer;
    return nullptr;
}

const TMXObjectGroup* TMXMapInfo::getObjectGroup(const std::string& name) const {
    for (const TMXObjectGroup& group : objectGroups_)
        if (group.getGroupName() == name) return &group;
    return nullptr;
}

// Looks through the whole list instead of stopping at the first fit, so the tilesets may come in
// any order. With firstGids 1 and 101, gid 100 goes to the first and gid 101 to the second.
// tileCount is not consulted, so a gid past a tileset's last tile still gets that tileset.
const TMXTilesetInfo* TMXMapInfo::tilesetForGid(uint32_t gid) const {
    gid &= ~TMX_FLIPPED_MASK;
    // 0 marks an empty cell, also when only flip bits were set.
    if (gid == 0) return nullptr;
    const TMXTilesetInfo* best = nullptr;
    for (const TMXTilesetInfo& ts : tilesets_)
        if (ts.firstGid <= gid && (!best || ts.firstGid > best->firstGid)) best = &ts;
    return best;
}

namespace {

// Joins a file name found inside a document to the document's folder.
std::string resolveRelative(const std::string& baseDir, const std::string& name) {
    // Absolute names stay as they are, and so do names when the document has no folder. Otherwise
    // ".." is folded away: "maps/a" and "../img/t.png" give "maps/img/t.png".
    if (name.empty() || name[0] == '/' || baseDir.empty()) return name;
    return (std::filesystem::path(baseDir) / name).lexically_normal().string();
}

std::string dirOf(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Collects six bits a character and emits a byte whenever eight are there. Characters worth 19 and
// 22 make 1238 in 12 bits: the top eight give 77 and four bits wait for the next character. Bits
// left over at the end are dropped; the caller checks the length.
bool decodeBase64(const char* text, std::vector<uint8_t>& out) {
    auto sextet = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    uint32_t acc = 0;
    int bits = 0;
    bool ended = false;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            ended = true;
            continue;
        }
        int v = sextet(c);
        // Data after the first '=' is refused, as is any character outside the alphabet; more
        // padding and white space are let through.
        if (v < 0 || ended) return false;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xff));
        }
    }
    return true;
}

// zlib or gzip stream (told apart by its header) into exactly `expected` bytes.
bool inflateData(const std::vector<uint8_t>& in, size_t expected, std::vector<uint8_t>& out) {
    // The output is sized from the layer, not from the stream, so a small stream that would unpack
    // to far more stops at `expected` bytes and fails.
    out.assign(expected, 0);
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    // One call must do it all: Z_FINISH reports Z_STREAM_END only when the whole stream fitted. A
    // truncated or oversized stream ends with another code, and one that unpacks to too little is
    // caught by the count.
    int rc = inflate(&zs, Z_FINISH);
    size_t produced = zs.total_out;
    inflateEnd(&zs);
    return rc == Z_STREAM_END && produced == expected;
}

// A name given twice keeps its last value, and an owner without properties yields an empty map.
// Values stay text whatever type the file declares.
ValueMap readProperties(const pugi::xml_node& owner) {
    ValueMap props;
    for (pugi::xml_node p : owner.child("properties").children("property")) {
        // Multi-line text properties keep their value in the element's text.
        pugi::xml_attribute value = p.attribute("value");
        props[p.attribute("name").as_string()] =
            Value(std::string(value ? value.as_string() : p.text().get()));
    }
    return props;
}

// Whole pixels (the fraction dropped), saturated to the int range: a wild number in a file
// must not become undefined behaviour.
int wholePixels(double v) {
    // Only NaN differs from itself; converting it to int would be undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// False when the list holds more points than an object may have.
bool readPoints(const char* text, ValueVector& points) {
    // Reads "x,y" pairs parted by white space: "0,0 32,-16.5" gives (0, 0) and (32, -16). Text
    // that is no number ends the list without an error, and a last x with no y is dropped.
    const char* p = text;
    while (*p) {
        // Checked before a further pair is read, so exactly kMaxPointsPerObject points pass; the
        // white space skipped after each pair keeps trailing blanks from counting as one more.
        if (points.size() >= size_t(TMXMapInfo::kMaxPointsPerObject)) return false;
        char* end = nullptr;
        double x = std::strtod(p, &end);
        if (end == p) break;
        p = end;
        if (*p == ',') ++p;
        double y = std::strtod(p, &end);
        if (end == p) break;
        p = end;
        ValueMap point;
        point["x"] = Value(wholePixels(x));
        point["y"] = Value(wholePixels(y));
        points.emplace_back(std::move(point));
        while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t') ++p;
    }
    return true;
}

std::string atMost(int64_t limit) {
    return "(at most " + std::to_string(limit) + ")";
}

std::string tiles(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height) + " tiles (at most " +
           std::to_string(TMXMapInfo::kMaxTilesPerSide) + " a side)";
}

}  // namespace

// Holds the state of one parse: the map being filled and the running totals. One parser serves one
// document, as nothing resets the totals.
struct TMXParser {
    TMXMapInfo& map;
    std::string sourceName;
    TMXMapInfo::Layers layers = TMXMapInfo::Layers::Read;
    // Summed over all layers, so that many layers of allowed size cannot add up past the limit.
    int64_t tilesInLayers = 0;
    int objects = 0;

    // Always returns false, so a reader can log and give up in one statement: return fail(...).
    bool fail(const char* what, const std::string& detail = {}) {
        if (detail.empty())
            log("TMX: %s: %s", sourceName.c_str(), what);
        else
            log("TMX: %s: %s %s", sourceName.c_str(), what, detail.c_str());
        return false;
    }

    // Fills everything but firstGid, which belongs to the map and not to the tileset, so the same
    // code serves embedded tilesets and .tsx files. baseDir is the folder of the document that
    // holds the element.
    bool readTilesetBody(const pugi::xml_node& ts, const std::string& baseDir, TMXTilesetInfo& info) {
        info.name = ts.attribute("name").as_string();
        const int tw = ts.attribute("tilewidth").as_int(), th = ts.attribute("tileheight").as_int();
        if (tw < 0 || th < 0 || tw > TMXMapInfo::kMaxTileSize || th > TMXMapInfo::kMaxTileSize)
            return fail("tileset has a bad tile size:", info.name + " " + atMost(TMXMapInfo::kMaxTileSize));
        info.tileSize = {ts.attribute("tilewidth").as_float(), ts.attribute("tileheight").as_float()};
        info.spacing = ts.attribute("spacing").as_int();
        info.margin = ts.attribute("margin").as_int();
        info.columns = ts.attribute("columns").as_int();
        info.tileCount = ts.attribute("tilecount").as_int();
        if (pugi::xml_node off = ts.child("tileoffset"))
            info.tileOffset = {off.attribute("x").as_float(), off.attribute("y").as_float()};
        if (pugi::xml_node image = ts.child("image")) {
            info.imageSource = resolveRelative(baseDir, image.attribute("source").as_string());
            info.imageSize = {image.attribute("width").as_float(), image.attribute("height").as_float()};
            // Works out the columns when the file leaves them out. An image 136 wide with margin
            // 1, spacing 2 and tiles 32 wide gives (136 - 2 + 2) / 34 = 4: the added spacing makes
            // up for the last tile having none after it. The tests keep the divisor above zero.
            if (info.columns <= 0 && info.imageSize.width > 0 && info.tileSize.width > 0 &&
                info.tileSize.width + info.spacing > 0)
                info.columns = wholePixels((info.imageSize.width - 2 * info.margin + info.spacing) /
                                           (info.tileSize.width + info.spacing));
        }
        return true;
    }

    bool readTileset(const pugi::xml_node& node, const std::string& baseDir) {
        if (map.tilesets_.size() >= size_t(TMXMapInfo::kMaxTilesets))
            return fail("too many tilesets", atMost(TMXMapInfo::kMaxTilesets));
        TMXTilesetInfo info;
        info.firstGid = node.attribute("firstgid").as_uint(1);
        if (pugi::xml_attribute source = node.attribute("source")) {
            std::string tsxPath = resolveRelative(baseDir, source.as_string());
            FileUtils* files = FileUtils::getInstance();
            if (!files->isFileExist(tsxPath)) return fail("cannot find tileset", tsxPath);
            std::string xml;
            if (!files->getContents(tsxPath, xml, TMXMapInfo::kMaxTilesetFileBytes)) return false;  // logged
            pugi::xml_document doc;
            pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
            if (!result)
                return fail("tileset is not well-formed XML:", tsxPath + " (" + result.description() + ")");
            pugi::xml_node ts = doc.child("tileset");
            if (!ts) return fail("tileset file has no <tileset>:", tsxPath);
            // Image names in a .tsx are relative to the .tsx, so its own folder replaces baseDir.
            if (!readTilesetBody(ts, dirOf(tsxPath), info)) return false;
        } else if (!readTilesetBody(node, baseDir, info)) {
            return false;
        }
        map.tilesets_.push_back(std::move(info));
        return true;
    }

    // Checks size and totals before reserving memory or decoding, then turns the data, in
    // whichever encoding, into exactly width * height gids. A layer with too few or too many is
    // refused, since gidAt and the map's drawing code index gids by row and column without testing
    // its length.
    bool readLayer(const pugi::xml_node& node) {
        if (map.layers_.size() >= size_t(TMXMapInfo::kMaxLayers))
            return fail("too many tile layers", atMost(TMXMapInfo::kMaxLayers));
        TMXLayerInfo layer;
        layer.name = node.attribute("name").as_string();
        layer.width = node.attribute("width").as_int(map.mapWidth_);
        layer.height = node.attribute("height").as_int(map.mapHeight_);
        layer.visible = node.attribute("visible").as_int(1) != 0;
        layer.opacity = node.attribute("opacity").as_float(1.f);
        layer.offset = {node.attribute("offsetx").as_float(), node.attribute("offsety").as_float()};
        layer.properties = readProperties(node);
        if (layer.width <= 0 || layer.height <= 0 || layer.width > TMXMapInfo::kMaxTilesPerSide ||
            layer.height > TMXMapInfo::kMaxTilesPerSide)
            return fail("layer has a bad size:", layer.name + " is " + tiles(layer.width, layer.height));
        // Both sides are at most 256 here, so count is at most 65536 and the byte count below at
        // most 262144.
        const size_t count = static_cast<size_t>(layer.width) * static_cast<size_t>(layer.height);
        tilesInLayers += int64_t(count);
        if (tilesInLayers > TMXMapInfo::kMaxTilesInAllLayers)
            return fail("the tile layers hold too many tiles", atMost(TMXMapInfo::kMaxTilesInAllLayers));
        layer.gids.reserve(count);

        pugi::xml_node data = node.child("data");
        if (!data) return fail("layer has no <data>:", layer.name);
        if (data.child("chunk")) return fail("infinite maps are not supported; layer", layer.name);
        std::string encoding = data.attribute("encoding").as_string();
        std::string compression = data.attribute("compression").as_string();

        if (encoding == "csv") {
            if (!compression.empty()) return fail("csv data cannot be compressed; layer", layer.name);
            const char* p = data.text().get();
            while (*p) {
                while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t' || *p == ',') ++p;
                if (!*p) break;
                char* end = nullptr;
                // Unsigned, because a flipped tile's gid has its top bits set: tile 5 flipped
                // horizontally is 2147483653, beyond a signed 32-bit int.
                unsigned long gid = std::strtoul(p, &end, 10);
                if (end == p) return fail("bad csv tile data in layer", layer.name);
                // Tested before the push, so an overlong list stops at the first surplus value.
                if (layer.gids.size() == count)
                    return fail("tile data has the wrong length in layer", layer.name);
                layer.gids.push_back(static_cast<uint32_t>(gid));
                p = end;
            }
        } else if (encoding == "base64") {
            std::vector<uint8_t> bytes;
            if (!decodeBase64(data.text().get(), bytes))
                return fail("bad base64 tile data in layer", layer.name);
            if (compression == "zlib" || compression == "gzip") {
                std::vector<uint8_t> raw;
                if (!inflateData(bytes, count * 4, raw))
                    return fail("cannot inflate the tile data of layer", layer.name);
                bytes.swap(raw);
            } else if (!compression.empty()) {
                return fail(("unknown compression \"" + compression + "\" in layer").c_str(), layer.name);
            }
            // Four bytes a tile. Inflated data has met this already; it is plain base64, whose
            // length comes from the text, that can fail here.
            if (bytes.size() != count * 4) return fail("tile data has the wrong length in layer", layer.name);
            layer.gids.resize(count);
            for (size_t i = 0; i < count; ++i)  // little-endian 32-bit gids
                layer.gids[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                                uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
        } else if (encoding.empty()) {
            for (pugi::xml_node tile : data.children("tile")) {
                if (layer.gids.size() == count)
                    return fail("tile data has the wrong length in layer", layer.name);
                // A tile element without a gid reads as 0, an empty cell.
                layer.gids.push_back(tile.attribute("gid").as_uint());
            }
        } else {
            return fail(("unknown encoding \"" + encoding + "\" in layer").c_str(), layer.name);
        }
        // Catches the lists that ended early; CSV and XML data have only been checked for excess
        // so far.
        if (layer.gids.size() != count) return fail("tile data has the wrong length in layer", layer.name);
        map.layers_.push_back(std::move(layer));
        return true;
    }

    // Starts each object from its custom properties and then lays its own attributes over them
    // through setOwn. The order matters: setOwn has to see the properties to know which gaps they
    // already fill.
    bool readObjectGroup(const pugi::xml_node& node) {
        TMXObjectGroup group;
        group.name_ = node.attribute("name").as_string();
        group.properties_ = readProperties(node);
        const int mapHeightPx = wholePixels(map.getMapSizeInPixels().height);
        for (pugi::xml_node obj : node.children("object")) {
            if (++objects > TMXMapInfo::kMaxObjects)
                return fail("too many objects", atMost(TMXMapInfo::kMaxObjects));
            ValueMap object = readProperties(obj);
            // Whole pixels: fractions are dropped before the flip, as the level files expect.
            const int x = wholePixels(obj.attribute("x").as_double());
            const int y = wholePixels(obj.attribute("y").as_double());
            const int w = wholePixels(obj.attribute("width").as_double());
            const int h = wholePixels(obj.attribute("height").as_double());
            // What the object itself says wins over a custom property of the same name; a
            // property only stands in for what the object leaves out (a point object's size).
            auto setOwn = [&object](const char* key, bool given, Value v) {
                if (given || object.find(key) == object.end()) object[key] = std::move(v);
            };
            pugi::xml_attribute name = obj.attribute("name");
            setOwn("name", bool(name), Value(std::string(name.as_string())));
            // Newer Tiled versions write the type as "class".
            pugi::xml_attribute type = obj.attribute("type");
            if (!type) type = obj.attribute("class");
            setOwn("type", bool(type), Value(std::string(type.as_string())));
            setOwn("x", bool(obj.attribute("x")), Value(x));
            // Turns the top edge, measured downwards, into the bottom edge measured upwards: in a
            // map 576 high, y 64 and height 32 give 576 - 64 - 32 = 480. The subtraction is done
            // in 64 bits, as saturated inputs could overflow an int.
            setOwn("y", bool(obj.attribute("y")), Value(wholePixels(double(int64_t(mapHeightPx) - y - h))));
            setOwn("width", bool(obj.attribute("width")), Value(w));
            setOwn("height", bool(obj.attribute("height")), Value(h));
            for (const char* shape : {"polyline", "polygon"}) {
                pugi::xml_node line = obj.child(shape);
                if (!line) continue;
                ValueVector points;
                if (!readPoints(line.attribute("points").as_string(), points))
                    return fail("an object has too many points:",
                                std::string(obj.attribute("name").as_string()) + " " +
                                    atMost(TMXMapInfo::kMaxPointsPerObject));
                setOwn(std::strcmp(shape, "polyline") == 0 ? "polylinePoints" : "polygonPoints", true,
                       Value(std::move(points)));
            }
            group.objects_.push_back(std::move(object));
        }
        map.objectGroups_.push_back(std::move(group));
        return true;
    }

    // Refuses unsupported kinds of map first, then stores and checks the size, then reads the
    // children in file order. Elements of other names are passed over.
    bool readMap(const pugi::xml_node& root, const std::string& baseDir) {
        std::string orientation = root.attribute("orientation").as_string("orthogonal");
        if (orientation != "orthogonal") return fail("only orthogonal maps are supported, not", orientation);
        if (root.attribute("infinite").as_int() != 0) return fail("infinite maps are not supported");
        map.mapWidth_ = root.attribute("width").as_int();
        map.mapHeight_ = root.attribute("height").as_int();
        map.tileSize_ = {root.attribute("tilewidth").as_float(), root.attribute("tileheight").as_float()};
        if (map.mapWidth_ <= 0 || map.mapHeight_ <= 0 || map.tileSize_.width <= 0 ||
            map.tileSize_.height <= 0)
            return fail("map has no size");
        if (map.mapWidth_ > TMXMapInfo::kMaxTilesPerSide || map.mapHeight_ > TMXMapInfo::kMaxTilesPerSide)
            return fail("map is too large:", tiles(map.mapWidth_, map.mapHeight_));
        if (map.tileSize_.width > TMXMapInfo::kMaxTileSize || map.tileSize_.height > TMXMapInfo::kMaxTileSize)
            return fail("map tiles are too large", atMost(TMXMapInfo::kMaxTileSize));
        map.properties_ = readProperties(root);
        for (pugi::xml_node child : root.children()) {
            const char* name = child.name();
            if (std::strcmp(name, "tileset") == 0) {
                if (!readTileset(child, baseDir)) return false;
            } else if (std::strcmp(name, "layer") == 0) {
                if (layers == TMXMapInfo::Layers::Read && !readLayer(child)) return false;
            } else if (std::strcmp(name, "objectgroup") == 0) {
                if (!readObjectGroup(child)) return false;
            }
        }
        return true;
    }
};

// The parser holds a reference to *info, so the map is created first and handed out only after
// readMap has succeeded; on each early return the unique_ptr frees it.
std::unique_ptr<TMXMapInfo> TMXMapInfo::parseString(const std::string& xml, const std::string& baseDir,
                                                    const std::string& sourceName, Layers layers) {
    auto info = std::make_unique<TMXMapInfo>();
    info->filename_ = sourceName;
    TMXParser parser{*info, sourceName, layers};
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
    if (!result) {
        parser.fail("not well-formed XML:",
                    std::string(result.description()) + " at offset " + std::to_string(result.offset));
        return nullptr;
    }
    pugi::xml_node root = doc.child("map");
    if (!root) {
        parser.fail("no <map> root element");
        return nullptr;
    }
    if (!parser.readMap(root, baseDir)) return nullptr;
    return info;
}

std::unique_ptr<TMXMapInfo> TMXMapInfo::parse(const std::string& filename, Layers layers) {
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(filename)) {
        log("TMX: cannot find %s", filename.c_str());
        return nullptr;
    }
    std::string xml;
    if (!files->getContents(filename, xml, kMaxFileBytes)) return nullptr;  // logged
    if (xml.empty()) {
        log("TMX: %s is empty", filename.c_str());
        return nullptr;
    }
    // Tilesets and images are named relative to the map; keep them relative to the name we
    // were given so they resolve through the same search paths.
    return parseString(xml, dirOf(filename), filename, layers);
}

}  // namespace eng

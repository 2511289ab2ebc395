// Tiled-map loading: the object values the level code reads, every tile-data encoding,
// external tilesets, drawing through the renderer, and refusal of bad files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/io/TMXMapInfo.h"
#include "engine/io/TMXTiledMap.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/null/NullRenderer.h"
#include "tests/support/TestEnv.h"

namespace {

using eng::Value;
using eng::valueForKey;
using eng::ValueMap;

struct Point {
    int x, y;
};

// Turns the list of x/y maps under the key into plain points, in list order. An object without the
// key gives an empty result, since a missing value reads as an empty list.
std::vector<Point> points(const ValueMap& object, const char* key = "polylinePoints") {
    std::vector<Point> out;
    for (const Value& p : valueForKey(object, key).asValueVector())
        out.push_back({valueForKey(p.asValueMap(), "x").asInt(), valueForKey(p.asValueMap(), "y").asInt()});
    return out;
}

class TmxLevelTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test body from running, so the tests use info without
    // checking it again.
    void SetUp() override {
        info = eng::TMXMapInfo::parse("engine/tmx/level.tmx");
        ASSERT_NE(info, nullptr);
    }
    // Finds an object by group name and position in the file. The checks here are EXPECT because
    // the ASSERT macros can only be used in functions that return void.
    const ValueMap& object(const char* group, size_t index) {
        const eng::TMXObjectGroup* g = info->getObjectGroup(group);
        EXPECT_NE(g, nullptr) << group;
        EXPECT_LT(index, g->getObjects().size());
        return g->getObjects().at(index);
    }
    std::unique_ptr<eng::TMXMapInfo> info;
};

TEST_F(TmxLevelTest, RectangleObjectsGiveWholePixelsWithTheBottomEdgeMeasuredUpwards) {
    struct Case {
        const char* group;
        size_t index;
        const char* name;
        const char* type;
        int x, y, width, height;
    };
    // 720-pixel map: y = 720 - tmxY - height, each value truncated first.
    const Case cases[] = {
        {"physics", 0, "terraObj", "", 0, 0, 1280, 32},       // the floor at TMX (0, 688)
        {"physics", 1, "terraObj", "ice", 100, 481, 40, 39},  // (100.6, 200.9) 40.5 x 39.7
        {"player", 0, "player0", "1", 80, 40, 40, 80},
        {"obstacle", 0, "door", "", 1000, 40, 80, 120},
        {"obstacle", 1, "star", "", 400, 420, 0, 0},  // a point object
        {"obstacle", 2, "keyDoor", "red", 900, 40, 40, 120},
        {"obstacle", 3, "moveable", "A", 200, 40, 40, 40},  // type written as "class"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + "/" + std::to_string(c.index));
        const ValueMap& o = object(c.group, c.index);
        EXPECT_EQ(valueForKey(o, "name").asString(), c.name);
        EXPECT_EQ(valueForKey(o, "type").asString(), c.type);
        // The type is checked as well as the value, because text holding a number would also pass
        // asInt().
        EXPECT_EQ(valueForKey(o, "x").getType(), Value::Type::INTEGER);
        EXPECT_EQ(valueForKey(o, "x").asInt(), c.x);
        EXPECT_EQ(valueForKey(o, "y").asInt(), c.y);
        EXPECT_EQ(valueForKey(o, "width").asInt(), c.width);
        EXPECT_EQ(valueForKey(o, "height").asInt(), c.height);
    }
}

TEST_F(TmxLevelTest, PolylinesKeepFileOrderAndTheDownwardY) {
    const ValueMap& chain = object("physics", 2);
    EXPECT_EQ(valueForKey(chain, "type").asString(), "loop");
    EXPECT_EQ(valueForKey(chain, "x").asInt(), 300);
    EXPECT_EQ(valueForKey(chain, "y").asInt(), 220);  // 720 - 500 - 0
    EXPECT_EQ(valueForKey(chain, "width").asInt(), 0);
    std::vector<Point> p = points(chain);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[0].y, 0);
    EXPECT_EQ(p[1].x, 100);
    // Points are offsets from the object and keep the downward y of the file, while the object's
    // own y is already flipped. To place this point in upward coordinates, subtract it: 220 -
    // (-50) = 270, at x = 300 + 100 = 400.
    EXPECT_EQ(p[1].y, -50);
    EXPECT_EQ(p[2].x, 200);
    EXPECT_EQ(p[2].y, 0);

    // Fractions dropped per point (towards zero), the object's own x too.
    const ValueMap& box = object("physics", 3);
    EXPECT_EQ(valueForKey(box, "x").asInt(), 600);
    std::vector<Point> q = points(box);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[1].x, 10);
    EXPECT_EQ(q[1].y, -20);
    EXPECT_EQ(q[2].y, 0);
    // Dropping the fraction differs from rounding down for negative numbers: -5.9 would become -5
    // here, not -6.
    EXPECT_EQ(q[3].x, -5);
    EXPECT_EQ(q[3].y, 3);
}

TEST_F(TmxLevelTest, CustomPropertiesAreTextAndMissingKeysReadEmpty) {
    const ValueMap& door = object("obstacle", 0);
    // Properties are stored as text whatever they look like, and asInt() converts when it is
    // called. Code that branches on the stored type would miss them.
    EXPECT_EQ(valueForKey(door, "enter").getType(), Value::Type::STRING);
    EXPECT_EQ(valueForKey(door, "enter").asString(), "1");
    EXPECT_EQ(valueForKey(door, "enter").asInt(), 1);

    const ValueMap& keyDoor = object("obstacle", 2);
    EXPECT_EQ(valueForKey(keyDoor, "direction").asString(), "left");
    EXPECT_EQ(valueForKey(keyDoor, "speed").getType(), Value::Type::STRING);  // typed in Tiled, still text
    EXPECT_EQ(valueForKey(keyDoor, "speed").asString(), "2.5");
    EXPECT_EQ(valueForKey(keyDoor, "note").asString(), "two\nlines");
    EXPECT_EQ(valueForKey(object("obstacle", 3), "linkType").asInt(), 3);

    const ValueMap& star = object("obstacle", 1);
    const Value& missing = valueForKey(star, "enter");
    // A missing key reads as a null value that converts to an empty string, 0 or an empty list, so
    // level code can read optional keys without testing for them first.
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(missing.asString(), "");
    EXPECT_EQ(missing.asInt(), 0);
    EXPECT_TRUE(valueForKey(star, "polylinePoints").asValueVector().empty());
    EXPECT_EQ(star.count("enter"), 0u);  // reading did not insert it
}

TEST_F(TmxLevelTest, GroupsByNameAndObjectsInFileOrder) {
    const eng::TMXObjectGroup* obstacle = info->getObjectGroup("obstacle");
    ASSERT_NE(obstacle, nullptr);
    std::vector<std::string> names;
    for (const ValueMap& o : obstacle->getObjects()) names.push_back(valueForKey(o, "name").asString());
    // Two objects may share a name; both stay in the list, at their own places.
    EXPECT_EQ(names, (std::vector<std::string>{"door", "star", "keyDoor", "moveable", "star"}));
    EXPECT_EQ(valueForKey(obstacle->getObject("star"), "x").asInt(), 400);  // the first of two
    // An unknown object gives an empty map, whereas an unknown group further down gives a null
    // pointer. Only the group lookup needs a null check.
    EXPECT_TRUE(obstacle->getObject("nothing").empty());
    EXPECT_EQ(obstacle->getProperty("note").asString(), "group property");

    const eng::TMXObjectGroup* empty = info->getObjectGroup("empty");
    ASSERT_NE(empty, nullptr);
    // A group without objects still exists, which sets it apart from a group that is not in the
    // file.
    EXPECT_TRUE(empty->getObjects().empty());
    EXPECT_EQ(info->getObjectGroup("missing"), nullptr);
    EXPECT_EQ(valueForKey(info->getProperties(), "author").asString(), "test");

    EXPECT_EQ(info->getMapWidth(), 32);
    EXPECT_EQ(info->getMapHeight(), 18);
    // 32 columns and 18 rows of 40-pixel tiles: 32 * 40 = 1280 and 18 * 40 = 720.
    EXPECT_EQ(info->getMapSizeInPixels(), eng::Size(1280, 720));
    ASSERT_EQ(info->getLayers().size(), 2u);
    EXPECT_EQ(info->getLayers()[0].name, "back");
    EXPECT_EQ(info->getLayers()[1].name, "front");
    EXPECT_FLOAT_EQ(info->getLayers()[1].opacity, 0.5f);
}

TEST(TmxEncodingTest, EveryEncodingDecodesTheSameLayer) {
    // Twelve ids for 4 columns and 3 rows, row by row from the top; 0 is a cell without a tile.
    // The flip flag shares the number with the tile id, so every decoder has to keep all the bits.
    const std::vector<uint32_t> expected = {1, 2, 3, 0, 0, 3, 2, 1, 1u | eng::TMX_FLIPPED_HORIZONTALLY,
                                            0, 4, 2};
    for (const char* encoding : {"csv", "base64", "zlib", "gzip", "xml"}) {
        SCOPED_TRACE(encoding);
        testenv::LogCapture logs;
        auto info = eng::TMXMapInfo::parse(std::string("engine/tmx/layer_") + encoding + ".tmx");
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getLayers().size(), 1u);
        const eng::TMXLayerInfo& layer = info->getLayers()[0];
        EXPECT_EQ(layer.width, 4);
        EXPECT_EQ(layer.height, 3);
        EXPECT_EQ(layer.gids, expected);
        // Arguments are column, then row: column 0 of row 2 is entry 2 * 4 + 0 = 8 of the list
        // above.
        EXPECT_EQ(layer.gidAt(0, 2), 1u | eng::TMX_FLIPPED_HORIZONTALLY);
        EXPECT_EQ(layer.gidAt(4, 0), 0u);  // outside reads empty
        EXPECT_TRUE(logs.lines().empty());
    }
}

TEST(TmxEncodingTest, ExternalTilesetIsReadRelativeToItsOwnFolder) {
    auto info = eng::TMXMapInfo::parse("engine/tmx/layer_csv.tmx");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 2u);
    const eng::TMXTilesetInfo& embedded = info->getTilesets()[0];
    const eng::TMXTilesetInfo& external = info->getTilesets()[1];
    EXPECT_EQ(embedded.imageSource, "engine/tmx/tiles.png");
    EXPECT_EQ(external.name, "more");
    // Ids 1 to 3 belong to the embedded set and the external one starts at 4, so the lookups at
    // the end of this test probe both sides of that border.
    EXPECT_EQ(external.firstGid, 4u);
    EXPECT_EQ(external.spacing, 2);
    EXPECT_EQ(external.margin, 1);
    EXPECT_EQ(external.imageSource, "engine/tmx/tiles.png");  // "../tiles.png" from tilesets/
    // Second tile of the external set: one margin, one tile and one spacing in.
    EXPECT_EQ(external.rectForGid(5), eng::Rect(43, 1, 40, 40));
    // The flip flag has to be removed before the tile is located. Id 3 is then the third tile of a
    // set starting at 1, so its left edge is (3 - 1) * 40 = 80.
    EXPECT_EQ(embedded.rectForGid(3 | eng::TMX_FLIPPED_VERTICALLY), eng::Rect(80, 0, 40, 40));

    EXPECT_EQ(info->tilesetForGid(3), &embedded);
    EXPECT_EQ(info->tilesetForGid(4), &external);
    EXPECT_EQ(info->tilesetForGid(1 | eng::TMX_FLIPPED_HORIZONTALLY), &embedded);
    // Id 0 means no tile, so it belongs to no set, and callers must expect null for empty cells.
    EXPECT_EQ(info->tilesetForGid(0), nullptr);
}

// Wraps the body in a valid map of 2 x 1 tiles, 80 x 40 pixels. The height matters to the tests
// below, where object positions are flipped as 40 - y - height. The text is inserted as it is, so
// callers supply well-formed markup.
std::string mapWith(const std::string& mapAttributes, const std::string& body) {
    return "<?xml version=\"1.0\"?><map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"40\" "
           "tileheight=\"40\" " +
           mapAttributes + ">" + body + "</map>";
}

// Skipping the tile layers keeps everything else as a full read has it, and tile data that a
// full read refuses does not matter.
TEST(TmxSkipLayersTest, TilesetsAndObjectsAsAFullReadWithoutTheLayers) {
    auto full = eng::TMXMapInfo::parse("engine/tmx/level.tmx");
    auto skipped = eng::TMXMapInfo::parse("engine/tmx/level.tmx", eng::TMXMapInfo::Layers::Skip);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(skipped, nullptr);
    // Makes sure that the file has layers at all; otherwise an empty list after skipping would
    // prove nothing.
    ASSERT_FALSE(full->getLayers().empty());
    EXPECT_TRUE(skipped->getLayers().empty());
    EXPECT_EQ(skipped->getMapWidth(), full->getMapWidth());
    EXPECT_EQ(skipped->getMapSizeInPixels(), full->getMapSizeInPixels());
    ASSERT_EQ(skipped->getTilesets().size(), full->getTilesets().size());
    for (size_t i = 0; i < full->getTilesets().size(); ++i)
        EXPECT_EQ(skipped->getTilesets()[i].imageSource, full->getTilesets()[i].imageSource);
    for (const char* group : {"physics", "obstacle", "empty"}) {
        SCOPED_TRACE(group);
        ASSERT_NE(skipped->getObjectGroup(group), nullptr);
        // Compares whole objects, key by key and value by value, not just their number.
        EXPECT_EQ(skipped->getObjectGroup(group)->getObjects(), full->getObjectGroup(group)->getObjects());
    }

    const std::string bad = mapWith("",
                                    "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"40\" tileheight=\"40\">"
                                    "<image source=\"tiles.png\" width=\"120\" height=\"40\"/></tileset>"
                                    "<layer name=\"g\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,x"
                                    "</data></layer><objectgroup name=\"obstacle\"><object name=\"star\" "
                                    "x=\"40\" y=\"0\" width=\"40\" height=\"40\"/></objectgroup>");
    {
        // The inner block ends this capture before the next one starts, so the expected "bad csv"
        // line cannot count against the silent read that follows.
        testenv::LogCapture logs;
        EXPECT_EQ(eng::TMXMapInfo::parseString(bad, "engine/tmx", "inline.tmx"), nullptr);
        EXPECT_EQ(logs.count("bad csv"), 1u);
    }
    testenv::LogCapture logs;
    auto lenient =
        eng::TMXMapInfo::parseString(bad, "engine/tmx", "inline.tmx", eng::TMXMapInfo::Layers::Skip);
    ASSERT_NE(lenient, nullptr);
    EXPECT_TRUE(logs.lines().empty());
    ASSERT_EQ(lenient->getTilesets().size(), 1u);
    EXPECT_EQ(lenient->getTilesets()[0].imageSource, "engine/tmx/tiles.png");
    ASSERT_NE(lenient->getObjectGroup("obstacle"), nullptr);
    EXPECT_EQ(lenient->getObjectGroup("obstacle")->getObjects().size(), 1u);
}

TEST(TmxBadInputTest, RefusedWithOneLogLine) {
    struct FileCase {
        const char* file;
        const char* logFragment;
    };
    const FileCase files[] = {
        {"engine/tmx/broken.tmx", "not well-formed"},
        {"engine/tmx/unknown_encoding.tmx", "unknown encoding \"hex\""},
        {"engine/tmx/unknown_compression.tmx", "unknown compression \"zstd\""},
        {"engine/tmx/no_such_map.tmx", "cannot find"},
    };
    for (const FileCase& c : files) {
        SCOPED_TRACE(c.file);
        testenv::LogCapture logs;
        EXPECT_EQ(eng::TMXMapInfo::parse(c.file), nullptr);
        // The count of all lines is checked besides the fragment, so one bad file may not set off
        // a chain of follow-up messages.
        EXPECT_EQ(logs.lines().size(), 1u);
        EXPECT_EQ(logs.count(c.logFragment), 1u);
    }

    struct TextCase {
        const char* what;
        std::string xml;
        const char* logFragment;
    };
    // The layer declares 2 x 1 tiles, so its data must hold exactly two ids. In base64 form that
    // is 2 * 4 = 8 bytes after decoding and inflating.
    const std::string layer = "<layer name=\"g\" width=\"2\" height=\"1\">";
    // Each text breaks one stage of reading. For example, the * in "bad base64" lies outside the
    // base64 alphabet and fails at decoding, while the zlib case passes that stage and fails at
    // inflating. The csv cases give one and three ids where two are needed.
    const TextCase texts[] = {
        {"isometric",
         "<map orientation=\"isometric\" width=\"2\" height=\"1\" tilewidth=\"40\" tileheight=\"40\"/>",
         "only orthogonal"},
        {"short csv", mapWith("", layer + "<data encoding=\"csv\">1</data></layer>"), "wrong length"},
        {"long csv", mapWith("", layer + "<data encoding=\"csv\">1,1,1</data></layer>"), "wrong length"},
        {"bad csv", mapWith("", layer + "<data encoding=\"csv\">1,x</data></layer>"), "bad csv"},
        {"bad base64", mapWith("", layer + "<data encoding=\"base64\">AQ*AAAEAAAA=</data></layer>"),
         "bad base64"},
        {"short base64", mapWith("", layer + "<data encoding=\"base64\">AQAAAA==</data></layer>"),
         "wrong length"},
        {"corrupt zlib",
         mapWith("", layer + "<data encoding=\"base64\" compression=\"zlib\">AQAAAAEAAAA=</data></layer>"),
         "cannot inflate"},
        {"no data", mapWith("", layer + "</layer>"), "no <data>"},
        {"no size", "<map orientation=\"orthogonal\"/>", "no size"},
        {"not a map", "<tileset/>", "no <map>"},
        {"missing tsx", mapWith("", "<tileset firstgid=\"1\" source=\"none.tsx\"/>"), "cannot find tileset"},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.what);
        testenv::LogCapture logs;
        // The second argument is the folder against which relative sources such as none.tsx are
        // resolved. The third is the name that the log line must mention, as checked below.
        EXPECT_EQ(eng::TMXMapInfo::parseString(c.xml, "engine/tmx", "inline.tmx"), nullptr);
        EXPECT_EQ(logs.lines().size(), 1u);
        // Shows the real message on a mismatch, and guards against indexing an empty list when
        // nothing was logged.
        EXPECT_EQ(logs.count(c.logFragment), 1u) << (logs.lines().empty() ? "" : logs.lines()[0]);
        EXPECT_EQ(logs.count("inline.tmx"), 1u);
    }
}

// Files asking for more than a level ever needs are refused before anything is allocated for
// them: a billion declared tiles, a 4000 x 4000 layer, thousands of layers or objects.
TEST(TmxBadInputTest, OverTheLimitsRefusedWithOneLogLine) {
    auto repeat = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += text;
        return out;
    };
    // Builds a layer that is valid in itself, with each cell set to id 1, so that only its size or
    // number can get a map refused. A comma precedes all ids but the first: 2 x 1 gives "1,1".
    auto csvLayer = [](int w, int h) {
        std::string data;
        for (int i = 0; i < w * h; ++i) data += i ? ",1" : "1";
        return "<layer name=\"g\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
               "\"><data encoding=\"csv\">" + data + "</data></layer>";
    };
    auto sized = [](int w, int h, const std::string& body) {
        return "<map orientation=\"orthogonal\" width=\"" + std::to_string(w) + "\" height=\"" +
               std::to_string(h) + "\" tilewidth=\"40\" tileheight=\"40\">" + body + "</map>";
    };
    struct TextCase {
        const char* what;
        std::string xml;
        const char* logFragment;
    };
    // The cases step over one limit at a time. Five layers of 256 x 256 make 5 * 65536 = 327680
    // tiles, although each layer alone is allowed. The 4000 x 4000 layer has no data, yet the
    // expected message is about its size, so that check has to come before the data is looked for.
    // Most counts follow the class constants, but "at most 1024" is spelled out and must change
    // together with kMaxPointsPerObject.
    const TextCase texts[] = {
        {"a billion declared tiles", sized(100000, 10000, ""), "100000 x 10000 tiles"},
        {"a 4000 x 4000 layer", sized(32, 18, "<layer name=\"big\" width=\"4000\" height=\"4000\"/>"),
         "big is 4000 x 4000 tiles"},
        {"too many tiles in all layers", sized(256, 256, repeat(csvLayer(256, 256), 5)), "too many tiles"},
        {"too many layers", mapWith("", repeat(csvLayer(2, 1), eng::TMXMapInfo::kMaxLayers + 1)),
         "too many tile layers"},
        {"huge tiles",
         "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"100000\" "
         "tileheight=\"40\"/>",
         "tiles are too large"},
        {"too many objects",
         mapWith("", "<objectgroup name=\"obstacle\">" +
                         repeat("<object name=\"star\" x=\"1\" y=\"1\"/>", eng::TMXMapInfo::kMaxObjects + 1) +
                         "</objectgroup>"),
         "too many objects"},
        {"too many points",
         mapWith("", "<objectgroup name=\"physics\"><object name=\"terraChain\"><polyline points=\"" +
                         repeat("1,2 ", eng::TMXMapInfo::kMaxPointsPerObject + 1) +
                         "\"/></object></objectgroup>"),
         "terraChain (at most 1024)"},
        {"csv with more tiles than the layer",
         mapWith("",
                 "<layer name=\"g\" width=\"2\" height=\"1\">"
                 "<data encoding=\"csv\">" +
                     repeat("1,", 100000) + "1</data></layer>"),
         "wrong length"},
        {"tileset that is a folder", mapWith("", "<tileset firstgid=\"1\" source=\".\"/>"), "folder"},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.what);
        testenv::LogCapture logs;
        EXPECT_EQ(eng::TMXMapInfo::parseString(c.xml, "engine/tmx", "inline.tmx"), nullptr);
        // Fatal on purpose: the next line indexes the first message even when its check passes.
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_EQ(logs.count(c.logFragment), 1u) << logs.lines()[0];
    }
    // Four full layers of the largest map are still a map.
    testenv::LogCapture logs;
    // 4 * 65536 = 262144 tiles are accepted where five such layers were refused above, so the two
    // cases hold the limit from both sides.
    auto largest =
        eng::TMXMapInfo::parseString(sized(256, 256, repeat(csvLayer(256, 256), 4)), "", "largest.tmx");
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(largest->getLayers().size(), 4u);
    // This capture stays open for the oversized file below, so it must be empty here for the later
    // count of 1 to belong to that file alone.
    EXPECT_TRUE(logs.lines().empty());

    // A file larger than any level is not read at all.
    const std::string big = testenv::freshWritableDir() + "/big.tmx";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // file is resized to one byte over the limit.
    std::ofstream(big) << mapWith("", "");
    std::filesystem::resize_file(big, eng::TMXMapInfo::kMaxFileBytes + 1);
    EXPECT_EQ(eng::TMXMapInfo::parse(big), nullptr);
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(logs.count("more than"), 1u);
}

TEST(TmxBadInputTest, WildNumbersSaturateInsteadOfOverflowing) {
    // Out-of-range numbers used to wrap round (a far-right object read as far left) or, through
    // the bottom-edge flip, overflow.
    const std::string xml =
        mapWith("",
                "<objectgroup name=\"obstacle\">"
                "<object name=\"far\" x=\"1e20\" y=\"-1e20\" width=\"3e9\" height=\"nan\"/>"
                "<object name=\"low\" x=\"-1e20\" y=\"2147483000\" width=\"0\" height=\"2147483000\"/>"
                "<object name=\"line\" x=\"0\" y=\"0\"><polyline points=\"0,0 1e12,-1e12 nan,5\"/></object>"
                "</objectgroup>");
    auto info = eng::TMXMapInfo::parseString(xml, "", "wild.tmx");
    ASSERT_NE(info, nullptr);
    const eng::TMXObjectGroup* group = info->getObjectGroup("obstacle");
    ASSERT_NE(group, nullptr);
    // The minimum is written as a subtraction because 2147483648 does not fit in an int, so
    // negating it would start from a wider type.
    const int kMax = 2147483647, kMin = -2147483647 - 1;
    const ValueMap& far = group->getObject("far");
    EXPECT_EQ(valueForKey(far, "x").asInt(), kMax);
    EXPECT_EQ(valueForKey(far, "width").asInt(), kMax);
    // A height that is not a number reads as 0, so it also leaves the flipped y below unaffected.
    EXPECT_EQ(valueForKey(far, "height").asInt(), 0);
    // Here y is clamped to the minimum first, and 40 + 2147483648 = 2147483688 then exceeds the
    // largest int. The flip needs a wider type and a second clamp.
    EXPECT_EQ(valueForKey(far, "y").asInt(), kMax) << "40 - (-huge) - 0 is far above the map";
    const ValueMap& low = group->getObject("low");
    EXPECT_EQ(valueForKey(low, "x").asInt(), kMin);
    // 40 - 2147483000 - 2147483000 = -4294965960, which is clamped to the minimum. In 32-bit
    // arithmetic that wraps to 1336, a position that would look quite ordinary.
    EXPECT_EQ(valueForKey(low, "y").asInt(), kMin) << "40 - y - h is far below the map";
    const std::vector<Point> line = points(group->getObject("line"));
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[1].x, kMax);
    // Points are not flipped, so the large negative y stays negative and stops at the minimum.
    EXPECT_EQ(line[1].y, kMin);
    // Only the coordinate that is not a number becomes 0; its partner 5 is kept and the point
    // stays in the list.
    EXPECT_EQ(line[2].x, 0);
    EXPECT_EQ(line[2].y, 5);

    // A spacing that cancels the tile width leaves the column count alone (no division by 0).
    const std::string tiles =
        mapWith("",
                "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"40\" tileheight=\"40\" spacing=\"-40\">"
                "<image source=\"t.png\" width=\"80\" height=\"40\"/></tileset>");
    auto tiled = eng::TMXMapInfo::parseString(tiles, "", "spacing.tmx");
    ASSERT_NE(tiled, nullptr);
    // Tile width plus spacing is 40 + (-40) = 0, which cannot serve as a divisor.
    EXPECT_EQ(tiled->getTilesets().at(0).columns, 0);
}

TEST(TmxObjectKeysTest, TheObjectsOwnValuesWinOverPropertiesOfTheSameName) {
    // A custom property named like a key the game reads must not move, rename or retype the
    // object; it only fills in what the object leaves out (a point object's size).
    const std::string props =
        "<properties><property name=\"name\" value=\"door\"/><property name=\"type\" value=\"loop\"/>"
        "<property name=\"x\" value=\"999\"/><property name=\"y\" value=\"999\"/>"
        "<property name=\"width\" value=\"77\"/><property name=\"height\" value=\"66\"/>"
        "<property name=\"polylinePoints\" value=\"none\"/><property name=\"enter\" value=\"2\"/>"
        "</properties>";
    const std::string xml =
        mapWith("",
                "<objectgroup name=\"obstacle\">"
                "<object name=\"star\" type=\"gold\" x=\"12\" y=\"4\" width=\"10\" height=\"6\">" +
                    props +
                    "</object>"
                    "<object name=\"sting\" class=\"up\" x=\"1\" y=\"2\"><polyline points=\"0,0 5,-5\"/>" +
                    props +
                    "</object>"
                    "<object x=\"3\" y=\"10\">" +
                    props + "<point/></object></objectgroup>");
    auto info = eng::TMXMapInfo::parseString(xml, "", "keys.tmx");
    ASSERT_NE(info, nullptr);
    const auto& objects = info->getObjectGroup("obstacle")->getObjects();
    ASSERT_EQ(objects.size(), 3u);
    struct Case {
        const char* name;
        const char* type;
        int x, y, width, height;
        size_t points;
    };
    // The "sting" row shows the order of steps: y is flipped with the object's own missing height,
    // 40 - 2 - 0 = 38, and only then does the property supply 66 as the height. Using 66 in the
    // flip would give -28.
    const Case cases[] = {
        {"star", "gold", 12, 30, 10, 6, 0},  // 40 - 4 - 6
        {"sting", "up", 1, 38, 77, 66, 2},   // no size of its own: the properties give one
        {"door", "loop", 3, 30, 77, 66, 0},  // no name or type either
    };
    for (size_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const ValueMap& o = objects[i];
        EXPECT_EQ(valueForKey(o, "name").asString(), c.name);
        EXPECT_EQ(valueForKey(o, "type").asString(), c.type);
        EXPECT_EQ(valueForKey(o, "x").asInt(), c.x);
        EXPECT_EQ(valueForKey(o, "y").asInt(), c.y);
        EXPECT_EQ(valueForKey(o, "width").asInt(), c.width);
        EXPECT_EQ(valueForKey(o, "height").asInt(), c.height);
        // Only the object with a real polyline is checked. The other two have no points of their
        // own, just a text property under the same key.
        if (c.points) {
            EXPECT_EQ(points(o).size(), c.points);
        }
        EXPECT_EQ(valueForKey(o, "enter").asString(), "2");  // other properties as ever
    }
}

// Keeps every batch it is given.
class RecordingRenderer : public eng::Renderer {
public:
    void beginFrame(const eng::Color4F&) override {}
    void endFrame() override {}
    void drawQuad(const eng::QuadCommand& q) override { quads.push_back(q); }
    void drawTriangles(const eng::TrianglesCommand& t) override { triangles.push_back(t); }
    // Runs the command at once instead of keeping it, so its effects come before anything that is
    // drawn later.
    void addCustomCommand(std::function<void()> c) override { c(); }
    unsigned getDrawCalls() const override { return 0; }
    // Reports a frame in progress at all times, so tests can visit a map without calling
    // beginFrame() first.
    bool isDrawing() const override { return true; }
    std::vector<eng::QuadCommand> quads;
    std::vector<eng::TrianglesCommand> triangles;
};

class TmxTiledMapTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body, the RefPtr included, are gone. Draining here lets go
    // of what the pool still holds before the next test starts.
    void TearDown() override { eng::AutoreleasePool::instance().drain(); }
};

TEST_F(TmxTiledMapTest, DrawsEachLayerInFileOrderAsOneBatchPerTileset) {
    eng::RefPtr<eng::TMXTiledMap> map(eng::TMXTiledMap::create("engine/tmx/level.tmx"));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->getContentSize(), eng::Size(1280, 720));
    EXPECT_EQ(map->getAnchorPoint(), eng::Vec2::ANCHOR_BOTTOM_LEFT);
    ASSERT_NE(map->getObjectGroup("physics"), nullptr);
    EXPECT_EQ(map->getObjectGroup("physics")->getObjects().size(), 4u);
    EXPECT_EQ(map->getObjectGroup("nothing"), nullptr);
    // The back layer has 2 tiles in row 16 and 32 in the full row below it; the front layer has
    // 32. Empty cells are not counted.
    EXPECT_EQ(map->getDrawnTileCount(), 34u + 32u);

    RecordingRenderer renderer;
    map->setPosition(10, 0);
    map->visit(renderer, eng::AffineTransform::IDENTITY);
    ASSERT_EQ(renderer.triangles.size(), 2u);  // "back", then "front"
    const eng::TrianglesCommand& back = renderer.triangles[0];
    const eng::TrianglesCommand& front = renderer.triangles[1];
    // Each tile takes four corners and six indices for its two triangles, so 34 tiles give 136
    // vertices and 204 indices.
    ASSERT_EQ(back.vertices.size(), 34u * 4);
    EXPECT_EQ(back.indices.size(), 34u * 6);
    EXPECT_EQ(front.vertices.size(), 32u * 4);
    ASSERT_NE(back.texture, nullptr);
    EXPECT_EQ(back.texture->getPixelsWide(), 120);
    // 0.5 * 255 = 127.5, and the fraction is dropped.
    EXPECT_EQ(front.vertices[0].color.a, 127);  // layer opacity 0.5

    // Row 16 holds gids 2 and 3 in columns 5 and 6; rows come from the top, so it is the
    // first tile drawn and sits 40 pixels above the bottom row, shifted by the node position.
    const eng::Vertex* tile = &back.vertices[0];
    // x = 5 * 40 + 10 = 210. Row 16 of 18 has one row below it, so y = (18 - 1 - 16) * 40 = 40.
    // Corners run bottom left, bottom right, top left, top right, which makes index 3 the corner
    // diagonally opposite.
    EXPECT_FLOAT_EQ(tile[0].x, 210.f);
    EXPECT_FLOAT_EQ(tile[0].y, 40.f);
    EXPECT_FLOAT_EQ(tile[3].x, 250.f);
    EXPECT_FLOAT_EQ(tile[3].y, 80.f);
    // Texture corners sit half a texel inside the tile, so no neighbour bleeds in.
    EXPECT_FLOAT_EQ(tile[0].u, 40.5f / 120.f);
    // Gid 2 covers pixels 40 to 80 of the 120-pixel-wide image, so half a texel inside means 40.5
    // to 79.5.
    EXPECT_FLOAT_EQ(tile[1].u, 79.5f / 120.f);
    EXPECT_FLOAT_EQ(tile[0].v, 39.5f / 40.f);  // bottom-left corner samples the image's bottom row
    EXPECT_FLOAT_EQ(tile[2].v, 0.5f / 40.f);

    // The result tells whether a layer of that name exists, not whether its visibility changed; an
    // unknown name gives false.
    EXPECT_TRUE(map->setLayerVisible("front", false));
    EXPECT_FALSE(map->isLayerVisible("front"));
    EXPECT_FALSE(map->setLayerVisible("nope", false));
    // Ends the references back and front and the pointer tile taken above; nothing below may use
    // them.
    renderer.triangles.clear();
    map->visit(renderer, eng::AffineTransform::IDENTITY);
    EXPECT_EQ(renderer.triangles.size(), 1u);

    // Headless the same batches are submitted; the null renderer merges same-texture runs.
    eng::NullRenderer null;
    null.beginFrame({});
    map->setLayerVisible("front", true);
    map->visit(null, eng::AffineTransform::IDENTITY);
    null.endFrame();
    // The two layers use the same texture and follow each other directly, so their two batches
    // merge into a single draw call. That is why "front" was made visible again first.
    EXPECT_EQ(null.getDrawCalls(), 1u);
}

TEST_F(TmxTiledMapTest, FlippedTilesSwapTheirTextureCorners) {
    eng::RefPtr<eng::TMXTiledMap> map(eng::TMXTiledMap::create("engine/tmx/layer_csv.tmx"));
    ASSERT_TRUE(map);
    RecordingRenderer renderer;
    map->visit(renderer, eng::AffineTransform::IDENTITY);
    // Two tilesets share one image but are separate batches: the embedded one comes first.
    ASSERT_EQ(renderer.triangles.size(), 2u);
    const auto& v = renderer.triangles[0].vertices;
    // The embedded set's tiles in reading order: 1, 2, 3 | 3, 2, 1 | 1 flipped, 2.
    ASSERT_EQ(v.size(), 8u * 4);
    // Six embedded tiles come before the flipped one, at four vertices each, so its corners start
    // at index 24.
    const eng::Vertex* flipped = &v[6 * 4];
    EXPECT_FLOAT_EQ(flipped[0].x, 0.f);  // bottom row, first column
    EXPECT_FLOAT_EQ(flipped[0].y, 0.f);
    // Unflipped, the left corner of tile 1 would sample pixel 0.5. The horizontal flip swaps it
    // with the right one, 40 - 0.5 = 39.5, and leaves v alone.
    EXPECT_FLOAT_EQ(flipped[0].u, 39.5f / 120.f);  // left corner shows the tile's right edge
    EXPECT_FLOAT_EQ(flipped[1].u, 0.5f / 120.f);
    EXPECT_FLOAT_EQ(flipped[0].v, 39.5f / 40.f);
    // The external set's tile (gid 4): its first tile, inset by the margin.
    const auto& ext = renderer.triangles[1].vertices;
    ASSERT_EQ(ext.size(), 4u);
    // The tile starts after the margin of 1 pixel, and half a texel more gives 1.5.
    EXPECT_FLOAT_EQ(ext[0].u, 1.5f / 120.f);
    EXPECT_FLOAT_EQ(ext[2].v, 1.5f / 40.f);
}

TEST_F(TmxTiledMapTest, MissingTilesetImageLeavesTheTilesOutButKeepsTheObjects) {
    testenv::LogCapture logs;
    eng::RefPtr<eng::TMXTiledMap> map(eng::TMXTiledMap::create("engine/tmx/missing_image.tmx"));
    ASSERT_TRUE(map);
    // A missing image is not fatal: the map is created, but tiles of that set are neither counted
    // nor submitted. Collision objects do not depend on the image, so a level can still be built
    // from them.
    EXPECT_EQ(map->getDrawnTileCount(), 0u);
    ASSERT_NE(map->getObjectGroup("physics"), nullptr);
    EXPECT_EQ(valueForKey(map->getObjectGroup("physics")->getObjects().at(0), "width").asInt(), 80);
    EXPECT_EQ(logs.count("none.png"), 1u);

    RecordingRenderer renderer;
    map->visit(renderer, eng::AffineTransform::IDENTITY);
    EXPECT_TRUE(renderer.triangles.empty());
}

TEST_F(TmxTiledMapTest, UnreadableMapGivesNull) {
    testenv::LogCapture logs;
    EXPECT_EQ(eng::TMXTiledMap::create("engine/tmx/broken.tmx"), nullptr);
    EXPECT_EQ(eng::TMXTiledMap::create("engine/tmx/no_such_map.tmx"), nullptr);
    // One line per failed map: create() must not add its own message to the one from the parser.
    EXPECT_EQ(logs.lines().size(), 2u);
}

}  // namespace

// The level preview of the confirmation panel shows the level's objects over its tiles: the
// players (the equipped character, larger than in the level), the exit doors (standing on
// their bottom edge, a little larger), and every other object with its own picture at its own
// place; objects the game would skip get no marker, and a level without objects none at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/TMXTiledMap.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "game/SlicedSprite.h"
#include "menu/ConfirmEnterPass.h"
#include "menu/LevelPreview.h"
#include "tests/game/menu/MenuTestSupport.h"
#include "tests/support/TestEnv.h"

namespace {

// Writes small level files and checks which marker nodes the preview adds to their maps, and
// where. installPreviewLevel turns spawns and Obj rows into a TMX file and returns its level
// number. A test then opens that level through a ConfirmEnterPass panel, or loads the map itself
// and calls LevelPreview::addObjectMarkers with a character and a level of its choice. The markers
// are then found among the map's direct children, either by the texture they show or by being a
// SlicedSprite.
struct Obj {
    std::string name, type;
    int x, y;  // game pixels, y up
    std::vector<std::pair<std::string, std::string>> properties;
};

// A level file of its own number with these spawns and objects on a floor.
int installPreviewLevel(const std::vector<std::pair<int, int>>& spawns, const std::vector<Obj>& objects) {
    leveltest::installLevelFixture("flat_floor.tmx");  // makes the fixture folder a search path
    const int number = leveltest::newTestLevelNumber();
    // The 32 x 18 tiles of 40 pixels give a map of 1280 x 720. TMX counts y downwards, so the
    // floor at y 680 with height 40 covers 0 to 40 in the game's upward y.
    std::string xml =
        "<?xml version=\"1.0\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" "
        "width=\"32\" height=\"18\" tilewidth=\"40\" tileheight=\"40\">\n <objectgroup name=\"physics\">"
        "<object id=\"1\" name=\"terraObj\" x=\"0\" y=\"680\" width=\"1280\" height=\"40\"/></objectgroup>\n"
        " <objectgroup name=\"player\">";
    // Spawns and objects share this counter, so ids stay unique in the file; the floor already
    // uses 1.
    int id = 10;
    // The height is flipped for TMX: a spawn at y 71 is written as 720 - 71 = 649.
    for (auto [x, y] : spawns)
        xml += "<object id=\"" + std::to_string(id++) + "\" name=\"p\" type=\"0\" x=\"" + std::to_string(x) +
               "\" y=\"" + std::to_string(720 - y) + "\"><point/></object>";
    xml += "</objectgroup>\n <objectgroup name=\"obstacle\">\n";
    for (const Obj& o : objects) {
        xml += "  <object id=\"" + std::to_string(id++) + "\" name=\"" + o.name + "\"";
        // An empty type leaves the attribute out altogether, so rows with "" also cover objects
        // that carry no type.
        if (!o.type.empty()) xml += " type=\"" + o.type + "\"";
        xml += " x=\"" + std::to_string(o.x) + "\" y=\"" + std::to_string(720 - o.y) + "\"><properties>";
        // Names and values go into the XML unescaped, so the rows must not contain quotes,
        // ampersands or angle brackets.
        for (const auto& [k, v] : o.properties) xml += "<property name=\"" + k + "\" value=\"" + v + "\"/>";
        xml += "</properties><point/></object>\n";
    }
    xml += " </objectgroup>\n</map>\n";
    // The file goes into the fixture folder made a search path above, so "map/level" plus the
    // returned number finds it. The temporary stream closes at the end of the statement, before a
    // test loads the map.
    std::ofstream(testenv::rootDir() + "/levelmaps/map/level" + std::to_string(number) + ".tmx") << xml;
    return number;
}

class LevelPreviewTest : public menutest::MenuFixture {
protected:
    // Asking for a file again gives the texture already cached, which is what lets the tests
    // compare textures by pointer.
    eng::Texture2D* texture(const char* file) { return eng::TextureCache::getInstance()->addImage(file); }

    // The preview's sprites showing this picture.
    std::vector<eng::Sprite*> spritesOf(eng::TMXTiledMap* map, const char* file) {
        std::vector<eng::Sprite*> out;
        eng::Texture2D* t = texture(file);
        // Only direct children are looked at, so a sprite nested in another marker is not found
        // here. The test of t keeps a picture that failed to load from matching sprites without a
        // texture.
        for (eng::Node* child : map->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(child); s && t && s->getTexture() == t) out.push_back(s);
        // The sprites come in the order of the map's children. Tests index the result and expect
        // the order of the objects in the file.
        return out;
    }
};

TEST_F(LevelPreviewTest, ThePanelShowsPlayersDoorsAndEveryObjectWhereTheLevelPutsIt) {
    const int level =
        installPreviewLevel({{100, 71}, {300, 71}},
                            {{"door", "door", 1100, 40, {{"enter", "2"}}},
                             {"star", "star", 400, 300, {}},
                             {"star", "", 500, 300, {}},
                             {"star", "", 600, 300, {}},
                             {"key", "gold", 700, 100, {}},
                             {"keyDoor", "gold", 803, 200, {{"direction", "horizontal"}}},
                             {"sting", "bottom", 200, 40, {}},
                             {"sting", "top", 240, 400, {}},
                             {"moveTerra", "moveTerra", 900, 347, {{"moveSpeed", "1"}}},
                             {"portal", "pushUp", 950, 100, {{"value", "a"}}},
                             {"portal", "pushDown", 1000, 500, {{"value", "a"}}},
                             {"portal", "pushLeft", 1100, 500, {{"value", "b"}}},
                             {"portal", "pushRight", 1200, 500, {{"value", "b"}}},
                             {"reversedMove", "", 660, 80, {}},
                             {"moveable",
                              "00",
                              480,
                              220,
                              {{"linkType", "a"}, {"presType", "once"}, {"pushDirection", "pushBottom"}}},
                             {"moveable", "01", 480, 300, {{"width", "40"}, {"height", "120"}}},
                             {"moveableSwitch",
                              "",
                              300,
                              51,
                              {{"pushDirection", "pushToLeft"}, {"pressType", "once"}, {"linkType", "a"}}}});
    runEmptyScene()->addChild(ConfirmEnterPass::create(level));
    step();
    ConfirmEnterPass* confirm = menutest::findNode<ConfirmEnterPass>(running());
    ASSERT_NE(confirm, nullptr);
    eng::TMXTiledMap* map = confirm->getPreviewMap();
    ASSERT_NE(map, nullptr);

    // The players: the equipped character (a fresh save equips the first), larger than in the
    // level, where they start.
    const auto players = spritesOf(map, "player/player0/stay0.png");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]->getPosition(), eng::Vec2(100.f, 71.f));
    EXPECT_EQ(players[1]->getPosition(), eng::Vec2(300.f, 71.f));
    // kPlayerScale multiplies a base scale of 0.5, while a door is scaled by kDoorScale alone.
    EXPECT_FLOAT_EQ(players[0]->getScale(), 0.5f * LevelPreview::kPlayerScale);
    // The door stands on the middle of its bottom edge.
    const auto doors = spritesOf(map, "obstacle/door.png");
    ASSERT_EQ(doors.size(), 1u);
    EXPECT_EQ(doors[0]->getPosition(), eng::Vec2(1100.f, 40.f));
    EXPECT_EQ(doors[0]->getAnchorPoint(), eng::Vec2(0.5f, 0.f));
    EXPECT_FLOAT_EQ(doors[0]->getScale(), LevelPreview::kDoorScale);
    // Players and doors above everything else.
    EXPECT_GT(players[0]->getLocalZOrder(), doors[0]->getLocalZOrder());
    // With at(0), a missing star throws and fails the test instead of reading from an empty
    // vector.
    EXPECT_GT(doors[0]->getLocalZOrder(), spritesOf(map, "obstacle/star0.png").at(0)->getLocalZOrder());

    // One star has the type "star" and two have none; all three get a marker, so a star's type
    // does not matter.
    EXPECT_EQ(spritesOf(map, "obstacle/star0.png").size(), 3u);
    EXPECT_EQ(spritesOf(map, "obstacle/goldKey.png").size(), 1u);
    const auto lock = spritesOf(map, "obstacle/doorBottom.png");
    ASSERT_EQ(lock.size(), 1u);
    // The object's point is at x 803 but the lock is expected at 800, so its x is not taken over
    // unchanged. A horizontal lock is the upright picture turned by 90 degrees.
    EXPECT_EQ(lock[0]->getPosition(), eng::Vec2(800.f, 200.f));
    EXPECT_FLOAT_EQ(lock[0]->getRotation(), 90.f);
    // The keyhole is a marker of its own beside the lock, a direct child of the map rather than of
    // the lock.
    EXPECT_EQ(spritesOf(map, "obstacle/goldKeyHole.png").size(), 1u);
    const auto stings = spritesOf(map, "obstacle/sting.png");
    ASSERT_EQ(stings.size(), 2u);
    // The height is read from the sprite so that the expected centres follow the picture. A
    // sting's point marks its base: the centre lies half a height above it on a floor and half a
    // height below it on a ceiling.
    const float h = stings[0]->getContentSize().height;
    EXPECT_EQ(stings[0]->getPosition(), eng::Vec2(200.f, 40.f + h / 2.f));   // standing on the floor
    EXPECT_EQ(stings[1]->getPosition(), eng::Vec2(240.f, 400.f - h / 2.f));  // hanging from a ceiling
    EXPECT_FLOAT_EQ(stings[1]->getRotation(), 180.f);
    // (A level number past the last chapter is drawn in the last chapter's look.)
    const auto movers = spritesOf(map, "obstacle/moveObstacle3.png");
    ASSERT_EQ(movers.size(), 1u);
    EXPECT_EQ(movers[0]->getPosition(), eng::Vec2(900.f, 200.f));  // 147 below its point
    // Each portal in its frame, open to its push direction, with its pair's mark.
    EXPECT_EQ(spritesOf(map, "obstacle/portal.png").size(), 4u);
    const auto frames = spritesOf(map, "obstacle/portalFrame.png");
    ASSERT_EQ(frames.size(), 4u);
    // In the order of the rows: up, down, left, right. Rotation runs clockwise, so the unturned
    // frame opens to the right, 90 turns it down and 270 turns it up.
    const float turns[] = {270.f, 90.f, 180.f, 0.f};
    // The two portals with value "a" share mark 0 and the two with "b" share mark 1, so a player
    // can tell which belong together.
    const char* marks[] = {"obstacle/portalMark0.png", "obstacle/portalMark0.png", "obstacle/portalMark1.png",
                           "obstacle/portalMark1.png"};
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(frames[i]->getRotation(), turns[i]);
        // The mark hangs inside the frame, so it has to be reached through the frame's children;
        // spritesOf would not find it.
        ASSERT_EQ(frames[i]->getChildren().size(), 1u);
        auto* mark = dynamic_cast<eng::Sprite*>(frames[i]->getChildren().front());
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->getTexture(), texture(marks[i]));
    }
    EXPECT_EQ(spritesOf(map, "obstacle/reversedObstacle.png").size(), 1u);
    EXPECT_EQ(spritesOf(map, "obstacle/switchPlate.png").size(), 1u);
    // The moveable objects "00" and "01" together give one block. It takes its place and size from
    // "01", at 480,300 with 40 x 120, and the point of "00" at 480,220 gets no block of its own.
    int blocks = 0;
    for (eng::Node* child : map->getChildren())
        if (auto* block = dynamic_cast<SlicedSprite*>(child)) {
            ++blocks;
            EXPECT_EQ(block->getPosition(), eng::Vec2(480.f, 300.f));
            EXPECT_EQ(block->getBoxSize(), eng::Size(40.f, 120.f));
        }
    EXPECT_EQ(blocks, 1);
}

// The moving terrain and the blocks take the chapter's look, as in the level; so does the
// panel's background.
TEST_F(LevelPreviewTest, ObjectsAndBackgroundTakeTheChaptersLook) {
    // One file serves all the cases below. The look must follow the level number passed to
    // addObjectMarkers, not the number in the file's name.
    const int file = installPreviewLevel(
        {{100, 71}}, {{"moveTerra", "moveTerra", 900, 347, {{"moveSpeed", "1"}}},
                      {"moveable",
                       "00",
                       480,
                       220,
                       {{"linkType", "a"}, {"presType", "once"}, {"pushDirection", "pushBottom"}}},
                      {"moveable", "01", 480, 300, {{"width", "40"}, {"height", "120"}}}});
    struct Case {
        int level;
        const char *mover, *block;
    };
    // The rows fit chapters of 19 levels, counted as (level - 1) / 19 in whole numbers: 19 gives 0
    // and 20 gives 1, 57 gives 2 and 58 gives 3. Chapter 0 uses the pictures without a number.
    const Case cases[] = {{1, "obstacle/moveObstacle.png", "obstacle/moveableBlock.png"},
                          {19, "obstacle/moveObstacle.png", "obstacle/moveableBlock.png"},
                          {20, "obstacle/moveObstacle1.png", "obstacle/moveableBlock1.png"},
                          {57, "obstacle/moveObstacle2.png", "obstacle/moveableBlock2.png"},
                          {58, "obstacle/moveObstacle3.png", "obstacle/moveableBlock3.png"},
                          {76, "obstacle/moveObstacle3.png", "obstacle/moveableBlock3.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Each case loads a fresh map, since markers added for an earlier level would otherwise
        // still be among its children.
        eng::TMXTiledMap* map = eng::TMXTiledMap::create("map/level" + std::to_string(file) + ".tmx");
        ASSERT_NE(map, nullptr);
        // The count is three for four objects: the player, the moving terrain, and one block for
        // the two moveable rows.
        EXPECT_EQ(LevelPreview::addObjectMarkers(map, "player0", c.level), 3);
        EXPECT_EQ(spritesOf(map, c.mover).size(), 1u);
        SlicedSprite* block = nullptr;
        for (eng::Node* child : map->getChildren())
            if (auto* b = dynamic_cast<SlicedSprite*>(child)) block = b;
        ASSERT_NE(block, nullptr);
        ASSERT_FALSE(block->getChildren().empty());
        // A block is built from child sprites, so its picture is read from the first of them
        // rather than from the block itself.
        auto* slice = dynamic_cast<eng::Sprite*>(block->getChildren().front());
        ASSERT_NE(slice, nullptr);
        EXPECT_EQ(slice->getTexture(), texture(c.block));
    }

    // The panel of a night level shows the night sky behind the map, and the map edge to edge
    // over it.
    runEmptyScene()->addChild(ConfirmEnterPass::create(60));
    step();
    ConfirmEnterPass* confirm = menutest::findNode<ConfirmEnterPass>(running());
    ASSERT_NE(confirm, nullptr);
    eng::Sprite* sky = nullptr;
    for (eng::Node* child : confirm->getContainer()->getChildren())
        if (auto* s = dynamic_cast<eng::Sprite*>(child);
            s && s->getTexture() == texture("bg/backGround3.jpg"))
            sky = s;
    ASSERT_NE(sky, nullptr);
    eng::TMXTiledMap* map = confirm->getPreviewMap();
    ASSERT_NE(map, nullptr);
    // The map's position is compared with the lower left corner of the sky, and its scaled 1280 x
    // 720 with the sky's size. Together they show that the map covers the sky exactly, within half
    // a unit.
    const eng::Rect back = sky->getBoundingBox();
    EXPECT_NEAR(map->getPosition().x, back.getMinX(), 0.5f);
    EXPECT_NEAR(map->getPosition().y, back.getMinY(), 0.5f);
    EXPECT_NEAR(1280.f * map->getScale(), back.size.width, 0.5f);
    EXPECT_NEAR(720.f * map->getScale(), back.size.height, 0.5f);
}

TEST_F(LevelPreviewTest, ObjectsTheGameWouldSkipGetNoMarker) {
    // Each row has something the preview cannot draw: an unknown name, key colour, lock direction,
    // lock colour or sting type, a place far outside the 1280 pixel width, a block of zero width,
    // and a "00" without its properties. The second spawn is far off the screen too.
    const int level = installPreviewLevel({{100, 71}, {99999999, 71}},
                                          {{"dragon", "", 400, 300, {}},
                                           {"key", "platinum", 700, 100, {}},
                                           {"keyDoor", "gold", 803, 200, {{"direction", "diagonal"}}},
                                           {"keyDoor", "wood", 903, 200, {{"direction", "vertical"}}},
                                           {"sting", "middle", 200, 40, {}},
                                           {"star", "", 900000, 60, {}},
                                           {"moveable", "01", 480, 300, {{"width", "0"}, {"height", "120"}}},
                                           {"moveable", "00", 480, 220, {}}});
    eng::TMXTiledMap* map = eng::TMXTiledMap::create("map/level" + std::to_string(level) + ".tmx");
    ASSERT_NE(map, nullptr);
    // Counted before the call, because a loaded map may already have children of its own.
    const size_t before = map->getChildren().size();
    // Only the spawn on the screen gets one.
    EXPECT_EQ(LevelPreview::addObjectMarkers(map, "player0", 1), 1);
    // The returned count alone would not reveal a node added without being counted, so the
    // children are compared as well.
    EXPECT_EQ(map->getChildren().size(), before + 1);
}

TEST_F(LevelPreviewTest, AnUnknownCharacterIsShownAsTheFirstOne) {
    const int level = installPreviewLevel({{100, 71}}, {});
    eng::TMXTiledMap* map = eng::TMXTiledMap::create("map/level" + std::to_string(level) + ".tmx");
    ASSERT_NE(map, nullptr);
    // An unknown name falls back to the picture of player0, so the spawn still gets its marker and
    // counts as one.
    EXPECT_EQ(LevelPreview::addObjectMarkers(map, "nobody", 1), 1);
    EXPECT_EQ(spritesOf(map, "player/player0/stay0.png").size(), 1u);
    // Without a map there is nothing to add to: the call must return 0 and not touch the pointer.
    EXPECT_EQ(LevelPreview::addObjectMarkers(nullptr, "player0", 1), 0);
}

}  // namespace

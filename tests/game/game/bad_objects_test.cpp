// Malformed level objects: each is built as the game defines it where it defines what happens,
// and otherwise skipped with one log line naming the level file and the object. The level still
// loads and plays: no crash, no Box2D assertion, no endless loop.
#include <cctype>
#include <string>
#include <vector>

#include "game/AwardManager.h"
#include "game/DoorManager.h"
#include "game/MoveableObstacleManager.h"
#include "game/MoveableSwitchManager.h"
#include "game/ObstacleManager.h"
#include "tests/game/game/LevelObjectsSupport.h"

namespace {

using leveltest::TestObject;

// Tally of the built objects by kind. Each member starts at zero, so {} in the table means that
// nothing of the case was built. The defaulted comparison covers all members, so an object that
// lands in another kind's list fails the test as well.
struct Counts {
    size_t stars = 0, keys = 0, doors = 0, keyDoors = 0, blocks = 0, switches = 0, stings = 0, movers = 0,
           portals = 0, reversers = 0;
    bool operator==(const Counts&) const = default;
};

// One malformed level. The object at fault, or one sharing its name, has to come first in objects,
// because the log line is checked for the name of objects[0].
struct BadCase {
    const char* what;
    std::vector<TestObject> objects;
    const char* logged;  // in the line naming the object; empty: nothing is logged
    Counts built;
};

// Reads the list sizes from the running layer's managers. An end point and its block are two level
// objects but one entry in blocks, so a matched pair counts as 1.
Counts countObjects(GameLayer* layer) {
    Counts c;
    c.stars = layer->getAwardManager()->getStarAwardVec().size();
    c.keys = layer->getAwardManager()->getKeyAwardVec().size();
    c.doors = layer->getDoorManager()->getDoorVec().size();
    c.keyDoors = layer->getDoorManager()->getKeyDoorVec().size();
    c.blocks = layer->getMoveabaleObstacleMng()->getMoveObstacle().size();
    c.switches = layer->getMoveableSwitchManager()->getSwitchVec().size();
    c.stings = layer->getObstacleManager()->getStingVec().size();
    c.movers = layer->getObstacleManager()->getMoveObstacleVec().size();
    c.portals = layer->getObstacleManager()->getPortalDoorVec().size();
    c.reversers = layer->getObstacleManager()->getReversedVec().size();
    return c;
}

// The member pointer picks the one field to set: only(&Counts::doors) gives doors 1 and leaves the
// rest 0.
Counts only(size_t Counts::*field, size_t n = 1) {
    Counts c;
    c.*field = n;
    return c;
}

// The last digit of the type tells the two parts of a block apart, 0 for the end point and 1 for
// the block itself; the digits before it are the block index. So "00" and "01" belong together,
// and "200" asks for index 20. Both constants must stay above the table, which copies them during
// its own initialization.
const TestObject kBlockEnd{
    "moveable", 400, 100, "00", {{"linkType", "a"}, {"presType", "once"}, {"pushDirection", "pushBottom"}}};
const TestObject kBlock{"moveable", 400, 160, "01", {{"width", "40"}, {"height", "80"}}};

const BadCase kCases[] = {
    {"door whose enter is not a digit", {{"door", 900, 40, "", {{"enter", "two"}}}}, "\"enter\" \"two\"", {}},
    {"door without enter", {{"door", 900, 40, "", {}}}, "\"enter\" \"\"", {}},
    {"door with enter 2x reads its first digit",
     {{"door", 900, 40, "", {{"enter", "2x"}}}},
     "",
     only(&Counts::doors)},
    {"key of an unknown kind", {{"key", 300, 60, "platinum", {}}}, "\"platinum\" is not gold", {}},
    {"locked door of an unknown kind",
     {{"keyDoor", 500, 80, "wood", {{"direction", "vertical"}}}},
     "\"wood\"",
     {}},
    {"locked door of an unknown direction",
     {{"keyDoor", 500, 80, "gold", {{"direction", "diagonal"}}}},
     "\"diagonal\" is not horizontal",
     {}},
    {"star far outside the level", {{"star", 900000, 60, "", {}}}, "outside the level", {}},
    {"spikes of an unknown side", {{"sting", 300, 40, "middle", {}}}, "\"middle\" is not bottom", {}},
    {"portal of an unknown direction",
     {{"portal", 300, 100, "pushSideways", {{"value", "a"}}}},
     "\"pushSideways\"",
     {}},
    {"portal without a partner is built and noted",
     {{"portal", 300, 100, "pushUp", {{"value", "a"}}}},
     "no other portal",
     only(&Counts::portals)},
    {"moving terrain with a speed that is no number",
     {{"moveTerra", 600, 400, "", {{"moveSpeed", "fast"}}}},
     "",
     only(&Counts::movers)},
    {"block index outside 0 to 19", {{"moveable", 400, 100, "200", {}}}, "block index 0 to 19", {}},
    {"block type without its part digit", {{"moveable", 400, 100, "x", {}}}, "block index", {}},
    {"end point without its block", {kBlockEnd}, "has an end point but no block object", {}},
    {"block without its end point", {kBlock}, "has no end point", {}},
    {"block of size 0", {kBlockEnd, {"moveable", 400, 160, "01", {}}}, "is 0 x 0 pixels", {}},
    {"block of an unknown push direction",
     {{"moveable", 400, 100, "00", {{"presType", "once"}, {"pushDirection", "up"}}}, kBlock},
     "\"pushDirection\" \"up\"",
     {}},
    {"block of an unknown press type is held and noted",
     {{"moveable", 400, 100, "00", {{"presType", "hold"}, {"pushDirection", "pushBottom"}}}, kBlock},
     "\"presType\" \"hold\"",
     only(&Counts::blocks)},
    {"second end point for one block",
     {kBlockEnd, kBlockEnd, kBlock},
     "already has its end point",
     only(&Counts::blocks)},
    {"switch linked to nothing is built and noted",
     {{"moveableSwitch",
       300,
       51,
       "",
       {{"pushDirection", "pushToLeft"}, {"pressType", "once"}, {"linkType", "z"}}}},
     "presses without effect",
     only(&Counts::switches)},
    {"switch of an unknown direction",
     {{"moveableSwitch", 300, 51, "", {{"pushDirection", "pushToFront"}, {"pressType", "once"}}}},
     "\"pushToFront\"",
     {}},
    {"switch of an unknown press type",
     {{"moveableSwitch", 300, 51, "", {{"pushDirection", "pushToLeft"}, {"pressType", "twice"}}}},
     "\"twice\"",
     {}},
    {"an unknown object name is left alone", {{"dragon", 300, 60, "", {}}}, "", {}},
};

// Every table row runs as a test of its own, with a fresh SetUp and TearDown, so no state passes
// from one malformed level to the next.
class BadObjects : public leveltest::LevelFixture, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadObjects, SkippedWithOneLineOrBuiltAsDefinedAndTheLevelPlays) {
    const BadCase& c = GetParam();
    // A player and a door far away, so the level neither ends at once nor fails.
    std::vector<TestObject> objects = c.objects;
    objects.push_back({"door", 1200, 40, "", {{"enter", "1"}}});
    Counts expected = c.built;
    // The added exit door is counted too: a skipped door leaves doors at 1, while the "2x" door
    // makes it 2.
    expected.doors += 1;
    const int level = leveltest::installObjectsLevel({100.f}, objects);
    const std::string file = "map/level" + std::to_string(level) + ".tmx";

    // Capturing has to begin before the level starts, since the lines about bad objects are
    // expected from loading.
    testenv::LogCapture log;
    ASSERT_NE(startLevel(level), nullptr) << c.what;
    std::vector<std::string> naming;
    // Only lines with this level's file name count, so unrelated logging cannot upset the check
    // for exactly one line.
    for (const std::string& line : log.lines())
        if (line.find(file) != std::string::npos) naming.push_back(line);
    if (*c.logged) {
        ASSERT_EQ(naming.size(), 1u) << c.what;
        EXPECT_NE(naming[0].find(c.logged), std::string::npos) << naming[0];
        // The quotes are part of the search, so "door" is not found inside "keyDoor".
        EXPECT_NE(naming[0].find("\"" + c.objects[0].name + "\""), std::string::npos) << naming[0];
    } else {
        EXPECT_TRUE(naming.empty()) << c.what << ": " << (naming.empty() ? "" : naming[0]);
    }
    // Counted before the first frame, because play can change the lists, for example when a star
    // or key is taken.
    EXPECT_EQ(countObjects(layer()), expected) << c.what;

    // The level plays on: the player walks, the world steps.
    key(eng::KeyCode::RIGHT_ARROW, true);
    // The key stays down for these two seconds, in which the player has to get from x 100 past
    // 150.
    step(120);
    ASSERT_NE(player(), nullptr);
    EXPECT_GT(player()->getPixelPosition().x, 150.f) << c.what;
}

// The generated names must be unique within the suite, so two descriptions may not differ in
// punctuation alone.
INSTANTIATE_TEST_SUITE_P(Table, BadObjects, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadCase>& param) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in names,
                             // so "block of size 0" becomes block_of_size_0. The cast is needed
                             // because isalnum is undefined for negative char values.
                             for (const char* p = param.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace

// The level checker: a sound level has no fault; each kind of fault, made once in an otherwise
// sound level, gives exactly one line that says what is wrong; files that are not levels at
// all are reported, never crash the checker, and leave the asset search paths as they were.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/FileUtils.h"
#include "game/check/LevelCheck.h"
#include "tests/game/game/LevelTestSupport.h"
#include "tests/support/TestEnv.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Pieces of a level file; each case replaces one of them.
struct LevelParts {
    // 32 * 40 = 1280 and 18 * 40 = 720, exactly one screen.
    std::string size = R"(width="32" height="18" tilewidth="40" tileheight="40")";
    std::string tileset =
        R"(<tileset firstgid="1" name="chapter0" tilewidth="40" tileheight="40" tilecount="32" columns="8">
  <image source="tiles/chapter0.png" width="320" height="160"/></tileset>)";
    // y counts down from the top in the file: 680 + 40 = 720, so this floor fills the bottom row
    // and touches the map's edge without being a fault.
    std::string physics = R"(<object id="1" name="terraObj" x="0" y="680" width="1280" height="40"/>)";
    std::string players = R"(<object id="2" name="player" type="0" x="100" y="649"><point/></object>)";
    std::string stars = R"(<object id="3" name="star" x="300" y="500"><point/></object>
  <object id="4" name="star" x="400" y="500"><point/></object>
  <object id="5" name="star" x="500" y="500"><point/></object>)";
    // The door takes one player, which matches the single spawn point above.
    std::string doors =
        R"(<object id="6" name="door" x="900" y="680"><properties><property name="enter" value="1"/></properties><point/></object>)";
    // Goes inside the obstacle group, after the stars and doors; extraGroups goes beside the three
    // groups.
    std::string others;
    std::string extraGroups;

    // The three groups are written even when their piece is empty, so clearing players gives a
    // level without a spawn point, not one without a player group.
    std::string xml() const {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" "
               "renderorder=\"right-down\" " +
               size + ">\n " + tileset + "\n <objectgroup id=\"1\" name=\"physics\">\n  " + physics +
               "\n </objectgroup>\n <objectgroup id=\"2\" name=\"player\">\n  " + players +
               "\n </objectgroup>\n <objectgroup id=\"3\" name=\"obstacle\">\n  " + stars + "\n  " + doors +
               "\n  " + others + "\n </objectgroup>\n " + extraGroups + "\n</map>\n";
    }
};

// Writes one point object, leaving out the type attribute and the properties when they are empty.
// tmxY counts down from the top, whereas the checker reports heights from the bottom: 500 here is
// reported as 720 - 500 = 220. The strings are not escaped, so they must not contain quotes or
// ampersands.
std::string point(const std::string& name, const std::string& type, int x, int tmxY,
                  const std::vector<std::pair<std::string, std::string>>& properties = {}) {
    // Counts on across calls from 100, which keeps clear of the ids 1 to 6 and 90 written by hand.
    static int id = 100;
    std::string xml = "<object id=\"" + std::to_string(id++) + "\" name=\"" + name + "\"";
    if (!type.empty()) xml += " type=\"" + type + "\"";
    xml += " x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(tmxY) + "\">";
    if (!properties.empty()) {
        xml += "<properties>";
        for (const auto& [k, v] : properties) xml += "<property name=\"" + k + "\" value=\"" + v + "\"/>";
        xml += "</properties>";
    }
    return xml + "<point/></object>\n";
}

class LevelCheckTest : public leveltest::LevelFixture {
protected:
    // Writes the text under a file name that may repeat, in a new numbered folder per call, so
    // that one case never overwrites another's level.
    std::string write(const std::string& text, const std::string& name = "level11.tmx") {
        // Not a fresh writable folder: the hub keeps its save database where the test began.
        static int n = 0;
        const std::string folder = testenv::rootDir() + "/checked-levels/" + std::to_string(n++) + "/";
        std::filesystem::create_directories(folder);
        // Binary mode keeps the bytes as given, which the case with zero bytes and line ends
        // needs. The temporary stream closes at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(folder + name, std::ios::binary) << text;
        return folder + name;
    }
    std::vector<std::string> check(const LevelParts& parts) {
        return levelcheck::checkLevelFile(write(parts.xml()));
    }
};

TEST_F(LevelCheckTest, ASoundLevelHasNoFault) {
    EXPECT_THAT(check(LevelParts{}), IsEmpty());
}

// One row of the table: make spoils a sound level in place. The lambdas capture nothing, which is
// what lets them convert to a plain function pointer.
struct FaultCase {
    const char* what;
    void (*make)(LevelParts&);
    const char* fault;  // a part of the one line reported
};

// Each row must cause one fault and no second one, so a piece that would be incomplete by itself
// gets its counterpart, as the key under the left arrow gets a locked door.
const FaultCase kFaults[] = {
    {"two stars", [](LevelParts& p) { p.stars = point("star", "", 300, 500) + point("star", "", 400, 500); },
     "2 stars to take; a level has 3"},
    {"four stars", [](LevelParts& p) { p.stars += point("star", "", 600, 500); }, "4 stars to take"},
    {"no spawn point", [](LevelParts& p) { p.players.clear(); }, "no spawn point"},
    {"no exit door", [](LevelParts& p) { p.doors.clear(); }, "no exit door"},
    {"a door that takes two players in a level of one",
     [](LevelParts& p) {
         p.doors = point("door", "", 900, 680, {{"enter", "2"}});
     },
     "the exit doors take 2 players, but the level has 1"},
    {"two doors of one player each in a level of one",
     [](LevelParts& p) {
         // Added to the sound door, not put in its place: the places of the doors are summed, 1 +
         // 1 = 2.
         p.doors += point("door", "", 700, 680, {{"enter", "1"}});
     },
     "the exit doors take 2 players, but the level has 1"},
    {"a door that takes nobody",
     [](LevelParts& p) {
         p.doors = point("door", "", 900, 680, {{"enter", "0"}});
     },
     "take no player"},
    {"a key without a door", [](LevelParts& p) { p.others = point("key", "gold", 600, 600); },
     "1 gold key but 0 gold locked doors"},
    {"a locked door without a key",
     [](LevelParts& p) {
         // Keys and locked doors are counted per colour, so this silver door lacks a silver key.
         p.others = point("keyDoor", "silver", 700, 640, {{"direction", "vertical"}});
     },
     "1 silver locked door but 0 silver keys"},
    {"two gold doors and one gold key",
     [](LevelParts& p) {
         // A key for the colour is not enough; the numbers must match as well.
         p.others = point("key", "gold", 600, 600) +
                    point("keyDoor", "gold", 700, 640, {{"direction", "vertical"}}) +
                    point("keyDoor", "gold", 800, 640, {{"direction", "vertical"}});
     },
     "2 gold locked doors but 1 gold key"},
    {"a switch linked to no block",
     [](LevelParts& p) {
         p.others = point("moveableSwitch", "", 600, 680,
                          {{"pushDirection", "pushToLeft"}, {"pressType", "once"}, {"linkType", "a"}});
     },
     "no block has \"linkType\" \"a\""},
    {"a block no switch moves",
     [](LevelParts& p) {
         // Two moveable objects, of types 00 and 01, yet a single line is expected for them.
         p.others = point("moveable", "00", 600, 560,
                          {{"linkType", "a"}, {"presType", "once"}, {"pushDirection", "pushBottom"}}) +
                    point("moveable", "01", 600, 600, {{"width", "40"}, {"height", "80"}});
     },
     "is moved by no switch"},
    {"a portal without a partner",
     [](LevelParts& p) {
         p.others = point("portal", "pushUp", 600, 600, {{"value", "a"}});
     },
     "no other portal has the \"value\" \"a\""},
    {"a star outside the map",
     [](LevelParts& p) {
         // x 1300 is past the width of 1280. The other two stars are kept, so the count of 3 still
         // holds and the position is the sole fault. The spawn in the next case is off the top
         // instead: 720 + 40 = 760.
         p.stars = point("star", "", 300, 500) + point("star", "", 400, 500) + point("star", "", 1300, 500);
     },
     "\"star\" at (1300, 220): it lies outside the map"},
    {"a spawn outside the map", [](LevelParts& p) { p.players = point("player", "0", 100, -40); },
     "\"player\" at (100, 760): it lies outside the map"},
    {"terrain wholly outside the map",
     [](LevelParts& p) {
         // Appended, so the floor stays. The piece begins 20 pixels to the right of the map and no
         // part of it is inside.
         p.physics += R"(<object id="90" name="terraObj" x="1300" y="0" width="40" height="40"/>)";
     },
     "it lies outside the map"},
    {"an object the game skips (a spike of no side)",
     [](LevelParts& p) { p.others = point("sting", "middle", 600, 680); },
     "\"middle\" is not bottom, top, left or right; skipped"},
    {"an object no manager knows", [](LevelParts& p) { p.others = point("dragon", "", 600, 600); },
     "no level object has this name; skipped"},
    {"terrain of an unknown kind",
     [](LevelParts& p) {
         // The position is within the map, which leaves the name as the one thing to report.
         p.physics += R"(<object id="90" name="terraBlob" x="0" y="0" width="40" height="40"/>)";
     },
     "unknown name \"terraBlob\"; skipped"},
    {"an object group the game does not read",
     [](LevelParts& p) {
         p.extraGroups = R"(<objectgroup id="9" name="notes">)" + point("note", "", 1, 1) + "</objectgroup>";
     },
     "the object group \"notes\" is not read by the game"},
    {"a spawn of an unknown size type", [](LevelParts& p) { p.players = point("player", "2", 100, 649); },
     "the size type \"2\" is not 0, 1 or 3"},
    {"a map larger than one screen",
     [](LevelParts& p) { p.size = R"(width="40" height="18" tilewidth="40" tileheight="40")"; },
     "the map is 40 x 18 tiles of 40 x 40 pixels"},
    {"a tileset image that is not there",
     [](LevelParts& p) {
         // The source is given relative to the level's folder, and the report names it with map/
         // in front.
         p.tileset =
             R"(<tileset firstgid="1" name="chapter9" tilewidth="40" tileheight="40" tilecount="32" columns="8">
  <image source="tiles/chapter9.png" width="320" height="160"/></tileset>)";
     },
     "names the image \"map/tiles/chapter9.png\", which is not among the assets"},
    // The on-screen controls: the jump button spans 1085 to 1235 across and 25 to 175 up, the
    // left arrow 30 to 170 both ways, the pause button 1178 to 1262 across and 628 to 712 up.
    {"an exit door under the jump button",
     [](LevelParts& p) {
         // 720 - 680 = 40, so the reported point (1160, 40) lies within the jump button's span.
         p.doors = point("door", "", 1160, 680, {{"enter", "1"}});
     },
     "the exit door at (1160, 40) is 84% under the jump button"},
    {"a star under the pause button",
     [](LevelParts& p) {
         // (1220, 670) is the exact centre of the pause button: (1178 + 1262) / 2 and (628 + 712)
         // / 2.
         p.stars = point("star", "", 300, 500) + point("star", "", 400, 500) + point("star", "", 1220, 50);
     },
     "the star at (1220, 670) is 100% under the pause button"},
    {"a key under the left arrow",
     [](LevelParts& p) {
         // The key sits on the left arrow's centre, (100, 100). The gold locked door stands clear
         // of the controls and keeps the key from being reported as unmatched.
         p.others =
             point("key", "gold", 100, 620) + point("keyDoor", "gold", 700, 640, {{"direction", "vertical"}});
     },
     "the gold key at (100, 100) is 100% under the left arrow"},
    {"a star a little more than a quarter under the right arrow",
     [](LevelParts& p) {
         // 12 of the star's 44 pixels across are covered, 12 / 44 = 27%. One pixel to the left it
         // would be 11, the quarter that is still allowed.
         p.stars = point("star", "", 300, 500) + point("star", "", 400, 500) + point("star", "", 220, 620);
     },
     "the star at (220, 100) is 27% under the right arrow"},
};

TEST_F(LevelCheckTest, EachFaultIsOneLineThatNamesIt) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.what);
        // Fresh for each case, so faults don't pile up from one to the next.
        LevelParts parts;
        c.make(parts);
        // ElementsAre with one matcher also demands that there is exactly one line, so a fault
        // that set off a second report would fail.
        EXPECT_THAT(check(parts), ElementsAre(HasSubstr(c.fault)));
    }
}

// A quarter of a star (11 of its 44 pixels across) under the right arrow is still seen well
// enough; so is a door whose corner the jump button hides.
TEST_F(LevelCheckTest, AQuarterUnderAControlIsNoFault) {
    LevelParts parts;
    // Exactly 25% passes, so the limit itself is not a fault; x 220 in the table above is the
    // first whole pixel beyond it.
    parts.stars = point("star", "", 300, 500) + point("star", "", 400, 500) + point("star", "", 219, 620);
    // The door's point is 45 pixels to the left of the button's edge at 1085, so just a part of
    // its width reaches under.
    parts.doors = point("door", "", 1040, 680, {{"enter", "1"}});
    EXPECT_THAT(check(parts), IsEmpty());
}

TEST(CoveredFraction, IsTheShareOfTheObjectsArea) {
    const eng::Rect object(0.f, 0.f, 40.f, 20.f);
    // The control begins at x 30 and covers 10 of the 40 pixels across and the full height: 200 /
    // 800 = 0.25.
    EXPECT_FLOAT_EQ(levelcheck::coveredFraction(object, {30.f, 0.f, 100.f, 100.f}), 0.25f);
    // A control larger than the object still gives 1, since the share is of the object's area and
    // not the control's.
    EXPECT_FLOAT_EQ(levelcheck::coveredFraction(object, {-10.f, -10.f, 100.f, 100.f}), 1.f);
    EXPECT_FLOAT_EQ(levelcheck::coveredFraction(object, {40.f, 0.f, 10.f, 10.f}), 0.f);  // edges touch
    // An object without width has no area, and the result must be 0 instead of a division by zero.
    EXPECT_FLOAT_EQ(levelcheck::coveredFraction({5.f, 5.f, 0.f, 10.f}, {0.f, 0.f, 50.f, 50.f}), 0.f);
}

TEST_F(LevelCheckTest, AMissingObstacleGroupIsAFault) {
    LevelParts parts;
    std::string xml = parts.xml();
    const size_t from = xml.find("<objectgroup id=\"3\"");
    // The search for the closing tag starts at from, as the two groups before it have closing tags
    // of their own. The erased length runs to the end of that tag.
    xml.erase(from, xml.find("</objectgroup>", from) + std::string("</objectgroup>").size() - from);
    const auto faults = levelcheck::checkLevelFile(write(xml));
    // Contains and not ElementsAre, because the stars and the door vanish with the group and are
    // reported too.
    EXPECT_THAT(faults, ::testing::Contains(HasSubstr("there is no \"obstacle\" object group")));
    EXPECT_THAT(faults, ::testing::Contains(HasSubstr("no exit door")));
}

TEST_F(LevelCheckTest, FilesThatAreNoLevelsAreReportedWithoutACrash) {
    // Remembered before the first check and compared after each case, since a failed parse must
    // put the paths back as well.
    const std::vector<std::string> searchPaths = eng::FileUtils::getInstance()->getSearchPaths();
    const struct {
        const char* what;
        // A std::string so that the binary case can hold zero bytes: its length of 16 is passed
        // explicitly, as a plain literal would end at the first zero, after 8 bytes.
        std::string text;
        const char* fault;
    } cases[] = {
        {"an empty file", "", "cannot be parsed"},
        {"not XML", "this is not a level", "cannot be parsed"},
        {"cut off", LevelParts{}.xml().substr(0, 300), "cannot be parsed"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "cannot be parsed"},
        {"another root", "<?xml version=\"1.0\"?><tileset/>", "cannot be parsed"},
        {"wild numbers",
         R"(<map orientation="orthogonal" width="99999999999" height="-5" tilewidth="0" tileheight="1e300">
            <objectgroup name="obstacle"><object name="star" x="nan" y="1e400"/></objectgroup></map>)",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto faults = levelcheck::checkLevelFile(write(c.text));
        ASSERT_FALSE(faults.empty());
        // An empty fault text marks the case with wild numbers, which is well-formed XML: there it
        // is enough that something is reported and nothing crashes.
        if (*c.fault) {
            EXPECT_THAT(faults, ElementsAre(HasSubstr(c.fault)));
        }
        EXPECT_EQ(eng::FileUtils::getInstance()->getSearchPaths(), searchPaths);
    }
    // A folder can't be read as a file, which is reported differently from contents that can't be
    // parsed.
    EXPECT_THAT(levelcheck::checkLevelFile(testenv::rootDir()), ElementsAre(HasSubstr("cannot be read")));
    EXPECT_THAT(levelcheck::checkLevelFile(testenv::rootDir() + "/no-such-level.tmx"),
                ElementsAre(HasSubstr("cannot be read")));
}

TEST_F(LevelCheckTest, TheCheckLeavesNoLevelBehind) {
    ASSERT_THAT(check(LevelParts{}), IsEmpty());
    // The hub outlives the check, so a scene or layer pointer left in it would still be there when
    // the next level starts.
    Global* hub = Global::getInstance();
    EXPECT_EQ(hub->gameScene, nullptr);
    EXPECT_EQ(hub->gameLayer, nullptr);
    // A level can still be started normally afterwards.
    EXPECT_NE(startLevel(1), nullptr);
}

}  // namespace

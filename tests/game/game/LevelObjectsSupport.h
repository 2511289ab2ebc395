// Level files written by the test itself: a floor (top at y 40), spawns, extra terrain and
// "obstacle" objects given in the game's coordinates, installed as a level number of their own.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Types.h"
#include "tests/game/game/LevelTestSupport.h"

namespace leveltest {

// The top of the floor of every written level, and where a normal player standing on it has
// its body centre.
inline constexpr float kFloorTop = 40.f;
inline constexpr float kStandingY = 71.f;

struct TestObject {
    using Properties = std::vector<std::pair<std::string, std::string>>;
    TestObject(std::string n, float px, float py, std::string t = "", Properties p = {})
        : name(std::move(n)), x(px), y(py), type(std::move(t)), properties(std::move(p)) {}

    std::string name;
    float x = 0.f, y = 0.f;  // game pixels, y up
    std::string type;        // the object's type attribute (empty: none)
    Properties properties;
};

struct TestLevel {
    std::vector<eng::Vec2> spawns;  // body centres; y kStandingY stands on the floor
    std::vector<TestObject> objects;
    std::vector<eng::Rect> terrain;  // "terraObj" rectangles besides the floor, game pixels
    bool floor = true;               // the floor from x 0 to 1280, y 0 to 40
};

// Writes the level and returns its level number.
inline int installTestLevel(const TestLevel& level) {
    installLevelFixture("flat_floor.tmx");  // makes the fixture folder a search path
    const int number = newTestLevelNumber();
    auto num = [](float v) { return std::to_string(int(v)); };
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.10\" orientation=\"orthogonal\" "
        "renderorder=\"right-down\" width=\"32\" height=\"18\" tilewidth=\"40\" tileheight=\"40\">\n"
        " <objectgroup id=\"1\" name=\"physics\">\n";
    if (level.floor)
        xml += "  <object id=\"1\" name=\"terraObj\" x=\"0\" y=\"680\" width=\"1280\" height=\"40\"/>\n";
    int id = 2;
    for (const eng::Rect& r : level.terrain)
        xml += "  <object id=\"" + std::to_string(id++) + "\" name=\"terraObj\" x=\"" + num(r.origin.x) +
               "\" y=\"" + num(720.f - r.origin.y - r.size.height) + "\" width=\"" + num(r.size.width) +
               "\" height=\"" + num(r.size.height) + "\"/>\n";
    xml += " </objectgroup>\n <objectgroup id=\"2\" name=\"player\">\n";
    for (const eng::Vec2& s : level.spawns)
        xml += "  <object id=\"" + std::to_string(id++) + "\" name=\"spawn\" type=\"0\" x=\"" + num(s.x) +
               "\" y=\"" + num(720.f - s.y) + "\"><point/></object>\n";
    xml += " </objectgroup>\n <objectgroup id=\"3\" name=\"obstacle\">\n";
    for (const TestObject& o : level.objects) {
        xml += "  <object id=\"" + std::to_string(id++) + "\" name=\"" + o.name + "\"";
        if (!o.type.empty()) xml += " type=\"" + o.type + "\"";
        xml += " x=\"" + num(o.x) + "\" y=\"" + num(720.f - o.y) + "\">";
        if (!o.properties.empty()) {
            xml += "<properties>";
            for (const auto& [k, v] : o.properties)
                xml += "<property name=\"" + k + "\" value=\"" + v + "\"/>";
            xml += "</properties>";
        }
        xml += "<point/></object>\n";
    }
    xml += " </objectgroup>\n</map>\n";
    const std::string path = testenv::rootDir() + "/levelmaps/map/level" + std::to_string(number) + ".tmx";
    std::ofstream(path) << xml;
    return number;
}

// The floor, one player standing on it at each x, and the objects.
inline int installObjectsLevel(const std::vector<float>& spawnXs, const std::vector<TestObject>& objects) {
    TestLevel level;
    for (float x : spawnXs) level.spawns.emplace_back(x, kStandingY);
    level.objects = objects;
    return installTestLevel(level);
}

// Level tests on written levels: key holds and stepping until something happens.
class ObjectsFixture : public LevelFixture {
protected:
    GameScene* start(const TestLevel& level) { return startLevel(installTestLevel(level)); }
    void press(eng::KeyCode code) { key(code, true); }
    void release(eng::KeyCode code) { key(code, false); }
    // Steps until `done` holds after a frame; that frame's number (from 1), or -1 after `limit`.
    int stepUntil(const std::function<bool()>& done, int limit) {
        for (int i = 1; i <= limit; ++i) {
            step();
            if (done()) return i;
        }
        return -1;
    }
    LevelResult result() const { return Global::getInstance()->gameScene->getLevelOutcome().result; }
};

}  // namespace leveltest

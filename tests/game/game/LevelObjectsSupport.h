// Level files written by the test itself: a floor (top at y 40), spawns and "obstacle" objects
// given in the game's coordinates, installed as a level number of their own.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/game/game/LevelTestSupport.h"

namespace leveltest {

struct TestObject {
    std::string name;
    float x = 0.f, y = 0.f;  // game pixels, y up
    std::string type;        // the object's type attribute (empty: none)
    std::vector<std::pair<std::string, std::string>> properties;
};

// Writes a level with the floor, one spawn per x (standing on the floor) and the objects, and
// returns its level number.
inline int installObjectsLevel(const std::vector<float>& spawnXs, const std::vector<TestObject>& objects,
                               const std::string& extraPhysics = "") {
    static int next = 960;
    installLevelFixture("flat_floor.tmx");  // makes the fixture folder a search path
    const int number = next++;
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.10\" orientation=\"orthogonal\" "
        "renderorder=\"right-down\" width=\"32\" height=\"18\" tilewidth=\"40\" tileheight=\"40\">\n"
        " <objectgroup id=\"1\" name=\"physics\">\n"
        "  <object id=\"1\" name=\"terraObj\" x=\"0\" y=\"680\" width=\"1280\" height=\"40\"/>\n" +
        extraPhysics + " </objectgroup>\n <objectgroup id=\"2\" name=\"player\">\n";
    int id = 10;
    for (float x : spawnXs)
        xml += "  <object id=\"" + std::to_string(id++) + "\" name=\"spawn\" type=\"0\" x=\"" +
               std::to_string(int(x)) + "\" y=\"649\"><point/></object>\n";
    xml += " </objectgroup>\n <objectgroup id=\"3\" name=\"obstacle\">\n";
    for (const TestObject& o : objects) {
        xml += "  <object id=\"" + std::to_string(id++) + "\" name=\"" + o.name + "\"";
        if (!o.type.empty()) xml += " type=\"" + o.type + "\"";
        xml += " x=\"" + std::to_string(int(o.x)) + "\" y=\"" + std::to_string(int(720.f - o.y)) + "\">";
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

}  // namespace leveltest

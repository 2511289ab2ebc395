#include "engine/io/PropertyList.h"

#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace eng {

namespace {

Value readNode(const pugi::xml_node& node);

ValueMap readDict(const pugi::xml_node& dict) {
    ValueMap map;
    // A dict is a flat run of <key> elements, each followed by its value element.
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        pugi::xml_node value = key.next_sibling();
        if (!value || std::strcmp(value.name(), "key") == 0) {
            map[key.text().get()] = Value();
            continue;
        }
        map[key.text().get()] = readNode(value);
    }
    return map;
}

Value readNode(const pugi::xml_node& node) {
    const char* name = node.name();
    if (std::strcmp(name, "dict") == 0) return Value(readDict(node));
    if (std::strcmp(name, "array") == 0) {
        ValueVector items;
        for (pugi::xml_node child : node.children())
            if (child.type() == pugi::node_element) items.push_back(readNode(child));
        return Value(std::move(items));
    }
    if (std::strcmp(name, "integer") == 0)
        return Value(static_cast<int>(std::strtol(node.text().get(), nullptr, 10)));
    if (std::strcmp(name, "real") == 0) return Value(std::strtod(node.text().get(), nullptr));
    if (std::strcmp(name, "true") == 0) return Value(true);
    if (std::strcmp(name, "false") == 0) return Value(false);
    // string, date, data: kept as their text
    return Value(std::string(node.text().get()));
}

}  // namespace

bool PropertyList::readString(const std::string& xml, ValueMap& out, const std::string& sourceName) {
    out.clear();
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
    if (!result) {
        log("PropertyList: %s is not well-formed XML (%s at offset %td)", sourceName.c_str(),
            result.description(), result.offset);
        return false;
    }
    pugi::xml_node dict = doc.child("plist").child("dict");
    if (!dict) dict = doc.child("dict");
    if (!dict) {
        log("PropertyList: %s has no <plist><dict> root", sourceName.c_str());
        return false;
    }
    out = readDict(dict);
    return true;
}

bool PropertyList::readFile(const std::string& filename, ValueMap& out) {
    out.clear();
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(filename)) {
        log("PropertyList: cannot find %s", filename.c_str());
        return false;
    }
    std::string xml = files->getStringFromFile(filename);
    if (xml.empty()) {
        log("PropertyList: %s is empty or unreadable", filename.c_str());
        return false;
    }
    return readString(xml, out, filename);
}

}  // namespace eng

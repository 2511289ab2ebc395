#include "engine/io/PropertyList.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace eng {

namespace {

// Effect files are a few kilobytes.
constexpr size_t kMaxFileBytes = size_t(1) << 20;

// Particle files nest two deep; a document that nests deeper than this is refused rather than
// walked, so no file can run the reader out of stack.
constexpr int kMaxDepth = PropertyList::kMaxNestingDepth;

struct Reader {
    std::string problem;      // the first that stops the reading; the caller logs it
    std::string problemNote;  // worth a line, but the document is still read

    ValueMap readDict(const pugi::xml_node& dict, int depth) {
        ValueMap map;
        if (!enter(depth)) return map;
        // A dict is a flat run of <key> elements, each followed by its value element.
        for (pugi::xml_node key = dict.child("key"); key && problem.empty(); key = key.next_sibling("key")) {
            pugi::xml_node value = key.next_sibling();
            if (!value || std::strcmp(value.name(), "key") == 0) {
                map[key.text().get()] = Value();
                continue;
            }
            map[key.text().get()] = readNode(value, depth + 1);
        }
        return map;
    }

    Value readNode(const pugi::xml_node& node, int depth) {
        const char* name = node.name();
        if (std::strcmp(name, "dict") == 0) return Value(readDict(node, depth));
        if (std::strcmp(name, "array") == 0) {
            ValueVector items;
            if (!enter(depth)) return Value(std::move(items));
            for (pugi::xml_node child : node.children()) {
                if (!problem.empty()) break;
                if (child.type() == pugi::node_element) items.push_back(readNode(child, depth + 1));
            }
            return Value(std::move(items));
        }
        if (std::strcmp(name, "integer") == 0) {
            // Saturated: a wild number must not wrap around.
            long long v = std::strtoll(node.text().get(), nullptr, 10);
            return Value(static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)));
        }
        if (std::strcmp(name, "real") == 0) {
            double v = std::strtod(node.text().get(), nullptr);
            if (!std::isfinite(v)) {
                problemNote = "a <real> that is not a finite number reads as 0";
                v = 0.0;
            }
            return Value(v);
        }
        if (std::strcmp(name, "true") == 0) return Value(true);
        if (std::strcmp(name, "false") == 0) return Value(false);
        // string, date, data: kept as their text
        return Value(std::string(node.text().get()));
    }

    bool enter(int depth) {
        if (depth < kMaxDepth) return true;
        if (problem.empty()) problem = "nests deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
};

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
    Reader reader;
    ValueMap map = reader.readDict(dict, 0);
    if (!reader.problem.empty()) {
        log("PropertyList: %s %s", sourceName.c_str(), reader.problem.c_str());
        return false;
    }
    if (!reader.problemNote.empty())
        log("PropertyList: %s: %s", sourceName.c_str(), reader.problemNote.c_str());
    out = std::move(map);
    return true;
}

bool PropertyList::readFile(const std::string& filename, ValueMap& out) {
    out.clear();
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(filename)) {
        log("PropertyList: cannot find %s", filename.c_str());
        return false;
    }
    std::string xml;
    if (!files->getContents(filename, xml, kMaxFileBytes)) return false;  // logged
    if (xml.empty()) {
        log("PropertyList: %s is empty", filename.c_str());
        return false;
    }
    return readString(xml, out, filename);
}

}  // namespace eng

/*
 * Turns scene XML into a tree of engine nodes and finds nodes in such a tree by name. Loading from
 * a file fetches the text and hands it to the in-memory loader, which checks the document's root
 * and version and then builds recursively from the single root node. Each element's type picks a
 * factory from a shared table, so a kind must be registered before a scene using it is loaded.
 * Factories read attributes through an element wrapper that writes into the builder's one error
 * string, and the loader logs that string once if the build returns null.
 */
#include "engine/io/SceneReader.h"

#include <cstring>
#include <map>
#include <pugixml.hpp>

#include "engine/base/Log.h"
#include "engine/core/Node.h"
#include "engine/io/FileUtils.h"

namespace eng {

namespace {

// Scene files are a few kilobytes.
constexpr size_t kMaxFileBytes = size_t(1) << 20;

// Writes `out` only after every digit has passed, so a malformed color leaves the caller's value
// alone. "#ff8000" has length 7, so three pairs are read and alpha stays at 255: the result is
// 255, 128, 0, 255.
bool parseColor(const char* text, Color4B& out) {
    size_t len = std::strlen(text);
    if (text[0] != '#' || (len != 7 && len != 9)) return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (len - 1) / 2; ++i) {
        unsigned byte = 0;
        for (size_t k = 0; k < 2; ++k) {
            char c = text[1 + 2 * i + k];
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0) return false;
            byte = byte * 16 + static_cast<unsigned>(d);
        }
        v[i] = byte;
    }
    out = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3])};
    return true;
}

// The header holds the element as a void pointer to keep pugixml out of it; the pointer must be to
// a live pugi::xml_node.
const pugi::xml_node& element(const void* xml) {
    return *static_cast<const pugi::xml_node*>(xml);
}

// Node kinds by their "type"; plain nodes are the reader's own.
std::map<std::string, SceneNodeFactory>& factories() {
    // Built on first use, so a registration made during another file's static initialization still
    // finds a constructed table.
    static std::map<std::string, SceneNodeFactory> table = {
        {"Node", [](SceneElement&) -> Node* { return Node::create(); }}};
    return table;
}

struct Builder {
    std::string source;
    std::string error;  // the first problem; the log line is written once by the caller

    // The SceneElement lives only for this call and points at `xml`, so a factory must not keep a
    // reference to it.
    Node* makeNode(const pugi::xml_node& xml) {
        SceneElement element(&xml, error);
        const std::string type = xml.attribute("type").as_string();
        auto factory = factories().find(type);
        if (factory == factories().end()) {
            element.fail(type.empty() ? std::string("a node without a type")
                                      : "unknown node type \"" + type + "\"");
            return nullptr;
        }
        Node* node = factory->second(element);
        // A factory may return null without calling fail(); this gives the log line a reason all
        // the same.
        if (!node && error.empty()) element.fail("cannot build the " + type);
        return node;
    }

    // Builds the node and its subtree (autoreleased); null on the first failure. The depth is
    // bounded so that no file can run the builder (or the node tree later) out of stack.
    Node* build(const pugi::xml_node& xml, int depth) {
        // The root is depth 0, so 64 levels (0 to 63) are built and a node at depth 64 is refused.
        if (depth >= SceneReader::kMaxNestingDepth) {
            SceneElement(&xml, error)
                .fail("nodes nest deeper than " + std::to_string(SceneReader::kMaxNestingDepth) + " levels");
            return nullptr;
        }
        Node* node = makeNode(xml);
        if (!node) return nullptr;
        const bool plain = std::strcmp(xml.attribute("type").as_string(), "Node") == 0;
        // The common attributes are applied after the factory has run, so they overwrite what it
        // set, and an absent attribute overwrites with its default. Content size is the exception:
        // it is touched only for plain nodes.
        node->setName(xml.attribute("name").as_string());
        node->setTag(xml.attribute("tag").as_int(INVALID_TAG));
        if (plain && (xml.attribute("width") || xml.attribute("height")))
            node->setContentSize({xml.attribute("width").as_float(), xml.attribute("height").as_float()});
        // Plain nodes are anchored at their corner, all other kinds at their center, unless the
        // file says otherwise.
        const float defaultAnchor = plain ? 0.f : 0.5f;
        node->setAnchorPoint({xml.attribute("anchorX").as_float(defaultAnchor),
                              xml.attribute("anchorY").as_float(defaultAnchor)});
        node->setPosition(xml.attribute("x").as_float(), xml.attribute("y").as_float());
        // "scale" is the fallback for both axes: scale 2 with scaleX 3 gives 3 across and 2 down.
        const float scale = xml.attribute("scale").as_float(1.f);
        node->setScaleX(xml.attribute("scaleX").as_float(scale));
        node->setScaleY(xml.attribute("scaleY").as_float(scale));
        node->setRotation(xml.attribute("rotation").as_float());
        node->setVisible(xml.attribute("visible").as_bool(true));
        const int opacity = xml.attribute("opacity").as_int(255);
        // Clamped before the cast, which would otherwise wrap: 300 would become 44 instead of 255.
        node->setOpacity(static_cast<uint8_t>(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity));

        for (pugi::xml_node child : xml.children("node")) {
            Node* built = build(child, depth + 1);
            if (!built) return nullptr;  // the partial tree is autoreleased and goes with the pool
            // The parent reads the child's "z" because the order is an argument of addChild; a "z"
            // on the root has no effect.
            node->addChild(built, child.attribute("z").as_int());
        }
        return node;
    }
};

}  // namespace

Node* SceneReader::createNodeWithString(const std::string& xml, const std::string& sourceName) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
    if (!result) {
        log("SceneReader: %s is not well-formed XML (%s at offset %td)", sourceName.c_str(),
            result.description(), result.offset);
        return nullptr;
    }
    pugi::xml_node scene = doc.child("scene");
    if (!scene) {
        log("SceneReader: %s has no <scene> root", sourceName.c_str());
        return nullptr;
    }
    // A scene without a version counts as version 1.
    if (scene.attribute("version").as_int(1) != 1) {
        log("SceneReader: %s has version %s; only version 1 is known", sourceName.c_str(),
            scene.attribute("version").as_string());
        return nullptr;
    }
    pugi::xml_node rootXml = scene.child("node");
    if (!rootXml || rootXml.next_sibling("node")) {
        log("SceneReader: %s must hold exactly one root <node>", sourceName.c_str());
        return nullptr;
    }
    Builder builder{sourceName, {}};
    Node* root = builder.build(rootXml, 0);
    if (!root) {
        log("SceneReader: %s: %s", sourceName.c_str(), builder.error.c_str());
        return nullptr;
    }
    // The scene's size is only a fallback for a root that ended up with zero size; a size from the
    // root's own attributes or its factory wins.
    if (root->getContentSize() == Size::ZERO && (scene.attribute("width") || scene.attribute("height")))
        root->setContentSize({scene.attribute("width").as_float(), scene.attribute("height").as_float()});
    return root;
}

Node* SceneReader::createNodeWithFile(const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(filename)) {
        log("SceneReader: cannot find %s", filename.c_str());
        return nullptr;
    }
    std::string xml;
    if (!files->getContents(filename, xml, kMaxFileBytes)) return nullptr;  // logged
    // An empty file is caught here so the log names the real cause rather than an XML parse error.
    if (xml.empty()) {
        log("SceneReader: %s is empty", filename.c_str());
        return nullptr;
    }
    return createNodeWithString(xml, filename);
}

void SceneReader::registerNodeType(const std::string& type, SceneNodeFactory factory) {
    factories()[type] = std::move(factory);
}

bool SceneElement::has(const char* attribute) const {
    return bool(element(xml_).attribute(attribute));
}

std::string SceneElement::text(const char* attribute, const char* fallback) const {
    return element(xml_).attribute(attribute).as_string(fallback);
}

float SceneElement::number(const char* attribute, float fallback) const {
    return element(xml_).attribute(attribute).as_float(fallback);
}

bool SceneElement::flag(const char* attribute, bool fallback) const {
    return element(xml_).attribute(attribute).as_bool(fallback);
}

bool SceneElement::color(const char* attribute, Color4B& out) {
    pugi::xml_attribute value = element(xml_).attribute(attribute);
    if (!value) return true;
    if (parseColor(value.as_string(), out)) return true;
    return fail(std::string("bad color \"") + value.as_string() + "\"");
}

// Keeps the first message because later ones are often consequences of it. The node's name is put
// in front when it has one, as in: node "title": cannot find "a.png". Returning false lets the
// checks end with `return fail(...)`.
bool SceneElement::fail(const std::string& what) {
    if (error_.empty()) {
        std::string name = element(xml_).attribute("name").as_string();
        error_ = name.empty() ? what : "node \"" + name + "\": " + what;
    }
    return false;
}

// An absent attribute and an empty one both read as empty text, so both count as missing. On a
// failed lookup `out` still holds the name.
bool SceneElement::requireFile(const char* attribute, std::string& out) {
    out = text(attribute);
    if (out.empty()) return fail(std::string("missing the \"") + attribute + "\" attribute");
    if (!FileUtils::getInstance()->isFileExist(out)) return fail("cannot find \"" + out + "\"");
    return true;
}

bool SceneElement::optionalFile(const char* attribute, std::string& out) {
    out = text(attribute);
    if (out.empty()) return true;
    if (!FileUtils::getInstance()->isFileExist(out)) return fail("cannot find \"" + out + "\"");
    return true;
}

// A node is tested before its children, and each child's whole subtree before the next sibling, so
// with duplicate names a deep match under an earlier child beats a shallow one under a later
// child.
Node* SceneReader::findNodeByName(Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (Node* child : root->getChildren())
        if (Node* found = findNodeByName(child, name)) return found;
    return nullptr;
}

}  // namespace eng

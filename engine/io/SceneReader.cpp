#include "engine/io/SceneReader.h"

#include <cstring>
#include <pugixml.hpp>

#include "engine/base/Log.h"
#include "engine/core/Node.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"

namespace eng {

namespace {

constexpr const char* kDefaultFont = "font/HKYuanMini.ttf";

bool parseColor(const char* text, Color4B& out) {
    size_t len = std::strlen(text);
    if (text[0] != '#' || (len != 7 && len != 9)) return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (len - 1) / 2; ++i) {
        unsigned byte = 0;
        for (size_t k = 0; k < 2; ++k) {
            char c = text[1 + 2 * i + k];
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            byte = byte * 16 + static_cast<unsigned>(d);
        }
        v[i] = byte;
    }
    out = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3])};
    return true;
}

struct Builder {
    std::string source;
    std::string error;  // the first problem; the log line is written once by the caller

    bool fail(const pugi::xml_node& node, const std::string& what) {
        if (error.empty()) {
            std::string name = node.attribute("name").as_string();
            error = name.empty() ? what : "node \"" + name + "\": " + what;
        }
        return false;
    }

    // An asset the node needs: checked up front so the failure is reported here, once.
    bool requireFile(const pugi::xml_node& node, const char* attribute, std::string& out) {
        out = node.attribute(attribute).as_string();
        if (out.empty()) return fail(node, std::string("missing the \"") + attribute + "\" attribute");
        if (!FileUtils::getInstance()->isFileExist(out)) return fail(node, "cannot find \"" + out + "\"");
        return true;
    }

    bool optionalFile(const pugi::xml_node& node, const char* attribute, std::string& out) {
        out = node.attribute(attribute).as_string();
        if (out.empty()) return true;
        if (!FileUtils::getInstance()->isFileExist(out)) return fail(node, "cannot find \"" + out + "\"");
        return true;
    }

    Node* makeNode(const pugi::xml_node& xml) {
        const std::string type = xml.attribute("type").as_string();
        if (type == "Node") return Node::create();
        if (type == "Sprite") {
            std::string image;
            if (!requireFile(xml, "image", image)) return nullptr;
            Sprite* sprite = Sprite::create(image);
            if (!sprite) {
                fail(xml, "cannot load \"" + image + "\"");
                return nullptr;
            }
            sprite->setFlippedX(xml.attribute("flipX").as_bool());
            sprite->setFlippedY(xml.attribute("flipY").as_bool());
            return sprite;
        }
        if (type == "Button") {
            std::string normal, pressed, disabled;
            if (!requireFile(xml, "normal", normal) || !optionalFile(xml, "pressed", pressed) ||
                !optionalFile(xml, "disabled", disabled))
                return nullptr;
            ui::Button* button = ui::Button::create(normal, pressed, disabled);
            if (!button) {
                fail(xml, "cannot load \"" + normal + "\"");
                return nullptr;
            }
            button->setEnabled(xml.attribute("enabled").as_bool(true));
            if (pugi::xml_attribute title = xml.attribute("title")) {
                std::string font;
                if (!optionalFile(xml, "titleFont", font)) return nullptr;
                if (!font.empty()) button->setTitleFontName(font);
                if (pugi::xml_attribute size = xml.attribute("titleSize")) button->setTitleFontSize(size.as_float());
                button->setTitleText(title.as_string());
            }
            return button;
        }
        if (type == "LoadingBar") {
            std::string image;
            if (!requireFile(xml, "image", image)) return nullptr;
            ui::LoadingBar* bar = ui::LoadingBar::create(image, xml.attribute("percent").as_float());
            if (!bar) {
                fail(xml, "cannot load \"" + image + "\"");
                return nullptr;
            }
            std::string direction = xml.attribute("direction").as_string("left");
            if (direction == "right")
                bar->setDirection(ui::LoadingBar::Direction::RIGHT);
            else if (direction != "left") {
                fail(xml, "unknown direction \"" + direction + "\"");
                return nullptr;
            }
            return bar;
        }
        if (type == "Text") {
            std::string font = xml.attribute("font").as_string(kDefaultFont);
            if (!FileUtils::getInstance()->isFileExist(font)) {
                fail(xml, "cannot find the font \"" + font + "\"");
                return nullptr;
            }
            std::string align = xml.attribute("align").as_string("left");
            TextHAlignment h = TextHAlignment::LEFT;
            if (align == "center")
                h = TextHAlignment::CENTER;
            else if (align == "right")
                h = TextHAlignment::RIGHT;
            else if (align != "left") {
                fail(xml, "unknown align \"" + align + "\"");
                return nullptr;
            }
            Label* label = Label::createWithTTF(xml.attribute("text").as_string(), font,
                                                xml.attribute("size").as_float(24.f), Size::ZERO, h);
            if (!label) {
                fail(xml, "cannot load the font \"" + font + "\"");
                return nullptr;
            }
            if (pugi::xml_attribute c = xml.attribute("color")) {
                Color4B color;
                if (!parseColor(c.as_string(), color)) {
                    fail(xml, std::string("bad color \"") + c.as_string() + "\"");
                    return nullptr;
                }
                label->setTextColor(color);
            }
            return label;
        }
        fail(xml, type.empty() ? std::string("a node without a type") : "unknown node type \"" + type + "\"");
        return nullptr;
    }

    // Builds the node and its subtree (autoreleased); null on the first failure.
    Node* build(const pugi::xml_node& xml) {
        Node* node = makeNode(xml);
        if (!node) return nullptr;
        const bool plain = std::strcmp(xml.attribute("type").as_string(), "Node") == 0;
        node->setName(xml.attribute("name").as_string());
        node->setTag(xml.attribute("tag").as_int(INVALID_TAG));
        if (plain && (xml.attribute("width") || xml.attribute("height")))
            node->setContentSize({xml.attribute("width").as_float(), xml.attribute("height").as_float()});
        const float defaultAnchor = plain ? 0.f : 0.5f;
        node->setAnchorPoint({xml.attribute("anchorX").as_float(defaultAnchor), xml.attribute("anchorY").as_float(defaultAnchor)});
        node->setPosition(xml.attribute("x").as_float(), xml.attribute("y").as_float());
        const float scale = xml.attribute("scale").as_float(1.f);
        node->setScaleX(xml.attribute("scaleX").as_float(scale));
        node->setScaleY(xml.attribute("scaleY").as_float(scale));
        node->setRotation(xml.attribute("rotation").as_float());
        node->setVisible(xml.attribute("visible").as_bool(true));
        const int opacity = xml.attribute("opacity").as_int(255);
        node->setOpacity(static_cast<uint8_t>(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity));

        for (pugi::xml_node child : xml.children("node")) {
            Node* built = build(child);
            if (!built) return nullptr;  // the partial tree is autoreleased and goes with the pool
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
        log("SceneReader: %s is not well-formed XML (%s at offset %td)", sourceName.c_str(), result.description(),
            result.offset);
        return nullptr;
    }
    pugi::xml_node scene = doc.child("scene");
    if (!scene) {
        log("SceneReader: %s has no <scene> root", sourceName.c_str());
        return nullptr;
    }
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
    Node* root = builder.build(rootXml);
    if (!root) {
        log("SceneReader: %s: %s", sourceName.c_str(), builder.error.c_str());
        return nullptr;
    }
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
    std::string xml = files->getStringFromFile(filename);
    if (xml.empty()) {
        log("SceneReader: %s is empty or unreadable", filename.c_str());
        return nullptr;
    }
    return createNodeWithString(xml, filename);
}

Node* SceneReader::findNodeByName(Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (Node* child : root->getChildren())
        if (Node* found = findNodeByName(child, name)) return found;
    return nullptr;
}

}  // namespace eng

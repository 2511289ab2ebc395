/*
 * Builds sprites and text labels from scene file elements. registerRenderSceneNodeTypes hands the
 * two factory functions to SceneReader under their element names; each reads its attributes from
 * the SceneElement, and a null return means the node could not be made.
 */
#include "engine/render/SceneNodeTypes.h"

#include "engine/io/FileUtils.h"
#include "engine/io/SceneReader.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"

namespace eng {

namespace {

Node* makeSprite(SceneElement& xml) {
    std::string image;
    if (!xml.requireFile("image", image)) return nullptr;
    Sprite* sprite = Sprite::create(image);
    if (!sprite) {
        xml.fail("cannot load \"" + image + "\"");
        return nullptr;
    }
    sprite->setFlippedX(xml.flag("flipX"));
    sprite->setFlippedY(xml.flag("flipY"));
    return sprite;
}

Node* makeText(SceneElement& xml, const std::string& defaultFont) {
    std::string font = xml.text("font", defaultFont.c_str());
    // Checked before loading so that a missing font and one that cannot be loaded give different
    // messages.
    if (!FileUtils::getInstance()->isFileExist(font)) {
        xml.fail("cannot find the font \"" + font + "\"");
        return nullptr;
    }
    std::string align = xml.text("align", "left");
    TextHAlignment h = TextHAlignment::LEFT;
    if (align == "center")
        h = TextHAlignment::CENTER;
    else if (align == "right")
        h = TextHAlignment::RIGHT;
    else if (align != "left") {
        // A misspelt value stops the node instead of quietly falling back to left; leaving the
        // attribute out does give left.
        xml.fail("unknown align \"" + align + "\"");
        return nullptr;
    }
    Label* label = Label::createWithTTF(xml.text("text"), font, xml.number("size", 24.f), Size::ZERO, h);
    if (!label) {
        xml.fail("cannot load the font \"" + font + "\"");
        return nullptr;
    }
    if (xml.has("color")) {
        Color4B color;
        if (!xml.color("color", color)) return nullptr;  // the label goes with the autorelease pool
        label->setTextColor(color);
    }
    return label;
}

}  // namespace

void registerRenderSceneNodeTypes(const std::string& defaultFont) {
    SceneReader::registerNodeType("Sprite", makeSprite);
    // The font name is captured by value because the function is kept after this call returns,
    // when the caller's string may be gone.
    SceneReader::registerNodeType("Text",
                                  [defaultFont](SceneElement& xml) { return makeText(xml, defaultFont); });
}

}  // namespace eng

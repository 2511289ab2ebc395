/*
 * Builds buttons and loading bars from scene file elements. Each maker reads its attributes,
 * creates the node and returns it, or returns null when the element cannot be used.
 * registerSceneNodeTypes() ties the makers to their element names and has to run before a scene
 * using them is read.
 */
#include "engine/ui/SceneNodeTypes.h"

#include "engine/io/SceneReader.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"

namespace eng::ui {

namespace {

Node* makeButton(SceneElement& xml) {
    std::string normal, pressed, disabled;
    if (!xml.requireFile("normal", normal) || !xml.optionalFile("pressed", pressed) ||
        !xml.optionalFile("disabled", disabled))
        return nullptr;
    Button* button = Button::create(normal, pressed, disabled);
    if (!button) {
        xml.fail("cannot load \"" + normal + "\"");
        return nullptr;
    }
    button->setEnabled(xml.flag("enabled", true));
    if (xml.has("title")) {
        std::string font;
        if (!xml.optionalFile("titleFont", font)) return nullptr;
        // Font and size come before the text, so the label is made once with both; set afterwards,
        // each would rebuild it. Left out, the button's own defaults stay. Without a title they
        // are not read at all.
        if (!font.empty()) button->setTitleFontName(font);
        if (xml.has("titleSize")) button->setTitleFontSize(xml.number("titleSize"));
        button->setTitleText(xml.text("title"));
    }
    return button;
}

Node* makeLoadingBar(SceneElement& xml) {
    std::string image;
    if (!xml.requireFile("image", image)) return nullptr;
    LoadingBar* bar = LoadingBar::create(image, xml.number("percent"));
    if (!bar) {
        xml.fail("cannot load \"" + image + "\"");
        return nullptr;
    }
    // A missing direction means left. The match is exact, so "Right" is an error.
    std::string direction = xml.text("direction", "left");
    if (direction == "right")
        bar->setDirection(LoadingBar::Direction::RIGHT);
    else if (direction != "left") {
        xml.fail("unknown direction \"" + direction + "\"");
        return nullptr;
    }
    return bar;
}

}  // namespace

void registerSceneNodeTypes() {
    SceneReader::registerNodeType("Button", makeButton);
    SceneReader::registerNodeType("LoadingBar", makeLoadingBar);
}

}  // namespace eng::ui

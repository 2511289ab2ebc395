/*
 * Draws a string as one quad per byte, each showing a cell of a shared character-map texture.
 * initWithString() loads the texture through TextureCache and works out the grid, setString() only
 * stores the text and its size, and draw() finds the cells anew each time, so changing the text
 * builds no texture. The text is not decoded as UTF-8: a character of three bytes takes three
 * positions.
 */
#include "engine/render/LabelAtlas.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

LabelAtlas::LabelAtlas() = default;

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startChar) {
    return createObject<LabelAtlas>(text, charMapFile, itemWidth, itemHeight, startChar);
}

bool LabelAtlas::init(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                      int startChar) {
    return initWithString(text, charMapFile, itemWidth, itemHeight, startChar);
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startChar) {
    // Checked before anything is loaded, as both sizes are divisors below.
    if (itemWidth <= 0 || itemHeight <= 0) {
        log("LabelAtlas: invalid cell size %dx%d for %s", itemWidth, itemHeight, charMapFile.c_str());
        return false;
    }
    Texture2D* texture = TextureCache::getInstance()->addImage(charMapFile);
    if (!texture || !Node::init()) return false;
    texture_ = texture;
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    startChar_ = startChar;
    // Only whole cells count: a 130 pixel wide image with 12 pixel cells has 10 columns. An image
    // smaller than a cell gives 0, and draw() then shows nothing.
    columns_ = texture->getPixelsWide() / itemWidth;
    rows_ = texture->getPixelsHigh() / itemHeight;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Must follow the cell sizes, which the content size is computed from.
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& text) {
    text_ = text;
    setContentSize(Size(float(text_.size() * size_t(itemWidth_)), text_.empty() ? 0.f : float(itemHeight_)));
}

void LabelAtlas::draw(Renderer& renderer, const AffineTransform& transform) {
    if (!texture_ || columns_ <= 0 || rows_ <= 0) return;
    float tw = float(texture_->getPixelsWide()), th = float(texture_->getPixelsHigh());
    Color4B color{displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_};
    QuadCommand quad;
    quad.texture = texture_.get();
    quad.blend = blend_;
    float w = float(itemWidth_), h = float(itemHeight_);
    for (size_t i = 0; i < text_.size(); ++i) {
        // The unsigned cast keeps bytes from 0x80 up from turning negative. With startChar 48, '3'
        // (51) is cell 3.
        int cell = int(static_cast<unsigned char>(text_[i])) - startChar_;
        // Skips the quad only; x comes from the index, so the gap remains.
        if (cell < 0 || cell >= columns_ * rows_) continue;
        // Cells count along rows: with 10 columns, cell 13 is column 3 of row 1.
        float u0 = float((cell % columns_) * itemWidth_) / tw;
        float v0 = float((cell / columns_) * itemHeight_) / th;
        float u1 = u0 + w / tw, v1 = v0 + h / th;
        float x = float(i) * w;
        const Vec2 corners[4] = {{x, 0.f}, {x + w, 0.f}, {x, h}, {x + w, h}};
        const float us[4] = {u0, u1, u0, u1};
        const float vs[4] = {v1, v1, v0, v0};
        for (int k = 0; k < 4; ++k) {
            Vec2 p = transform.apply(corners[k]);
            quad.vertices[k] = Vertex{p.x, p.y, us[k], vs[k], color};
        }
        renderer.drawQuad(quad);
    }
}

}  // namespace eng

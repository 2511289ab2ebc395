// A text drawn from a character-map image: cells of itemWidth × itemHeight pixels, row by row
// from the top-left, the first cell being `startChar`. Content size: characters × itemWidth by
// itemHeight. Characters outside the map leave an empty cell. Anchor: the middle.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"

namespace eng {

class Texture2D;

class LabelAtlas : public Node {
public:
    // Null and one log line when the image is missing or the cell size is not positive.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startChar);
    bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                        int itemHeight, int startChar);
    bool init(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
              int startChar);
    using Node::init;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    Texture2D* getTexture() const { return texture_.get(); }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    void draw(Renderer& renderer, const AffineTransform& transform) override;

    LabelAtlas();

private:
    RefPtr<Texture2D> texture_;
    std::string text_;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    int startChar_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    BlendFunc blend_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

}  // namespace eng

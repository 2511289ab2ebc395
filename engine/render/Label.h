// Text rendered from a TrueType font file (UTF-8, Chinese included). The text is drawn white
// into a texture; the text colour and the node colour tint it. Without dimensions the content
// size is the text's own size; with a width, lines wrap at it (between words, or anywhere in
// CJK text) and the height is the lines' height unless given too. Works headless: the text is
// still laid out so content sizes are right. Anchor: the middle.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"

namespace eng {

class Texture2D;

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

class Label : public Node {
public:
    // Null and one log line when the font file is missing or unusable.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                     const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);
    ~Label() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }

    // 0 for a free width or height.
    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    void setWidth(float width) { setDimensions(width, dimensions_.height); }
    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, vAlignment_); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(hAlignment_, v); }
    TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }

    // An outline of `size` pixels around the glyphs, in the colour (0 turns it off).
    void enableOutline(const Color4B& color, int size);

    int getLineCount() const { return lineCount_; }
    Texture2D* getTexture() const { return texture_.get(); }
    float getFontSize() const { return fontSize_; }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    void draw(Renderer& renderer, const AffineTransform& transform) override;

    // Closes the cached font faces of the installed rasterizer.
    static void purgeFontCache();

    Label();

private:
    void rebuild();
    std::string text_;
    std::string fontPath_;
    float fontSize_ = 12.f;
    Size dimensions_;
    TextHAlignment hAlignment_ = TextHAlignment::LEFT;
    TextVAlignment vAlignment_ = TextVAlignment::TOP;
    Color4B textColor_;
    Color4B outlineColor_{0, 0, 0, 255};
    int outlineSize_ = 0;
    int lineCount_ = 0;
    RefPtr<Texture2D> texture_;
    BlendFunc blend_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

}  // namespace eng

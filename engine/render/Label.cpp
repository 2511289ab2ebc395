/*
 * Lays out UTF-8 text, composes it into one RGBA canvas and keeps the result as a texture that is
 * drawn as a single quad. Setters that affect the picture store their value and call rebuild(),
 * which wraps the text, sets the content size and blits the rendered lines; draw() only places and
 * tints the finished texture. The label keeps a font path rather than a face, and asks the
 * installed FontRasterizer for the face at each rebuild.
 */
#include "engine/render/Label.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/FontRasterizer.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {

FontFace* openFace(const std::string& path, int size, int outline) {
    FontRasterizer* fonts = FontRasterizer::getInstance();
    if (!fonts) {
        log("Label: no font rasterizer is installed; %s cannot be used", path.c_str());
        return nullptr;
    }
    return fonts->openFace(path, size, outline);
}

// Code points from UTF-8, keeping each one's bytes.
std::vector<std::string> splitCodePoints(const std::string& s, std::vector<uint32_t>& cps) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length: 0xE4 >> 4 is 14, so three bytes. A stray
        // continuation byte or an invalid lead counts as one byte, so the loop moves on whatever
        // the input.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the string is shortened, which keeps s[i + k] inside
        // it.
        len = std::min(len, s.size() - i);
        // The mask keeps the lead byte's payload bits, then each further byte adds six: E4 B8 AD
        // goes 0x4, 0x138, 0x4E2D.
        uint32_t cp = len == 1 ? c : (c & (0xFF >> (len + 1)));
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(s.substr(i, len));
        cps.push_back(cp);
        i += len;
    }
    return out;
}

int textWidth(const FontFace* font, const std::string& s) {
    return font->textWidth(s);
}

// Larger text textures would take gigabytes to compose and no GPU would take them.
constexpr int kMaxTextureSide = 8192;

// NaN, the one value unequal to itself, becomes 1. Clamping comes before the conversion because an
// out-of-range float has no defined int value. 23.5 gives 24, and 0 or a negative size gives 1.
int pointSize(float fontSize) {
    return fontSize == fontSize ? int(std::clamp(fontSize + 0.5f, 1.f, float(kMaxTextureSide))) : 1;
}

// A single threshold, so everything above it, emoji included, can also be broken on either side.
bool isWide(uint32_t cp) {
    return cp >= 0x2E80;
}

// Greedy wrapping: break after spaces and around CJK characters; words longer than the
// width are broken between characters.
std::vector<std::string> layoutLines(const FontFace* font, const std::string& text, int maxWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    // One pass per paragraph. A trailing newline still yields a last, empty line: "a\n" gives "a"
    // and "".
    while (true) {
        size_t nl = text.find('\n', start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // Zero or less means no wrapping: the paragraph stays one line, trailing spaces included.
        if (maxWidth <= 0) {
            lines.push_back(para);
        } else {
            std::vector<uint32_t> cps;
            std::vector<std::string> chars = splitCodePoints(para, cps);
            // tokens: a CJK character, or a run of other characters with its trailing spaces
            std::vector<std::string> tokens;
            for (size_t i = 0; i < chars.size();) {
                std::string tok = chars[i];
                if (isWide(cps[i])) {
                    ++i;
                } else {
                    // Once a space is seen, the next non-space ends the token: "ab  cd" gives "ab
                    // " and "cd". Leading spaces form a token of their own.
                    bool spaces = cps[i] == ' ';
                    ++i;
                    while (i < chars.size() && !isWide(cps[i]) && (cps[i] == ' ' || !spaces)) {
                        if (cps[i] == ' ') spaces = true;
                        tok += chars[i++];
                    }
                }
                tokens.push_back(tok);
            }
            auto rtrim = [](const std::string& t) {
                size_t e = t.find_last_not_of(' ');
                return e == std::string::npos ? std::string() : t.substr(0, e + 1);
            };
            auto ltrim = [](const std::string& t) {
                size_t f = t.find_first_not_of(' ');
                return f == std::string::npos ? std::string() : t.substr(f);
            };
            std::string line;
            for (const std::string& tok : tokens) {
                std::string candidate = line + tok;
                // Trailing spaces are not measured, so a word that just fits is not pushed down by
                // the space after it. The first token is taken whatever its width; the loop below
                // splits it if needed.
                if (line.empty() || textWidth(font, rtrim(candidate)) <= maxWidth) {
                    line = candidate;
                } else {
                    lines.push_back(rtrim(line));
                    line = ltrim(tok);
                }
                // A single word wider than the line: break it between characters.
                while (textWidth(font, rtrim(line)) > maxWidth) {
                    std::vector<uint32_t> lc;
                    std::vector<std::string> lchars = splitCodePoints(line, lc);
                    std::string head;
                    size_t k = 0;
                    // The head takes at least one character even if that alone is too wide, so
                    // each pass shortens the line and the loop ends.
                    while (k < lchars.size() &&
                           (head.empty() || textWidth(font, head + lchars[k]) <= maxWidth))
                        head += lchars[k++];
                    // Nothing is left to split off, as with a single character wider than the
                    // limit: it stays on its line.
                    if (k >= lchars.size()) break;
                    lines.push_back(head);
                    // The head is made of the line's own bytes, so its size is the offset of the
                    // cut. Spaces at the break are dropped.
                    line = ltrim(line.substr(head.size()));
                }
            }
            // Pushed even when empty, so a blank paragraph keeps its height.
            lines.push_back(rtrim(line));
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// Alpha-over of a rendered line (white glyphs) into the RGBA canvas, tinted with `tint`.
void blit(Image& canvas, const Image& line, int dx, int dy, const Color4B& tint) {
    auto& px = canvas.pixels();
    const uint8_t* src = line.getData();
    for (int y = 0; y < line.getHeight(); ++y) {
        int cy = dy + y;
        // Clips to the canvas: text larger than the given dimensions gets negative or too large
        // offsets here.
        if (cy < 0 || cy >= canvas.getHeight()) continue;
        for (int x = 0; x < line.getWidth(); ++x) {
            int cx = dx + x;
            if (cx < 0 || cx >= canvas.getWidth()) continue;
            const uint8_t* s = src + (size_t(y) * size_t(line.getWidth()) + size_t(x)) * 4;
            float sa = s[3] / 255.f * tint.a / 255.f;
            if (sa <= 0.f) continue;
            uint8_t* d = &px[(size_t(cy) * size_t(canvas.getWidth()) + size_t(cx)) * 4];
            float da = d[3] / 255.f;
            // Alpha is straight, not premultiplied, so the weighted colours are divided by the
            // resulting alpha. On an empty pixel the glyph keeps its full colour and only alpha
            // carries the edge; half-covering white over opaque black gives 128 with alpha 255.
            float oa = sa + da * (1.f - sa);
            for (int c = 0; c < 3; ++c) {
                float sc = s[c] / 255.f * (c == 0 ? tint.r : c == 1 ? tint.g : tint.b) / 255.f;
                float dc = d[c] / 255.f;
                float oc = oa > 0.f ? (sc * sa + dc * da * (1.f - sa)) / oa : 0.f;
                d[c] = uint8_t(std::clamp(oc, 0.f, 1.f) * 255.f + 0.5f);
            }
            d[3] = uint8_t(std::clamp(oa, 0.f, 1.f) * 255.f + 0.5f);
        }
    }
}

}  // namespace

Label::Label() = default;
Label::~Label() = default;

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return createObjectWith<Label>([&](Label& object) {
        return object.initWithTTF(text, fontFile, fontSize, dimensions, hAlignment, vAlignment);
    });
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                        const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (!Node::init()) return false;
    fontPath_ = FileUtils::getInstance()->fullPathForFilename(fontFile);
    if (fontPath_.empty()) return false;
    fontSize_ = fontSize;
    // Opened only to refuse an unusable font early; rebuild() asks for the face again.
    if (!openFace(fontPath_, pointSize(fontSize_), 0)) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    text_ = text;
    dimensions_ = dimensions;
    hAlignment_ = hAlignment;
    vAlignment_ = vAlignment;
    rebuild();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    rebuild();
}

// Without an outline draw() applies the colour, so the texture can stay. With one the colour is
// part of the pixels and they must be composed again.
void Label::setTextColor(const Color4B& color) {
    textColor_ = color;
    if (outlineSize_ > 0) rebuild();
}

void Label::setDimensions(float width, float height) {
    dimensions_ = Size(width, height);
    rebuild();
}

void Label::setAlignment(TextHAlignment h) {
    setAlignment(h, vAlignment_);
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    hAlignment_ = h;
    vAlignment_ = v;
    rebuild();
}

void Label::enableOutline(const Color4B& color, int size) {
    outlineColor_ = color;
    outlineSize_ = std::max(0, size);
    rebuild();
}

// The old texture and line count go first, so every early return leaves a label that draw() skips.
// Empty text takes the given dimensions as its content size, 0 on a free side.
void Label::rebuild() {
    texture_ = nullptr;
    lineCount_ = 0;
    int size = pointSize(fontSize_);
    // Wrapping and alignment are measured with this plain face even when there is an outline; the
    // outlined face only renders.
    const FontFace* font = openFace(fontPath_, size, 0);
    const FontFace* outlineFont = outlineSize_ > 0 ? openFace(fontPath_, size, outlineSize_) : nullptr;
    if (!font || text_.empty()) {
        setContentSize(dimensions_);
        return;
    }
    int pad = outlineFont ? outlineSize_ : 0;
    const float maxSide = float(kMaxTextureSide);
    // The outline needs room on both sides: width 100 with an outline of 2 wraps at 96.
    int wrap = dimensions_.width > 0.f ? int(std::min(dimensions_.width, maxSide)) - 2 * pad : 0;
    std::vector<std::string> lines = layoutLines(font, text_, wrap);
    lineCount_ = int(lines.size());
    int lineSkip = font->lineSkip();
    int textW = 0;
    for (const auto& l : lines) textW = std::max(textW, textWidth(font, l));
    int textH = lineSkip * lineCount_;
    // Sizes are checked before they become ints and a canvas of w × h pixels.
    const float fw = dimensions_.width > 0.f ? std::floor(dimensions_.width) : float(textW + 2 * pad);
    const float fh = dimensions_.height > 0.f ? std::floor(dimensions_.height) : float(textH + 2 * pad);
    // Set before the checks below, so a text that gets no texture still has its size for layout.
    setContentSize(Size(fw, fh));
    if (fw <= 0.f || fh <= 0.f) return;
    if (fw > maxSide || fh > maxSide) {
        log("Label: a %.0fx%.0f text is too big to draw; it stays empty", double(fw), double(fh));
        return;
    }
    const int w = int(fw), h = int(fh);
    // Headless a texture keeps only its size: the glyphs would be drawn for nothing.
    if (!graphicsDevice()) {
        texture_ = Texture2D::createEmpty(w, h);
        return;
    }

    Image canvas(w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4, 0));
    // A text taller than the canvas gives a negative offset for CENTER and BOTTOM, and blit() cuts
    // off what sticks out. With h 100, a text 40 high and no outline, CENTER starts at 30 and
    // BOTTOM at 60.
    int top = vAlignment_ == TextVAlignment::TOP      ? pad
              : vAlignment_ == TextVAlignment::CENTER ? (h - textH) / 2
                                                      : h - textH - pad;
    // With an outline both colours are baked in; otherwise the glyphs are white and tinted
    // when drawn, so colour changes cost nothing.
    const Color4B white{255, 255, 255, 255};
    for (int i = 0; i < lineCount_; ++i) {
        const std::string& line = lines[size_t(i)];
        // Nothing to render, but the line still takes its place, since y comes from the index.
        if (line.empty()) continue;
        int lw = textWidth(font, line);
        int x = hAlignment_ == TextHAlignment::LEFT     ? pad
                : hAlignment_ == TextHAlignment::CENTER ? (w - lw) / 2
                                                        : w - lw - pad;
        int y = top + i * lineSkip;
        // The outline goes first so that the glyphs lie over it, and starts pad pixels further up
        // and left to surround them.
        if (outlineFont) blit(canvas, outlineFont->renderLine(line), x - pad, y - pad, outlineColor_);
        blit(canvas, font->renderLine(line), x, y, outlineFont ? textColor_ : white);
    }
    texture_ = Texture2D::createWithImage(canvas);
}

void Label::draw(Renderer& renderer, const AffineTransform& transform) {
    if (!texture_) return;
    float w = contentSize_.width, h = contentSize_.height;
    // An outlined texture already holds its colours, so it is only multiplied by the node's colour
    // and opacity.
    const Color4B& tint = outlineSize_ > 0 ? Color4B{255, 255, 255, 255} : textColor_;
    Color4B color{uint8_t(displayedColor_.r * tint.r / 255), uint8_t(displayedColor_.g * tint.g / 255),
                  uint8_t(displayedColor_.b * tint.b / 255), uint8_t(displayedOpacity_ * tint.a / 255)};
    QuadCommand quad;
    quad.texture = texture_.get();
    quad.blend = blend_;
    const Vec2 corners[4] = {{0.f, 0.f}, {w, 0.f}, {0.f, h}, {w, h}};
    const float us[4] = {0.f, 1.f, 0.f, 1.f};
    // The corners at y 0 take v = 1: the canvas rows run from the top down, so its last row is the
    // bottom edge.
    const float vs[4] = {1.f, 1.f, 0.f, 0.f};
    for (int k = 0; k < 4; ++k) {
        Vec2 p = transform.apply(corners[k]);
        quad.vertices[k] = Vertex{p.x, p.y, us[k], vs[k], color};
    }
    renderer.drawQuad(quad);
}

// Does nothing without a rasterizer. Labels keep the textures they have composed and open their
// face again at the next rebuild.
void Label::purgeFontCache() {
    if (FontRasterizer* fonts = FontRasterizer::getInstance()) fonts->purgeFaces();
}

}  // namespace eng

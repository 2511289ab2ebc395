#include "engine/render/freetype/FreeTypeFontRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_SIZES_H
#include FT_STROKER_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/freetype/PairKerning.h"

namespace eng {

namespace {

// 26.6 fixed point to whole pixels, as SDL_ttf rounds them.
int floor26(int64_t v) {
    return int(v >> 6);
}
int ceil26(int64_t v) {
    return int((v + 63) >> 6);
}

// The code points of UTF-8 text; a byte that starts no valid sequence stands for U+FFFD.
std::vector<uint32_t> codePoints(const std::string& s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = len > 0 && i + len <= s.size();
        uint32_t cp = len == 1 ? c : (c & (0xFF >> (len + 1)));
        for (size_t k = 1; valid && k < len; ++k) {
            const unsigned char next = static_cast<unsigned char>(s[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(valid ? cp : 0xFFFD);
        i += valid ? len : 1;
    }
    return out;
}

std::string errorText(FT_Error error) {
    const char* text = FT_Error_String(error);
    return text ? text : "FreeType error " + std::to_string(error);
}

}  // namespace

// One font file, shared by its faces: FreeType's face object (each face has a size object of
// its own on it) and the file's pair kerning.
class FreeTypeFontRasterizer::File {
public:
    ~File() {
        if (face) FT_Done_Face(face);
    }
    FT_Face face = nullptr;
    PairKerning kerning;
};

class FreeTypeFontRasterizer::Face final : public FontFace {
public:
    ~Face() override {
        if (stroker) FT_Stroker_Done(stroker);
        if (size) FT_Done_Size(size);
    }

    bool init(FT_Library library, int pointSize, int outlineWidth);

    int lineSkip() const override { return lineskip; }
    int textWidth(const std::string& utf8) const override {
        if (utf8.empty()) return 0;
        return layOut(utf8).width();
    }
    Image renderLine(const std::string& utf8) const override;

    std::shared_ptr<File> file;
    FT_Size size = nullptr;
    FT_Stroker stroker = nullptr;
    int outline = 0;
    int ascent = 0, descent = 0, height = 0, lineskip = 0;

private:
    // A glyph's hinted box (as the outline widens it) and advance.
    struct Metrics {
        int left = 0, width = 0;
        int64_t advance = 0;  // 26.6
    };
    struct Layout {
        std::vector<uint32_t> glyphs;
        std::vector<int> penX;  // whole pixels, where each glyph's origin lands
        int minX = 0, maxX = 0;
        int width() const { return maxX - minX; }
    };
    const Metrics& metrics(uint32_t glyph) const;
    Layout layOut(const std::string& utf8) const;
    bool select() const { return FT_Activate_Size(size) == 0; }

    mutable std::unordered_map<uint32_t, Metrics> metrics_;
};

bool FreeTypeFontRasterizer::Face::init(FT_Library library, int pointSize, int outlineWidth) {
    FT_Face face = file->face;
    if (FT_New_Size(face, &size) != 0 || !select()) return false;
    outline = std::max(0, outlineWidth);
    if (FT_IS_SCALABLE(face)) {
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(pointSize) * 64, 0, 0) != 0) return false;
        const FT_Fixed scale = face->size->metrics.y_scale;
        ascent = ceil26(FT_MulFix(face->ascender, scale));
        descent = ceil26(FT_MulFix(face->descender, scale));
        height = ceil26(FT_MulFix(face->ascender - face->descender, scale));
        lineskip = ceil26(FT_MulFix(face->height, scale));
    } else {
        // Bitmap fonts: the point size picks one of the file's sizes, as SDL_ttf does.
        if (face->num_fixed_sizes <= 0) return false;
        if (FT_Select_Size(face, std::clamp(pointSize, 0, face->num_fixed_sizes - 1)) != 0) return false;
        const FT_Size_Metrics& m = face->size->metrics;
        ascent = ceil26(m.ascender);
        descent = ceil26(m.descender);
        height = ceil26(m.ascender - m.descender);
        lineskip = ceil26(m.height);
    }
    if (outline > 0) {
        if (FT_Stroker_New(library, &stroker) != 0) return false;
        FT_Stroker_Set(stroker, FT_Fixed(outline) * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND,
                       0);
    }
    return true;
}

const FreeTypeFontRasterizer::Face::Metrics& FreeTypeFontRasterizer::Face::metrics(uint32_t glyph) const {
    auto it = metrics_.find(glyph);
    if (it != metrics_.end()) return it->second;
    Metrics m;
    FT_Face face = file->face;
    if (select() && FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0) {
        const FT_Glyph_Metrics& gm = face->glyph->metrics;
        // An outline widens a glyph's box by its width on both sides, but SDL_ttf keeps the
        // box's left edge where the plain glyph's is (its outline pictures sit that much to
        // the right, and labels draw them shifted back).
        m.left = floor26(gm.horiBearingX);
        m.width = ceil26(gm.width) + 2 * outline;
        m.advance = face->glyph->advance.x;
    }
    return metrics_.emplace(glyph, m).first->second;
}

// Where each glyph goes and how wide the line is, as SDL_ttf measures it: the pen moves by
// the hinted advances with the kerning added, and the line spans every glyph box and the
// pen's end (so a line of spaces has a width), both widened by the outline.
FreeTypeFontRasterizer::Face::Layout FreeTypeFontRasterizer::Face::layOut(const std::string& utf8) const {
    Layout layout;
    FT_Face face = file->face;
    for (uint32_t cp : codePoints(utf8)) layout.glyphs.push_back(FT_Get_Char_Index(face, cp));
    std::vector<PairKerning::GlyphPosition> positions(layout.glyphs.size());
    for (size_t i = 0; i < layout.glyphs.size(); ++i)
        positions[i].advance = metrics(layout.glyphs[i]).advance;
    if (select() && FT_IS_SCALABLE(face))
        file->kerning.apply(layout.glyphs, positions, face->size->metrics.x_scale);
    int64_t pen = 0;
    layout.penX.reserve(layout.glyphs.size());
    for (size_t i = 0; i < layout.glyphs.size(); ++i) {
        const Metrics& m = metrics(layout.glyphs[i]);
        const int x = floor26(pen + positions[i].offset);
        layout.penX.push_back(x);
        layout.minX = std::min(layout.minX, x + m.left);
        layout.maxX = std::max(layout.maxX, x + m.left + m.width);
        pen += positions[i].advance;
    }
    layout.maxX = std::max(layout.maxX, floor26(pen) + 2 * outline);
    return layout;
}

Image FreeTypeFontRasterizer::Face::renderLine(const std::string& utf8) const {
    if (utf8.empty()) return Image();
    const Layout layout = layOut(utf8);
    const int w = layout.width(), h = height + 2 * outline;
    if (w <= 0 || h <= 0 || !select()) return Image();
    std::vector<uint8_t> alpha(size_t(w) * size_t(h), 0);
    FT_Face face = file->face;
    for (size_t i = 0; i < layout.glyphs.size(); ++i) {
        if (FT_Load_Glyph(face, layout.glyphs[i], FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) continue;
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &glyph) != 0) continue;
        if (stroker && glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Glyph_Stroke(&glyph, stroker, 1);
        if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
            FT_Done_Glyph(glyph);
            continue;
        }
        const FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
        const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
        const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        if (mono || bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // The bitmap's rows from the top, whichever way its pitch runs.
            const int pitch = bitmap.pitch;
            const uint8_t* rows = bitmap.buffer;
            if (pitch < 0) rows -= ptrdiff_t(pitch) * (ptrdiff_t(bitmap.rows) - 1);
            const int x0 = layout.penX[i] - layout.minX + bitmapGlyph->left + outline;
            const int y0 = ascent + outline - bitmapGlyph->top;
            for (int y = 0; y < int(bitmap.rows); ++y) {
                const int ty = y0 + y;
                if (ty < 0 || ty >= h) continue;
                const uint8_t* row = rows + ptrdiff_t(y) * pitch;
                for (int x = 0; x < int(bitmap.width); ++x) {
                    const int tx = x0 + x;
                    if (tx < 0 || tx >= w) continue;
                    const uint8_t a = mono ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
                    uint8_t& dst = alpha[size_t(ty) * size_t(w) + size_t(tx)];
                    dst = std::max(dst, a);
                }
            }
        }
        FT_Done_Glyph(glyph);
    }
    std::vector<uint8_t> rgba(alpha.size() * 4, 255);
    for (size_t p = 0; p < alpha.size(); ++p) rgba[p * 4 + 3] = alpha[p];
    return Image(w, h, std::move(rgba));
}

std::unique_ptr<FontRasterizer> FreeTypeFontRasterizer::create() {
    std::unique_ptr<FreeTypeFontRasterizer> rasterizer(new FreeTypeFontRasterizer());
    FT_Library library = nullptr;
    if (const FT_Error error = FT_Init_FreeType(&library))
        log("Label: the font library does not start (%s)", errorText(error).c_str());
    else
        rasterizer->library_ = library;
    return rasterizer;
}

FreeTypeFontRasterizer::~FreeTypeFontRasterizer() {
    faces_.clear();
    files_.clear();
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

FontFace* FreeTypeFontRasterizer::openFace(const std::string& fullPath, int pointSize, int outline) {
    if (!library_) return nullptr;
    auto key = std::make_tuple(fullPath, pointSize, outline);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second.get();

    auto face = std::make_unique<Face>();
    face->file = files_[fullPath].lock();
    if (!face->file) {
        // FreeType opens the path itself: only a regular file, so that a pipe in its place
        // cannot hold the open up.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(fullPath, ec)) {
            log("Label: cannot open font %s (no such file)", fullPath.c_str());
            return nullptr;
        }
        auto file = std::make_shared<File>();
        if (const FT_Error error =
                FT_New_Face(static_cast<FT_Library>(library_), fullPath.c_str(), 0, &file->face)) {
            file->face = nullptr;
            log("Label: cannot open font %s (%s)", fullPath.c_str(), errorText(error).c_str());
            return nullptr;
        }
        FT_ULong length = 0;
        std::vector<uint8_t> gpos;
        if (FT_Load_Sfnt_Table(file->face, TTAG_GPOS, 0, nullptr, &length) == 0 && length > 0) {
            gpos.resize(length);
            if (FT_Load_Sfnt_Table(file->face, TTAG_GPOS, 0, gpos.data(), &length) != 0) gpos.clear();
        }
        file->kerning = PairKerning(std::move(gpos));
        face->file = file;
        files_[fullPath] = file;
    }
    if (!face->init(static_cast<FT_Library>(library_), pointSize, outline)) {
        log("Label: cannot open font %s at size %d", fullPath.c_str(), pointSize);
        return nullptr;
    }
    FontFace* result = face.get();
    faces_.emplace(key, std::move(face));
    return result;
}

void FreeTypeFontRasterizer::purgeFaces() {
    faces_.clear();
    files_.clear();
}

}  // namespace eng

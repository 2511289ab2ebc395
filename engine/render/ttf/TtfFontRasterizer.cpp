/*
 * Opens font faces through SDL_ttf and renders single lines of text as white RGBA images.
 * openFace() looks a face up by path, size and outline, or builds one over font bytes held in
 * memory. The faces share ownership of those bytes while the file table only watches them, so a
 * file's memory goes with its last face. The returned pointers stay owned by the rasterizer and
 * die with purgeFaces() or the destructor.
 */
#include "engine/render/ttf/TtfFontRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace eng {

class TtfFontRasterizer::Face final : public FontFace {
public:
    ~Face() override {
        if (font) TTF_CloseFont(font);
    }

    int lineSkip() const override { return TTF_FontLineSkip(font); }

    int textWidth(const std::string& utf8) const override {
        int w = 0, h = 0;
        if (utf8.empty() || TTF_SizeUTF8(font, utf8.c_str(), &w, &h) != 0) return 0;
        return w;
    }

    Image renderLine(const std::string& utf8) const override {
        if (utf8.empty()) return Image();
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
        if (!glyphs) return Image();
        // The blended surface has its own channel order; RGBA32 fixes the bytes as R, G, B, A on
        // any endianness.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(glyphs);
        if (!rgba) return Image();
        std::vector<uint8_t> pixels(size_t(rgba->w) * size_t(rgba->h) * 4);
        SDL_LockSurface(rgba);
        // SDL may pad rows, so pitch can exceed width * 4. Copying row by row drops the padding
        // and leaves the pixels tightly packed.
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(&pixels[size_t(y) * size_t(rgba->w) * 4],
                        static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                        size_t(rgba->w) * 4);
        SDL_UnlockSurface(rgba);
        Image line(rgba->w, rgba->h, std::move(pixels));
        SDL_FreeSurface(rgba);
        return line;
    }

    // TTF_Font reads from it for as long as it is open (the destructor closes it first).
    std::shared_ptr<const std::vector<uint8_t>> data;
    TTF_Font* font = nullptr;
};

std::unique_ptr<FontRasterizer> TtfFontRasterizer::create() {
    std::unique_ptr<TtfFontRasterizer> rasterizer(new TtfFontRasterizer());
    // A library that is already running is used as it is, without raising its initialisation
    // count.
    rasterizer->started_ = TTF_WasInit() || TTF_Init() == 0;
    if (!rasterizer->started_) log("Label: the font library does not start (%s)", TTF_GetError());
    return rasterizer;
}

TtfFontRasterizer::~TtfFontRasterizer() {
    faces_.clear();
    // The library stays initialised: another rasterizer may be installed after this one, and
    // TTF_Quit with faces of a second instance open would pull them away.
}

FontFace* TtfFontRasterizer::openFace(const std::string& fullPath, int pointSize, int outline) {
    if (!started_) return nullptr;
    auto key = std::make_tuple(fullPath, pointSize, outline);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second.get();
    auto face = std::make_unique<Face>();
    // The lookup adds an empty entry for a new path; lock() gives null for that and for a file
    // whose faces have all gone, and both lead to a fresh read.
    face->data = files_[fullPath].lock();
    if (!face->data) {
        auto bytes =
            std::make_shared<std::vector<uint8_t>>(FileUtils::getInstance()->getDataFromFile(fullPath));
        if (bytes->empty()) return nullptr;
        face->data = bytes;
        files_[fullPath] = face->data;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(face->data->data(), int(face->data->size()));
    // The 1 hands rw to SDL_ttf, which frees it even when opening fails.
    face->font = rw ? TTF_OpenFontRW(rw, 1, pointSize) : nullptr;
    if (!face->font) {
        log("Label: cannot open font %s (%s)", fullPath.c_str(), TTF_GetError());
        return nullptr;
    }
    // The outline is a setting of the open font itself, which is why it is part of the key: two
    // outlines cannot share one TTF_Font.
    TTF_SetFontOutline(face->font, outline);
    FontFace* result = face.get();
    faces_.emplace(key, std::move(face));
    return result;
}

void TtfFontRasterizer::purgeFaces() {
    faces_.clear();
    files_.clear();
}

}  // namespace eng

// FreeType backend of the font interface, for runs without a window: it needs no SDL, so a
// headless process loads no video, audio or GL library. Texts come out exactly as wide and as
// tall as with SDL_ttf, the window's backend (hinted glyph boxes and advances, the font's pair
// kerning, the same line metrics), so layouts and hit areas do not depend on the backend; the
// glyphs are drawn the same way too (anti-aliased, outlines by FreeType's stroker).
//
// A font file is opened once (FreeType maps it; the game's CJK font is megabytes) and shared by
// every face (size, outline) of it, for as long as one is open.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/render/FontRasterizer.h"

namespace eng {

class FreeTypeFontRasterizer final : public FontRasterizer {
public:
    // Starts the font library; when it does not start, every openFace() fails with a log line.
    static std::unique_ptr<FontRasterizer> create();
    ~FreeTypeFontRasterizer() override;

    FontFace* openFace(const std::string& fullPath, int pointSize, int outline) override;
    void purgeFaces() override;
    const char* backendName() const override { return "freetype"; }

private:
    class File;
    class Face;
    FreeTypeFontRasterizer() = default;
    void* library_ = nullptr;  // FT_Library
    std::map<std::tuple<std::string, int, int>, std::unique_ptr<Face>> faces_;
    std::map<std::string, std::weak_ptr<File>> files_;
};

}  // namespace eng

// SDL_ttf backend of the font interface. Font files are read through FileUtils into memory
// once, shared by every face (size, outline) of the file, and kept there for as long as one of
// their faces is open: the game's CJK font is megabytes, and it has faces in several sizes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/render/FontRasterizer.h"

namespace eng {

class TtfFontRasterizer final : public FontRasterizer {
public:
    // Starts the font library; when it does not start, every openFace() fails with a log line.
    static std::unique_ptr<FontRasterizer> create();
    ~TtfFontRasterizer() override;

    FontFace* openFace(const std::string& fullPath, int pointSize, int outline) override;
    void purgeFaces() override;
    const char* backendName() const override { return "sdl_ttf"; }

private:
    class Face;
    TtfFontRasterizer() = default;
    bool started_ = false;
    std::map<std::tuple<std::string, int, int>, std::unique_ptr<Face>> faces_;
    std::map<std::string, std::weak_ptr<const std::vector<uint8_t>>> files_;
};

}  // namespace eng

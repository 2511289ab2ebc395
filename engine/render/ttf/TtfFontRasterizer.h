// SDL_ttf backend of the font interface. Font files are read through FileUtils into memory
// and kept there for as long as their faces are open.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>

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
};

}  // namespace eng

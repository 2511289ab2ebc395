// Text to pixels, behind an interface so labels never see the font library. The backend
// (SDL_ttf on the desktop, headless too, because layouts need the real text sizes) is chosen
// once at start and installed with setInstance(). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/render/Image.h"

namespace eng {

// One font file at one point size and outline width.
class FontFace {
public:
    virtual ~FontFace() = default;
    // Distance from one baseline to the next, in pixels.
    virtual int lineSkip() const = 0;
    // Width of a line of UTF-8 text in pixels; 0 for an empty text.
    virtual int textWidth(const std::string& utf8) const = 0;
    // The line's glyphs in white, their coverage in alpha; an empty image when nothing draws.
    virtual Image renderLine(const std::string& utf8) const = 0;
};

class FontRasterizer {
public:
    virtual ~FontRasterizer() = default;

    // The installed backend, or null when none was installed.
    static FontRasterizer* getInstance();
    // Takes ownership; null uninstalls. Drops every face of the previous backend.
    static void setInstance(std::unique_ptr<FontRasterizer> rasterizer);
    static void destroyInstance() { setInstance(nullptr); }

    // The face of the font file (a full path) at this size, opened on first use and kept until
    // purgeFaces(). Null and one log line when the file cannot be read or is no font.
    virtual FontFace* openFace(const std::string& fullPath, int pointSize, int outline) = 0;
    // Closes every open face; faces handed out before are gone.
    virtual void purgeFaces() = 0;

    // Name of the backend for the log ("sdl_ttf").
    virtual const char* backendName() const = 0;
};

}  // namespace eng

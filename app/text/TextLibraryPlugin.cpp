// The text library (jumpgame-text.so): FreeType's font backend for headless runs, loaded the
// first time one lays a text out. Like the window library it takes the engine from the
// executable.
#include <cstring>

#include "HeadlessText.h"
#include "engine/render/freetype/FreeTypeFontRasterizer.h"

extern "C" eng::FontRasterizer* jumpgame_text_rasterizer(const char* version) {
    if (!version || std::strcmp(version, JUMPGAME_VERSION) != 0) return nullptr;
    return eng::FreeTypeFontRasterizer::create().release();
}

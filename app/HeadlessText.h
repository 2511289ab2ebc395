// Headless text layout: FreeType's backend, which lays texts out exactly as wide and tall as
// the window's (hit areas and layouts follow the labels' sizes). It lives in the text library
// (jumpgame-text.so, built from text/), which the executable loads the first time a headless
// run lays a text out.
#pragma once

#include <memory>
#include <string>

#include "engine/render/FontRasterizer.h"

inline constexpr const char* kTextLibrary = "jumpgame-text.so";

// The deferred backend a headless run installs; the library is looked for from
// `executableDir` as the window library is.
std::unique_ptr<eng::FontRasterizer> makeHeadlessText(const std::string& executableDir);

// What the library exports: a new FreeType backend, or null when it was built for another
// version of the game.
extern "C" eng::FontRasterizer* jumpgame_text_rasterizer(const char* version);

// The window's size, place and full-screen state, kept in the settings store between runs.
#pragma once

#include "engine/platform/sdl/SdlPlatform.h"

// Fills in what the last run kept (nothing when it kept nothing or kept nonsense).
void loadWindowSettings(eng::SdlPlatformOptions& options);
void saveWindowSettings(const eng::WindowGeometry& geometry);

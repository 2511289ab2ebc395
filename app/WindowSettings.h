// The window's size, place and full-screen state, kept in the settings store between runs.
#pragma once

#include "engine/platform/WindowPlatform.h"

// Fills in what the last run kept (nothing when it kept nothing or kept nonsense).
void loadWindowSettings(eng::WindowOptions& options);
void saveWindowSettings(const eng::WindowGeometry& geometry);

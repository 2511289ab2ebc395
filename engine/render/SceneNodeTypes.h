// The render module's node kinds in scene files: "Sprite" and "Text" (docs/scene-format.md).
#pragma once

#include <string>

namespace eng {

// Registers them with the scene reader; a "Text" without a font uses defaultFont. Once at
// start, on the main thread.
void registerRenderSceneNodeTypes(const std::string& defaultFont);

}  // namespace eng

// The ui module's node kinds in scene files: "Button" and "LoadingBar" (docs/scene-format.md).
#pragma once

namespace eng::ui {

// Registers them with the scene reader. Once at start, on the main thread.
void registerSceneNodeTypes();

}  // namespace eng::ui

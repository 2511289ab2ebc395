/*
 * Wraps the loading of the text library in a factory that the deferred rasterizer calls later,
 * which is why the folder is captured by copy.
 */
#include "HeadlessText.h"

#include "DeferredFontRasterizer.h"
#include "GameModules.h"

std::unique_ptr<eng::FontRasterizer> makeHeadlessText(const std::string& executableDir) {
    return std::make_unique<DeferredFontRasterizer>(
        "freetype", [executableDir](std::string& error) -> std::unique_ptr<eng::FontRasterizer> {
            using Entry = eng::FontRasterizer* (*)(const char*);
            std::unique_ptr<eng::FontRasterizer> made;
            loadGameModule(
                executableDir, kTextLibrary, "jumpgame_text_rasterizer",
                [&made](void* entry) -> const char* {
                    // The backend is made while the entry is being judged: null refuses the
                    // library and leaves `made` empty for the caller.
                    made.reset(reinterpret_cast<Entry>(entry)(JUMPGAME_VERSION));
                    return made ? nullptr : "built for another version of the game";
                },
                error);
            return made;
        });
}

// The window library (jumpgame-window.so): the SDL window, GL, sound and text backends, loaded
// by the executable when it opens a window. It takes the engine from the executable, which
// exports its symbols, so both share one director, one texture cache and one set of
// singletons.
#include <cstring>

#include "WindowBackends.h"
#include "engine/audio/sdl/SdlAudioEngine.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/ttf/TtfFontRasterizer.h"

namespace {

class SdlWindowBackends final : public WindowBackends {
public:
    std::unique_ptr<eng::WindowPlatform> createPlatform(eng::WindowOptions options) const override {
        return std::make_unique<eng::SdlPlatform>(std::move(options));
    }
    std::unique_ptr<eng::AudioEngine> createAudioEngine() const override {
        return eng::SdlAudioEngine::create();
    }
    std::unique_ptr<eng::FontRasterizer> createFontRasterizer() const override {
        return eng::TtfFontRasterizer::create();
    }
};

}  // namespace

extern "C" const WindowBackends* jumpgame_window_backends(const char* version) {
    static const SdlWindowBackends backends;
    return version && std::strcmp(version, JUMPGAME_VERSION) == 0 ? &backends : nullptr;
}

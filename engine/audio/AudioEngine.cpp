#include "engine/audio/AudioEngine.h"

#include "engine/audio/null/NullAudioEngine.h"

namespace eng {

namespace {
std::unique_ptr<AudioEngine>& installed() {
    static std::unique_ptr<AudioEngine> engine;
    return engine;
}
}  // namespace

AudioEngine* AudioEngine::getInstance() {
    std::unique_ptr<AudioEngine>& engine = installed();
    if (!engine) engine = std::make_unique<NullAudioEngine>();
    return engine.get();
}

void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) {
    installed() = engine ? std::move(engine) : std::make_unique<NullAudioEngine>();
}

void AudioEngine::destroyInstance() { installed().reset(); }

}  // namespace eng

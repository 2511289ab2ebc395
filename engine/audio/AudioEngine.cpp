#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <mutex>

#include "engine/audio/null/NullAudioEngine.h"

namespace eng {

namespace {
// Sound preloads run on worker threads and reach the engine through getInstance(), possibly
// before anything was installed; the lock makes that first lazy install safe.
std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unique_ptr<AudioEngine>& installed() {
    static std::unique_ptr<AudioEngine> engine;
    return engine;
}
}  // namespace

AudioEngine* AudioEngine::getInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    std::unique_ptr<AudioEngine>& engine = installed();
    if (!engine) engine = std::make_unique<NullAudioEngine>();
    return engine.get();
}

void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) {
    std::lock_guard<std::mutex> lock(instanceMutex());
    installed() = engine ? std::move(engine) : std::make_unique<NullAudioEngine>();
}

void AudioEngine::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    applyVolume(effectiveVolume());
}

void AudioEngine::setMuted(bool muted) {
    muted_ = muted;
    applyVolume(effectiveVolume());
}

void AudioEngine::destroyInstance() {
    std::unique_ptr<AudioEngine> old;
    {
        std::lock_guard<std::mutex> lock(instanceMutex());
        old = std::move(installed());
    }
}

}  // namespace eng

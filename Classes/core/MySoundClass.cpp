#include "core/MySoundClass.h"

#include <system_error>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"

MySoundClass* MySoundClass::createNewInstance() { return new MySoundClass(); }

void MySoundClass::useAsyLoadSoundEffect(const std::string& path, std::function<void()> callback) {
    path_ = path;
    callback_ = std::move(callback);
    try {
        std::thread(&MySoundClass::preloadSoundEffectProcessFunc, this).detach();
    } catch (const std::system_error& e) {
        // No thread to spare: load here, so the caller still hears back exactly once.
        eng::log("sound preload of %s runs on the calling thread: %s", path_.c_str(), e.what());
        preloadSoundEffectProcessFunc();
    }
}

void MySoundClass::preloadSoundEffectProcessFunc() {
    eng::AudioEngine::getInstance()->preloadEffect(path_);
    if (callback_) eng::Director::getInstance()->runOnMainThread(std::move(callback_));
    delete this;
}

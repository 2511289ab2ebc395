#include "core/MySoundClass.h"

#include <memory>

#include "engine/audio/AudioEngine.h"
#include "engine/core/JobQueue.h"

MySoundClass* MySoundClass::createNewInstance() {
    return new MySoundClass();
}

void MySoundClass::useAsyLoadSoundEffect(const std::string& path, std::function<void()> callback) {
    path_ = path;
    callback_ = std::move(callback);
    // From here the job owns the instance; it goes when the job has run.
    std::shared_ptr<MySoundClass> self(this);
    eng::JobQueue::getInstance()->post([self] { self->preloadSoundEffectProcessFunc(); },
                                       [self] {
                                           if (self->callback_) self->callback_();
                                       });
}

void MySoundClass::preloadSoundEffectProcessFunc() {
    eng::AudioEngine::getInstance()->preloadEffect(path_);
}

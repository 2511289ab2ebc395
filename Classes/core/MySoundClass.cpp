#include "core/MySoundClass.h"

#include <memory>

#include "engine/audio/AudioEngine.h"
#include "engine/core/JobQueue.h"

MySoundClass* MySoundClass::createNewInstance() {
    return new MySoundClass();
}

// One job per file: the sound engine decodes effects side by side, so the loading screen's ten
// sounds spread over the workers like its pictures.
void MySoundClass::useAsyLoadSoundEffect(const std::string& path, std::function<void()> callback) {
    path_ = path;
    callback_ = std::move(callback);
    // From here the job owns the instance; it goes when both halves are done.
    std::shared_ptr<MySoundClass> self(this);
    eng::JobQueue::getInstance()->post([self] { self->preloadSoundEffectProcessFunc(); },
                                       [self] {
                                           if (self->callback_) self->callback_();
                                       });
}

void MySoundClass::preloadSoundEffectProcessFunc() {
    eng::AudioEngine::getInstance()->preloadEffect(path_);
}

#include "core/MySoundClass.h"

#include <deque>
#include <memory>
#include <mutex>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/JobQueue.h"

namespace {

// The mixer decodes one effect at a time (it holds the audio device while it converts), so a
// job per file would park a worker on that lock for every file still waiting its turn. The
// preloads queue here instead and one job works through them in order, holding one worker.
struct SoundLane {
    std::mutex mutex;
    std::deque<std::shared_ptr<MySoundClass>> waiting;
    bool running = false;
};

SoundLane& lane() {
    static SoundLane l;
    return l;
}

}  // namespace

MySoundClass* MySoundClass::createNewInstance() {
    return new MySoundClass();
}

void MySoundClass::useAsyLoadSoundEffect(const std::string& path, std::function<void()> callback) {
    path_ = path;
    callback_ = std::move(callback);
    // From here the lane owns the instance; it goes when its file is done.
    std::shared_ptr<MySoundClass> self(this);
    SoundLane& l = lane();
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        l.waiting.push_back(std::move(self));
        if (l.running) return;
        l.running = true;
    }
    eng::JobQueue::getInstance()->post([&l] {
        for (;;) {
            std::shared_ptr<MySoundClass> next;
            {
                std::lock_guard<std::mutex> lock(l.mutex);
                if (l.waiting.empty()) {
                    l.running = false;
                    return;
                }
                next = std::move(l.waiting.front());
                l.waiting.pop_front();
            }
            next->preloadSoundEffectProcessFunc();
            if (eng::Director* director = eng::Director::getInstanceIfExists())
                director->runOnMainThread([next] {
                    if (next->callback_) next->callback_();
                });
        }
    });
}

void MySoundClass::preloadSoundEffectProcessFunc() {
    eng::AudioEngine::getInstance()->preloadEffect(path_);
}

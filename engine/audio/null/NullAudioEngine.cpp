/*
 * Answers audio requests by looking files up through FileUtils and recording the outcome. One
 * mutex guards the preloaded names, the play list and the id counter; the music fields are used
 * without it, so they must stay on the main thread.
 */
#include "engine/audio/null/NullAudioEngine.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace eng {

bool NullAudioEngine::exists(const std::string& filename, const char* what) const {
    if (!filename.empty() && FileUtils::getInstance()->isFileExist(filename)) return true;
    log("Audio: cannot find %s \"%s\"", what, filename.c_str());
    return false;
}

bool NullAudioEngine::preloadEffect(const std::string& filename) {
    if (!exists(filename, "sound effect")) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    preloaded_.insert(filename);
    return true;
}

void NullAudioEngine::unloadEffect(const std::string& filename) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The next play of this file looks it up again.
    preloaded_.erase(filename);
}

int NullAudioEngine::playEffect(const std::string& filename, float, float, float) {
    // Stays held during the lookup below, which works because exists() never takes this mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    // Effects already preloaded were checked then; don't ask the disk on every play.
    if (!preloaded_.count(filename) && !exists(filename, "sound effect")) return 0;
    played_.push_back(filename);
    // Ids start at 1 because 0 means nothing played; a missing file uses up no id.
    return nextId_++;
}

void NullAudioEngine::stopEffect(int) {}

void NullAudioEngine::playBackgroundMusic(const std::string& filename, bool loop) {
    musicFile_ = filename;
    musicLoop_ = loop;
    // A missing file also ends the music that was playing, yet its name and loop flag stay
    // recorded.
    musicPlaying_ = exists(filename, "music");
}

void NullAudioEngine::stopBackgroundMusic() {
    musicPlaying_ = false;
}

std::vector<std::string> NullAudioEngine::playedEffects() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return played_;
}

void NullAudioEngine::clearPlayedEffects() {
    std::lock_guard<std::mutex> lock(mutex_);
    played_.clear();
}

bool NullAudioEngine::isPreloaded(const std::string& filename) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return preloaded_.count(filename) != 0;
}

}  // namespace eng

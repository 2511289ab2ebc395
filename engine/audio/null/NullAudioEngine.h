// The audio backend of headless runs and of machines without a sound device: plays nothing,
// but checks that the files exist (one log line for a missing one) and remembers what the game
// asked for, so tests can see which sounds a screen plays.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"

namespace eng {

class NullAudioEngine final : public AudioEngine {
public:
    bool preloadEffect(const std::string& filename) override;
    void unloadEffect(const std::string& filename) override;
    int playEffect(const std::string& filename, float pitch, float pan, float gain) override;
    void stopEffect(int id) override;
    void stopAllEffects() override {}
    void playBackgroundMusic(const std::string& filename, bool loop) override;
    void stopBackgroundMusic() override;
    // True from a successful playBackgroundMusic until stopBackgroundMusic (nothing here knows
    // how long a tune lasts, so music that does not loop is taken to keep playing).
    bool isMusicPlaying() const override { return musicPlaying_; }
    void pauseAll() override {}
    void resumeAll() override {}
    const char* backendName() const override { return "null"; }

    // What was asked for, in order (effects that played, i.e. whose file exists).
    std::vector<std::string> playedEffects() const;
    void clearPlayedEffects();
    bool isPreloaded(const std::string& filename) const;
    const std::string& getMusicFile() const { return musicFile_; }
    bool isMusicLooping() const { return musicLoop_; }
    // Ids handed out so far.
    int lastEffectId() const { return nextId_ - 1; }

private:
    bool exists(const std::string& filename, const char* what) const;

    mutable std::mutex mutex_;  // preloads come from worker threads
    std::set<std::string> preloaded_;
    std::vector<std::string> played_;
    int nextId_ = 1;
    std::string musicFile_;
    bool musicLoop_ = false;
    bool musicPlaying_ = false;
};

}  // namespace eng

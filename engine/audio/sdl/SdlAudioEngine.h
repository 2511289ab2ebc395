// SDL2_mixer backend: Ogg Vorbis (and whatever else the mixer decodes), 32 effect channels,
// one music stream. Effects are decoded whole into memory; music streams from the file.
// Ogg Vorbis effects are decoded by this backend itself, so preloads on several threads run
// side by side; other formats go through the mixer's loader one at a time.
//
// Pitch: an effect played at a pitch other than 1 is resampled once (linear interpolation of
// the decoded samples, so it also gets shorter or longer) and the result is cached per
// (file, pitch rounded to 1/100); the mixer itself has no pitch control.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioEngine.h"

namespace eng {

class SdlAudioEngine final : public AudioEngine {
public:
    // Opens the default sound device. When none opens, returns a null backend instead and
    // logs one line saying so (what the sound libraries print on the way is held back).
    static std::unique_ptr<AudioEngine> create();
    ~SdlAudioEngine() override;

    bool preloadEffect(const std::string& filename) override;
    void unloadEffect(const std::string& filename) override;
    int playEffect(const std::string& filename, float pitch, float pan, float gain) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    void playBackgroundMusic(const std::string& filename, bool loop) override;
    void stopBackgroundMusic() override;
    bool isMusicPlaying() const override;
    void pauseAll() override;
    void resumeAll() override;
    const char* backendName() const override { return "sdl"; }

    // True while the effect with this id is still sounding.
    bool isEffectPlaying(int id) const;
    // The mixer's volumes of effects and music now, 0 to 1.
    float mixerEffectVolume() const;
    float mixerMusicVolume() const;

protected:
    void applyVolume(float effective) override;

private:
    struct Impl;
    SdlAudioEngine();
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng

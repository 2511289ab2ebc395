// Sound effects and background music behind one interface. The backend is chosen once at start
// (SDL2_mixer on a desktop, the null backend headless or without a sound device) and installed
// with setInstance(). File names go through the file search paths.
//
// Threads: preloadEffect() may be called from any thread; everything else is main-thread only.
#pragma once

#include <memory>
#include <string>

namespace eng {

class AudioEngine {
public:
    virtual ~AudioEngine() = default;

    // The installed backend; a null backend is installed on first use when none was set.
    static AudioEngine* getInstance();
    // Takes ownership; null installs a fresh null backend. Main thread, with no preload running.
    static void setInstance(std::unique_ptr<AudioEngine> engine);
    // Drops the installed backend (process exit, tests).
    static void destroyInstance();

    // Decodes the effect into memory so the first play does not stall. False and one log line
    // when the file is missing or cannot be decoded. Safe from worker threads.
    virtual bool preloadEffect(const std::string& filename) = 0;
    virtual void unloadEffect(const std::string& filename) = 0;
    // Plays the effect once (preloading it first if needed). pitch 1 is the recorded speed,
    // pan runs from -1 (left) to 1 (right), gain from 0 to 1. Returns an id for stopEffect,
    // or 0 when nothing plays.
    virtual int playEffect(const std::string& filename, float pitch = 1.f, float pan = 0.f,
                           float gain = 1.f) = 0;
    // Ids of effects that already ended, or 0, are ignored.
    virtual void stopEffect(int id) = 0;
    virtual void stopAllEffects() = 0;

    // Replaces the music playing now.
    virtual void playBackgroundMusic(const std::string& filename, bool loop) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual bool isMusicPlaying() const = 0;

    // The application went to the background and came back.
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;

    // Name of the backend for the log and --help ("sdl", "null").
    virtual const char* backendName() const = 0;

    // One volume over every effect and the music, from 0 to 1 (clamped); the gain of each
    // effect is scaled by it. Muting silences everything and keeps the volume for unmuting.
    void setVolume(float volume);
    float getVolume() const { return volume_; }
    void setMuted(bool muted);
    bool isMuted() const { return muted_; }
    // What sounds now: 0 while muted, else the volume.
    float effectiveVolume() const { return muted_ ? 0.f : volume_; }

protected:
    // The backend applies a new effective volume to what plays now and what plays later.
    virtual void applyVolume(float effective) {}

private:
    float volume_ = 1.f;
    bool muted_ = false;
};

}  // namespace eng

#include "engine/audio/sdl/SdlAudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/null/NullAudioEngine.h"
#include "engine/audio/sdl/VorbisEffectDecoder.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace eng {

namespace {
constexpr int kChannels = 32;

// A resampled copy of an effect; the mixer chunk points into `samples`.
struct PitchedChunk {
    std::vector<int16_t> samples;
    Mix_Chunk chunk{};
};
// A preloaded effect: the mixer's chunk and, when this engine decoded the file itself, the
// samples the chunk plays (the mixer frees only what it decoded).
class Effect {
public:
    Effect(Mix_Chunk* chunk, std::vector<uint8_t> samples) : chunk_(chunk), samples_(std::move(samples)) {}
    ~Effect() { Mix_FreeChunk(chunk_); }  // halts the channels still playing it
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
    Mix_Chunk* chunk() const { return chunk_; }

private:
    Mix_Chunk* chunk_;
    std::vector<uint8_t> samples_;
};

// Sound libraries (ALSA above all) print a page of complaints on stderr while they look for a
// device that is not there; the game says it once itself. Standard error goes to /dev/null
// while this lives. Start-up only: nothing else prints then.
class QuietStderr {
public:
    QuietStderr() {
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

struct SdlAudioEngine::Impl {
    mutable std::mutex mutex;  // guards effects: preloads arrive from worker threads
    // SDL_mixer's loaders share state that nothing guards (the decoder tables, SDL's lazily
    // chosen sample converters), so what goes through them decodes one file at a time (and
    // holds the audio device meanwhile). Ogg Vorbis effects are decoded without the mixer, side
    // by side; only other formats and damaged files take this turn.
    std::mutex decodeMutex;
    std::map<std::string, std::unique_ptr<Effect>> effects;
    const std::thread::id deviceThread = std::this_thread::get_id();  // the thread that opened it
    std::map<std::string, std::unique_ptr<PitchedChunk>> pitched;     // main thread only
    std::vector<int> channelIds = std::vector<int>(kChannels, 0);
    int nextId = 1;
    Mix_Music* music = nullptr;
    int frequency = 0;
    Uint16 format = 0;
    int outputChannels = 0;

    Mix_Chunk* findChunk(const std::string& filename) {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = effects.find(filename);
        return it == effects.end() ? nullptr : it->second->chunk();
    }

    Mix_Chunk* pitchedChunk(const std::string& filename, Mix_Chunk* source, float pitch) {
        // Only 16-bit output is resampled; other device formats play at the recorded pitch.
        if (format != AUDIO_S16SYS || outputChannels <= 0 || pitch <= 0.f) return source;
        int hundredths = static_cast<int>(std::lround(pitch * 100.f));
        if (hundredths == 100 || hundredths <= 0) return source;
        std::string key = filename + "@" + std::to_string(hundredths);
        auto it = pitched.find(key);
        if (it != pitched.end()) return &it->second->chunk;

        const double step = hundredths / 100.0;
        const size_t frames = source->alen / (sizeof(int16_t) * outputChannels);
        const auto* in = reinterpret_cast<const int16_t*>(source->abuf);
        const size_t outFrames = static_cast<size_t>(frames / step);
        auto out = std::make_unique<PitchedChunk>();
        out->samples.resize(outFrames * outputChannels);
        for (size_t f = 0; f < outFrames; ++f) {
            double pos = f * step;
            size_t i0 = static_cast<size_t>(pos);
            size_t i1 = std::min(i0 + 1, frames - 1);
            double t = pos - i0;
            for (int c = 0; c < outputChannels; ++c) {
                double a = in[i0 * outputChannels + c], b = in[i1 * outputChannels + c];
                out->samples[f * outputChannels + c] = static_cast<int16_t>(a + (b - a) * t);
            }
        }
        out->chunk.allocated = 0;
        out->chunk.abuf = reinterpret_cast<Uint8*>(out->samples.data());
        out->chunk.alen = static_cast<Uint32>(out->samples.size() * sizeof(int16_t));
        out->chunk.volume = MIX_MAX_VOLUME;
        Mix_Chunk* result = &out->chunk;
        pitched[key] = std::move(out);
        return result;
    }

    void dropPitched(const std::string& filename) {
        const std::string prefix = filename + "@";
        for (auto it = pitched.begin(); it != pitched.end();) {
            if (it->first.compare(0, prefix.size(), prefix) == 0) {
                haltChunk(&it->second->chunk);
                it = pitched.erase(it);
            } else {
                ++it;
            }
        }
    }

    // SDL picks its sample converters (SIMD or plain) on the first conversion it sets up, with
    // a flag and function pointers that nothing orders: a second thread can see the flag before
    // the pointers, find no converter and fail the decode ("Unrecognized audio format" from the
    // mixer). Setting one conversion up here, on the thread that opens the device, makes the
    // choice before any worker decodes.
    static void primeSampleConverters() {
        SDL_AudioCVT cvt;
        SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, 22050, AUDIO_F32SYS, 2, 44100);
    }

    static void haltChunk(Mix_Chunk* chunk) {
        for (int ch = 0; ch < kChannels; ++ch)
            if (Mix_Playing(ch) && Mix_GetChunk(ch) == chunk) Mix_HaltChannel(ch);
    }
};

SdlAudioEngine::SdlAudioEngine() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<AudioEngine> SdlAudioEngine::create() {
    std::string failure;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failure = SDL_GetError();
        } else {
            Mix_Init(MIX_INIT_OGG);
            if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
                failure = Mix_GetError();
                Mix_Quit();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
    }
    if (!failure.empty()) {
        log("Audio: no sound device (%s); the game runs without sound", failure.c_str());
        return std::make_unique<NullAudioEngine>();
    }
    std::unique_ptr<SdlAudioEngine> engine(new SdlAudioEngine());
    Mix_QuerySpec(&engine->impl_->frequency, &engine->impl_->format, &engine->impl_->outputChannels);
    Mix_AllocateChannels(kChannels);
    Impl::primeSampleConverters();
    engine->applyVolume(engine->effectiveVolume());  // the mixer's volumes outlive an engine
    return engine;
}

void SdlAudioEngine::applyVolume(float effective) {
    const int volume = static_cast<int>(std::lround(std::clamp(effective, 0.f, 1.f) * MIX_MAX_VOLUME));
    Mix_MasterVolume(volume);
    Mix_VolumeMusic(volume);
}

SdlAudioEngine::~SdlAudioEngine() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (impl_->music) Mix_FreeMusic(impl_->music);
    impl_->pitched.clear();
    impl_->effects.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioEngine::preloadEffect(const std::string& filename) {
    if (impl_->findChunk(filename)) return true;
    FileUtils* files = FileUtils::getInstance();
    if (filename.empty() || !files->isFileExist(filename)) {
        log("Audio: cannot find sound effect \"%s\"", filename.c_str());
        return false;
    }
    // Decoding takes a while; do it outside the cache lock so plays go on meanwhile.
    const std::string path = files->fullPathForFilename(filename);
    std::vector<uint8_t> samples;
    Mix_Chunk* chunk = nullptr;
    if (VorbisEffectDecoder::decodeFile(path, impl_->frequency, impl_->format, impl_->outputChannels,
                                        samples))
        chunk = Mix_QuickLoad_RAW(samples.data(), static_cast<Uint32>(samples.size()));
    if (!chunk) {
        samples.clear();
        std::lock_guard<std::mutex> decoding(impl_->decodeMutex);
        chunk = Mix_LoadWAV(path.c_str());
    }
    if (!chunk) {
        log("Audio: cannot decode sound effect \"%s\" (%s)", filename.c_str(), Mix_GetError());
        // SDL keeps the message in memory of the calling thread that it frees only for threads
        // it made itself: a worker gives it back (SDL makes it again when it needs it).
        if (std::this_thread::get_id() != impl_->deviceThread) SDL_TLSCleanup();
        return false;
    }
    auto effect = std::make_unique<Effect>(chunk, std::move(samples));
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->effects.try_emplace(filename, std::move(effect));
    }
    return true;  // when another thread was quicker, this copy goes here, never played
}

void SdlAudioEngine::unloadEffect(const std::string& filename) {
    impl_->dropPitched(filename);
    std::unique_ptr<Effect> effect;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        auto it = impl_->effects.find(filename);
        if (it == impl_->effects.end()) return;
        effect = std::move(it->second);
        impl_->effects.erase(it);
    }
}

int SdlAudioEngine::playEffect(const std::string& filename, float pitch, float pan, float gain) {
    Mix_Chunk* chunk = impl_->findChunk(filename);
    if (!chunk) {
        if (!preloadEffect(filename)) return 0;
        chunk = impl_->findChunk(filename);
        if (!chunk) return 0;
    }
    chunk = impl_->pitchedChunk(filename, chunk, pitch);
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) return 0;  // every channel busy: drop the effect, as phones do
    pan = std::clamp(pan, -1.f, 1.f);
    gain = std::clamp(gain, 0.f, 1.f);
    Mix_Volume(channel, static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
    Mix_SetPanning(channel, static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f - pan))),
                   static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f + pan))));
    if (Mix_PlayChannel(channel, chunk, 0) < 0) {
        log("Audio: cannot play \"%s\" (%s)", filename.c_str(), Mix_GetError());
        return 0;
    }
    int id = impl_->nextId++;
    impl_->channelIds[channel] = id;
    return id;
}

float SdlAudioEngine::mixerEffectVolume() const {
    return float(Mix_MasterVolume(-1)) / MIX_MAX_VOLUME;
}

float SdlAudioEngine::mixerMusicVolume() const {
    return float(Mix_VolumeMusic(-1)) / MIX_MAX_VOLUME;
}

bool SdlAudioEngine::isEffectPlaying(int id) const {
    if (id <= 0) return false;
    for (int ch = 0; ch < kChannels; ++ch)
        if (impl_->channelIds[ch] == id) return Mix_Playing(ch) != 0;
    return false;
}

void SdlAudioEngine::stopEffect(int id) {
    if (id <= 0) return;
    for (int ch = 0; ch < kChannels; ++ch) {
        if (impl_->channelIds[ch] == id) {
            if (Mix_Playing(ch)) Mix_HaltChannel(ch);
            impl_->channelIds[ch] = 0;
        }
    }
}

void SdlAudioEngine::stopAllEffects() {
    Mix_HaltChannel(-1);
    std::fill(impl_->channelIds.begin(), impl_->channelIds.end(), 0);
}

void SdlAudioEngine::playBackgroundMusic(const std::string& filename, bool loop) {
    stopBackgroundMusic();
    FileUtils* files = FileUtils::getInstance();
    if (filename.empty() || !files->isFileExist(filename)) {
        log("Audio: cannot find music \"%s\"", filename.c_str());
        return;
    }
    {
        std::lock_guard<std::mutex> decoding(impl_->decodeMutex);
        impl_->music = Mix_LoadMUS(files->fullPathForFilename(filename).c_str());
    }
    if (!impl_->music) {
        log("Audio: cannot open music \"%s\" (%s)", filename.c_str(), Mix_GetError());
        return;
    }
    if (Mix_PlayMusic(impl_->music, loop ? -1 : 1) != 0)
        log("Audio: cannot play music \"%s\" (%s)", filename.c_str(), Mix_GetError());
}

void SdlAudioEngine::stopBackgroundMusic() {
    if (!impl_->music) return;
    Mix_HaltMusic();
    Mix_FreeMusic(impl_->music);
    impl_->music = nullptr;
}

bool SdlAudioEngine::isMusicPlaying() const {
    return impl_->music && Mix_PlayingMusic() != 0;
}

void SdlAudioEngine::pauseAll() {
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void SdlAudioEngine::resumeAll() {
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

}  // namespace eng

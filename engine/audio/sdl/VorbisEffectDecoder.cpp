/*
 * Reads a whole Ogg Vorbis file and turns it into samples of the format, channel count and rate
 * the caller asks for. decodeFile opens the file through a scoped handle, decodePcm drains it into
 * one buffer of 16-bit samples, and SDL then converts that buffer unless it already matches. A
 * failing step ends the work with false, and the samples are meant for use only on true.
 */
#include "engine/audio/sdl/VorbisEffectDecoder.h"

#include <vorbis/vorbisfile.h>

#include <cstring>

namespace eng {

namespace {

// Closes the decoder on each early return. A copy would make ov_clear run twice on the same state,
// so copying is barred.
class VorbisFile {
public:
    explicit VorbisFile(const std::string& path) { open_ = ov_fopen(path.c_str(), &file_) == 0; }
    ~VorbisFile() {
        if (open_) ov_clear(&file_);
    }
    VorbisFile(const VorbisFile&) = delete;
    VorbisFile& operator=(const VorbisFile&) = delete;

    bool isOpen() const { return open_; }
    OggVorbis_File* get() { return &file_; }

private:
    OggVorbis_File file_{};
    bool open_ = false;
};

// 16-bit samples in the machine's byte order, as the file's channels and rate give them.
bool decodePcm(OggVorbis_File* file, int& channels, long& rate, std::vector<uint8_t>& pcm) {
    const vorbis_info* info = ov_info(file, -1);
    if (!info || info->channels <= 0 || info->rate <= 0) return false;
    channels = info->channels;
    rate = info->rate;
    const ogg_int64_t frames = ov_pcm_total(file, -1);
    // Two bytes per sample: 44100 stereo frames reserve 176400 bytes. Without a known total the
    // buffer just grows.
    if (frames > 0) pcm.reserve(size_t(frames) * size_t(channels) * 2);
    const int bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
    char block[16384];
    for (;;) {
        int section = 0;
        const long got = ov_read(file, block, int(sizeof block), bigEndian, 2, 1, &section);
        if (got == 0) break;
        if (got == OV_HOLE) continue;  // a gap in the data; what follows still plays
        if (got < 0) return false;
        const vorbis_info* now = ov_info(file, section);
        // A chained file can switch layout between sections, but the later conversion is set up
        // for one layout only.
        if (!now || now->channels != channels || now->rate != rate) return false;
        pcm.insert(pcm.end(), block, block + got);
    }
    return !pcm.empty();
}

}  // namespace

bool VorbisEffectDecoder::decodeFile(const std::string& path, int frequency, SDL_AudioFormat format,
                                     int channels, std::vector<uint8_t>& samples) {
    samples.clear();
    VorbisFile file(path);
    if (!file.isOpen()) return false;
    int fileChannels = 0;
    long fileRate = 0;
    std::vector<uint8_t> pcm;
    if (!decodePcm(file.get(), fileChannels, fileRate, pcm)) return false;

    SDL_AudioCVT cvt;
    const int needed = SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(fileChannels), int(fileRate), format,
                                         Uint8(channels), frequency);
    if (needed < 0) return false;
    if (needed == 0) {
        samples = std::move(pcm);
        return true;
    }
    cvt.len = int(pcm.size());
    // SDL converts in place, so the buffer must hold the largest stage: with len_mult 2, 1000
    // input bytes get 2000.
    samples.resize(pcm.size() * size_t(cvt.len_mult));
    std::memcpy(samples.data(), pcm.data(), pcm.size());
    cvt.buf = samples.data();
    if (SDL_ConvertAudio(&cvt) != 0) return false;
    samples.resize(size_t(cvt.len_cvt));
    return !samples.empty();
}

}  // namespace eng

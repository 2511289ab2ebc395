// Decodes a whole Ogg Vorbis file into the mixer's output format without going through the
// mixer. The mixer's own loader is not safe to run on two threads at once and holds the audio
// device while it decodes, so effects loaded through it take turns; these decodes touch nothing
// shared and run side by side on any threads.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class VorbisEffectDecoder {
public:
    // The samples of the file at `path` converted to `format`, `channels` and `frequency`
    // (interleaved, ready for the mixer). False for a file that is not Ogg Vorbis, is damaged,
    // changes its channels or rate midway, or decodes to nothing: the caller hands those to
    // the mixer, which decodes the other formats and names what is wrong.
    static bool decodeFile(const std::string& path, int frequency, SDL_AudioFormat format, int channels,
                           std::vector<uint8_t>& samples);
};

}  // namespace eng

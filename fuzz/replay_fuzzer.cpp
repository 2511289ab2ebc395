// Replay files: the parser, then the events handed to the director frame by frame over an
// empty scene (up to ten seconds of them).
#include <algorithm>
#include <cstdlib>

#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "fuzz/support/FuzzSupport.h"
#include "game/replay/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<Replay> replay = Replay::parse(text, "fuzz.replay");
    if (!replay) return 0;
    if (replay->lastFrame() > Replay::kMaxFrame) std::abort();
    for (const ReplayEvent& event : replay->events())
        if (event.frame > replay->lastFrame()) std::abort();
    const unsigned last = std::min(replay->lastFrame(), 600u);
    for (unsigned frame = 1; frame <= last; ++frame) {
        replay->queueFrame(frame);
        fuzz::stepFrames(1);
    }
    eng::AutoreleasePool::instance().drain();
    return 0;
}

// What the benchmark programs share beyond the headless game's set-up.
#pragma once

namespace benchmark {
class State;
}
namespace eng {
class SdlGLContext;
}

namespace bench {

// The shared hidden window (headless::hiddenWindow()); without a display, null after marking
// the benchmark as not run, with the way to run it.
eng::SdlGLContext* windowOrSkip(benchmark::State& state);

// How every benchmark program's main() ends, once its set-up is made: the benchmark library's
// flags are read and the benchmarks they name run. 0 after the run; 1, with the flag on stderr,
// for a flag the library does not know (a mistyped filter must not quietly run every benchmark).
int runBenchmarks(int argc, char** argv);

}  // namespace bench

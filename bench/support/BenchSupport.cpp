/*
 * Thin glue between the benchmark library and the headless game: a missing window becomes a
 * skipped benchmark, and bad arguments end the run before anything is measured.
 */
#include "bench/support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include "tools/headless/HeadlessGame.h"

namespace bench {

eng::SdlGLContext* windowOrSkip(benchmark::State& state) {
    eng::SdlGLContext* window = headless::hiddenWindow();
    if (!window) state.SkipWithError("no display: run under xvfb-run -a");
    return window;
}

int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize() has already removed the flags it knows from argv, so whatever remains counts as
    // unrecognized.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench

// What an open editor costs the audio thread: the CLAP and VST 3 plug-ins'
// process calls with the editor open in a window (its meters fed from each
// block) against a second instance with no editor, both loaded from their
// built modules and run on the same input, timed block by block on the
// thread's processor clock, in alternating order. The editor is idled
// between blocks, as a host's timer would, outside the timing.
//
// FERROWIND_BENCH_BASELINE_CLAP and FERROWIND_BENCH_BASELINE_VST3 may name
// other builds' modules (say, of a version without the editor) for the
// closed instance, which then measures the change between the two builds.
//
//   build/release/bin/editor_audio_bench [BLOCKS]   (default 20000 a case)
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/editor_audio_bench.h"
#include "editor/xvfb_display.h"
#include "support/signals.h"

using namespace ferrowind;

int main(int argc, char** argv) {
    const int blocks = argc > 1 ? std::atoi(argv[1]) : 20000;
    testing::XvfbDisplay xvfb;
    if (!xvfb.ok()) {
        std::fprintf(stderr, "Xvfb did not start (Debian: xvfb)\n");
        return 1;
    }
    for (const int frames : {64, 512}) {
        const auto n = static_cast<std::size_t>(frames);
        const std::vector<float> left = testing::noiseBlock(1, n, 0.5f), right = testing::noiseBlock(2, n, 0.5f);
        bench::clapCase(frames, blocks, left, right);
        bench::vst3Case(frames, blocks, left, right);
    }
    return 0;
}

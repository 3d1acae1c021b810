// The editor's audio benchmark in parts: the timing shared by the two
// formats' cases (editor_audio_bench.cpp), each format's case in a file of
// its own (their test hosts do not share one program).
#pragma once

#include <cstdio>
#include <ctime>
#include <vector>

namespace ferrowind::bench {

inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Timing {
    double open = 0.0, closed = 0.0;
};

// Runs 'blocks' blocks through each of two process functions, the order
// alternating, idling between them.
template <class Open, class Closed, class Idle>
Timing paired(int blocks, Open&& open, Closed&& closed, Idle&& idle) {
    Timing t;
    for (int b = 0; b < blocks; ++b) {
        for (int k = 0; k < 2; ++k) {
            const bool first = (b + k) % 2 == 0;
            const double start = threadSeconds();
            if (first)
                open();
            else
                closed();
            (first ? t.open : t.closed) += threadSeconds() - start;
        }
        if (b % 16 == 0) idle();
    }
    return t;
}

inline void report(const char* format, int frames, int blocks, const Timing& t) {
    const double openNs = 1e9 * t.open / blocks, closedNs = 1e9 * t.closed / blocks;
    std::printf("%-5s %5d frames: editor open %9.0f ns a block, closed %9.0f ns, open / closed %.3f\n", format,
                frames, openNs, closedNs, t.open / t.closed);
}

// Each format's case: 'blocks' blocks of 'frames' frames of the two channels.
void clapCase(int frames, int blocks, const std::vector<float>& left, const std::vector<float>& right);
void vst3Case(int frames, int blocks, const std::vector<float>& left, const std::vector<float>& right);

}  // namespace ferrowind::bench

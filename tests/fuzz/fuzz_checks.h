// What every fuzz target checks of processed audio, and the failure that
// libFuzzer (or the replay driver) reports.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ferrowind::fuzzing {

[[noreturn]] inline void fail(const char* what, double value = 0.0) {
    std::fprintf(stderr, "fuzz check failed: %s (%.17g)\n", what, value);
    std::abort();
}

inline void check(bool condition, const char* what, double value = 0.0) {
    if (!condition) fail(what, value);
}

// Output for input within +-1: finite, never subnormal, and below 4 in
// magnitude (the chain's output is the output shaper's sine, at most
// 1.0000000000000002, times a slew multiplier that stays near 1).
template <class T>
void checkOutput(const T* samples, int frames) {
    for (int i = 0; i < frames; ++i) {
        const T v = samples[i];
        check(std::isfinite(v), "output not finite", double(v));
        check(std::fpclassify(v) != FP_SUBNORMAL, "output subnormal", double(v));
        check(std::fabs(v) < T(4), "output out of bounds", double(v));
    }
}

}  // namespace ferrowind::fuzzing

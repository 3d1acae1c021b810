// What every fuzz target checks, and the failure that libFuzzer (or the
// replay driver) reports.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "support/output_check.h"

namespace ferrowind::fuzzing {

[[noreturn]] inline void fail(const char* what, double value = 0.0) {
    std::fprintf(stderr, "fuzz check failed: %s (%.17g)\n", what, value);
    std::abort();
}

inline void check(bool condition, const char* what, double value = 0.0) {
    if (!condition) fail(what, value);
}

// Processed audio for input within +-1, as every test demands it
// (support/output_check.h).
template <class T>
void checkOutput(std::span<const T> samples, const char* channel, double bound = testing::kOutputBound) {
    const std::string bad = testing::badSample(samples, channel, bound);
    if (bad.empty()) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", bad.c_str());
    std::abort();
}

}  // namespace ferrowind::fuzzing

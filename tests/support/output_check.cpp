/*
 * Scans samples in order and describes the first one that is not acceptable, or returns an empty
 * string. Both overloads share one template, so floats and doubles meet the same tests.
 */
#include "support/output_check.h"

#include <cmath>
#include <cstdio>

#include "support/signals.h"

namespace ferrowind::testing {

namespace {

template <class T>
std::string firstBad(std::span<const T> samples, const char* channel) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const T v = samples[i];
        // The class is taken in the sample's own width: the float 1.4e-45 is subnormal, but would
        // be normal once widened to double. Only the bound is checked on the widened value.
        const char* fault = !std::isfinite(v)                     ? "not finite"
                            : std::fpclassify(v) == FP_SUBNORMAL  ? "subnormal"
                            : std::fabs(double(v)) > kOutputBound ? "beyond the bound of 4"
                                                                  : nullptr;
        if (fault != nullptr) {
            char text[128];
            std::snprintf(text, sizeof text, "%s frame %zu is %s: %.17g (bits ", channel, i, fault, double(v));
            return text + hexBits(v) + ")";
        }
    }
    return {};
}

}  // namespace

std::string badSample(std::span<const float> samples, const char* channel) { return firstBad(samples, channel); }
std::string badSample(std::span<const double> samples, const char* channel) { return firstBad(samples, channel); }

}  // namespace ferrowind::testing

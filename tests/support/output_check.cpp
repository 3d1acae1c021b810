/*
 * Scans one channel in order and describes the first unacceptable sample for a test's failure
 * message, with one template serving both sample widths.
 */
#include "support/output_check.h"

#include <cmath>
#include <cstdio>

#include "support/signals.h"

namespace ferrowind::testing {

namespace {

template <class T>
std::string firstBad(std::span<const T> samples, const char* channel, double bound) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const T v = samples[i];
        // Classified in T's own width: 1e-40 is subnormal as a float but would be normal once
        // widened to double. A sample exactly at the bound passes.
        const char* fault = !std::isfinite(v)                     ? "not finite"
                            : std::fpclassify(v) == FP_SUBNORMAL  ? "subnormal"
                            : std::fabs(double(v)) > bound        ? "beyond the bound of"
                                                                  : nullptr;
        if (fault != nullptr) {
            char text[160];
            // Infinity also exceeds the bound, so isfinite keeps it to the wording that prints no
            // bound.
            if (std::fabs(double(v)) > bound && std::isfinite(v))
                std::snprintf(text, sizeof text, "%s frame %zu is %s %g: %.17g (bits ", channel, i, fault, bound,
                              double(v));
            else
                std::snprintf(text, sizeof text, "%s frame %zu is %s: %.17g (bits ", channel, i, fault, double(v));
            // Taken from v unwidened, so a float shows 8 hex digits and a double 16.
            return text + hexBits(v) + ")";
        }
    }
    return {};
}

}  // namespace

std::string badSample(std::span<const float> samples, const char* channel, double bound) {
    return firstBad(samples, channel, bound);
}
std::string badSample(std::span<const double> samples, const char* channel, double bound) {
    return firstBad(samples, channel, bound);
}

}  // namespace ferrowind::testing

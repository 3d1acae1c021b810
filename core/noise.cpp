#include "core/noise.h"

#include <cstdlib>

namespace ferrowind {

void seed(NoiseWord& word) { word = seedWordFrom([] { return std::rand(); }); }

float ditherToFloatExtended(double x, NoiseWord& word) {
    const int e = floatExponent(x);
    advance(word);
    // long double is the x86 80-bit format here (checked where the series is).
    const long double term = std::ldexp(
        (static_cast<long double>(word) - static_cast<long double>(kDitherMidpoint)) * kDitherScaleExtended,
        e + kDitherExponentOffset);
    const double sum = static_cast<double>(x + term);
    return flushSubnormal(static_cast<float>(sum));
}

}  // namespace ferrowind

#include <limits>

#include "core/stage.h"

namespace ferrowind {

// The extended mono path is defined in the 80-bit x87 format, which long
// double is on the x86 targets it is built for; any other format would
// silently change its bits.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the extended sine series needs the x86 80-bit format");

double ExtendedSeries::evaluate(double c) {
    const long double ce = c;
    const long double s = ce * ce;
    const long double p3 = s * ce;
    const long double p5 = p3 * s;
    const long double p7 = p5 * s;
    const long double p9 = p7 * s;
    const long double p11 = p9 * s;
    const long double p13 = p11 * s;
    const long double p15 = p13 * s;
    const long double p17 = p15 * s;
    const long double p19 = p17 * s;
    const long double p21 = p19 * s;
    // Each sum is formed in extended and rounded to double before the next term.
    double r = static_cast<double>(c - p3 * static_cast<long double>(kSineK3));
    r = static_cast<double>(r + p5 * static_cast<long double>(kSineK5));
    r = static_cast<double>(r - p7 * static_cast<long double>(kSineK7));
    r = static_cast<double>(r + p9 * static_cast<long double>(kSineK9));
    r = static_cast<double>(r - p11 * static_cast<long double>(kSineK11));
    r = static_cast<double>(r + p13 * static_cast<long double>(kSineK13));
    r = static_cast<double>(r - p15 * static_cast<long double>(kSineK15));
    r = static_cast<double>(r + p17 * static_cast<long double>(kSineK17));
    r = static_cast<double>(r - p19 * static_cast<long double>(kSineK19));
    r = static_cast<double>(r + p21 * static_cast<long double>(kSineK21));
    return r;
}

}  // namespace ferrowind

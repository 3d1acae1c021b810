#include "core/decibels.h"

#include <cmath>
#include <limits>

namespace ferrowind {

namespace {

// log2(10) / 20 as the nearest double and what that leaves out.
constexpr double kLog2TenTwentieths = 0.16609640474436813;
constexpr double kLog2TenTwentiethsLow = -8.345257784509387e-18;

// Veltkamp's split of a double into two halves of 26 significant bits each,
// whose products with one another are exact.
struct Halves {
    double high, low;
};
Halves split(double x) {
    const double scaled = x * 134217729.0;  // 2^27 + 1
    const double high = scaled - (scaled - x);
    return {high, x - high};
}

// 2^f for |f| <= 1/2: Taylor's series of e^(f ln 2) to the 14th power, by
// Horner's rule; the first neglected term is below 2^-62.
double exp2Near0(double f) {
    constexpr double c[] = {1.0,
                            0.6931471805599453,
                            0.24022650695910072,
                            0.05550410866482158,
                            0.009618129107628477,
                            0.0013333558146428443,
                            0.0001540353039338161,
                            1.5252733804059841e-05,
                            1.321548679014431e-06,
                            1.01780860092397e-07,
                            7.054911620801123e-09,
                            4.4455382718708116e-10,
                            2.5678435993488206e-11,
                            1.3691488853904128e-12,
                            6.778726354822545e-14};
    double sum = c[14];
    for (int k = 13; k >= 0; --k) sum = sum * f + c[k];
    return sum;
}

}  // namespace

double decibelsToFactor(double decibels) {
    if (std::isnan(decibels)) return decibels;
    if (decibels < -2000.0) return 0.0;
    if (decibels > 2000.0) return std::numeric_limits<double>::infinity();
    // t = decibels log2(10) / 20 as a sum high + error carried beside it
    // (Dekker's product without a fused multiply-add), so that the power of
    // two keeps every bit of the factor's accuracy up to the range's ends.
    const Halves d = split(decibels);
    const Halves k = split(kLog2TenTwentieths);
    const double high = decibels * kLog2TenTwentieths;
    const double error = (((d.high * k.high - high) + d.high * k.low) + d.low * k.high) + d.low * k.low;
    const double whole = std::nearbyint(high);
    const double fraction = (high - whole) + (error + decibels * kLog2TenTwentiethsLow);
    return std::ldexp(exp2Near0(fraction), static_cast<int>(whole));
}

}  // namespace ferrowind

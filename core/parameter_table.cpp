#include "core/parameter_table.h"

#include <cmath>
#include <complex>

#include "core/coefficients.h"

namespace ferrowind {
namespace {

// One cascade section's response at z, from its update (level L, diff D,
// coefficient w, u = 1 - w):
//   D' = (x - L) w + u D;  c = (D' w + L) u;  y = x w + c;  L' = y w + c.
// Substituting D' into c gives c = u (1 - w^2) L + u^2 w D + u w^2 x, so with
// the state s = (L, D):  s' = A s + B x,  y = C s + E x,  where
//   C = (u (1 - w^2), u^2 w),  E = w + u w^2,
//   A = ((1 + w) C ; (-w, u)),  B = (w^2 + (1 + w) u w^2 ; w).
std::complex<double> sectionResponse(double w, std::complex<double> z) {
    const double u = 1.0 - w;
    const double c1 = u * (1.0 - w * w);
    const double c2 = u * u * w;
    const double e = w + u * w * w;
    const double a11 = (1.0 + w) * c1;
    const double a12 = (1.0 + w) * c2;
    const double a21 = -w;
    const double a22 = u;
    const double b1 = w * w + (1.0 + w) * u * w * w;
    const double b2 = w;
    // (z I - A)^-1 B by Cramer's rule.
    const std::complex<double> m11 = z - a11, m12 = -a12, m21 = -a21, m22 = z - a22;
    const std::complex<double> det = m11 * m22 - m12 * m21;
    const std::complex<double> s1 = (b1 * m22 - m12 * b2) / det;
    const std::complex<double> s2 = (m11 * b2 - m21 * b1) / det;
    return c1 * s1 + c2 * s2 + e;
}

double bandMagnitude(const BandRange& band, const DerivedCoefficients& d, double frequency, double rate) {
    const std::complex<double> z = std::polar(1.0, 2.0 * std::acos(-1.0) * frequency / rate);
    std::complex<double> above = 1.0;   // the sections before the band
    std::complex<double> through = 1.0; // the band's own sections
    double w = d.firstSectionCoefficient;
    for (int k = 0; k <= band.last; ++k, w *= d.sectionRatio) {
        const std::complex<double> h = sectionResponse(w, z);
        (k < band.first ? above : through) *= h;
    }
    return std::abs(above * (1.0 - through));
}

}  // namespace

double bandCentreHz(int row, double sampleRate) {
    if (row < 0 || row >= kParameterTableSize || !kParameterTable[row].movesBand()) return 0.0;
    // The rate the derivation uses; the section coefficients depend on the
    // rate alone, whatever the values.
    const DerivedCoefficients d = deriveCoefficients(ParameterValues{}, sampleRate);
    const double rate = d.overallScale / 0.000022675736961451248;
    const BandRange band = kParameterTable[row].band;
    // A log-spaced search from 1 Hz to half the rate, then a golden-section
    // refinement between the neighbours of the best point.
    constexpr int kPoints = 2048;
    const double top = rate * 0.5;
    const double step = std::log(top) / (kPoints - 1);
    int best = 0;
    double bestMagnitude = -1.0;
    for (int i = 0; i < kPoints; ++i) {
        const double m = bandMagnitude(band, d, std::exp(step * i), rate);
        if (m > bestMagnitude) {
            bestMagnitude = m;
            best = i;
        }
    }
    if (best == kPoints - 1) return top;
    double lo = std::exp(step * (best > 0 ? best - 1 : 0));
    double hi = std::exp(step * (best + 1));
    const double g = (std::sqrt(5.0) - 1.0) * 0.5;
    for (int i = 0; i < 60; ++i) {
        const double a = hi - g * (hi - lo);
        const double b = lo + g * (hi - lo);
        if (bandMagnitude(band, d, a, rate) < bandMagnitude(band, d, b, rate))
            lo = a;
        else
            hi = b;
    }
    return (lo + hi) * 0.5;
}

}  // namespace ferrowind

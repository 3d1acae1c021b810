#include "core/response.h"

#include <cmath>
#include <limits>

namespace ferrowind {

namespace {

using Complex = std::complex<double>;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kLowestCentreSearch = 20.0;

// The output of one section over its input for a steady tone z = e^(j omega).
// With every sample's value a phasor times z^n, the section's equations
//   diff' = (x - level) w + u diff,  c = (diff' w + level) u,
//   y = x w + c,                     level' = y w + c
// (primes for the next sample's state) solve, for x = 1, with
// a = w^2 z / (z - u), to
//   level = (w^2 + (1 + w) u a) / (z - (1 + w) u (1 - a)),
//   c = u (a (1 - level) + level),  y = w + c.
// At z = 1 the section passes the tone unchanged.
Complex sectionGain(double w, Complex z) {
    const double u = 1.0 - w;
    const Complex a = w * w * z / (z - u);
    const Complex level = (w * w + (1.0 + w) * u * a) / (z - (1.0 + w) * u * (1.0 - a));
    const Complex c = u * (a * (1.0 - level) + level);
    return w + c;
}

// The cascade's transfer to each section's input: into[0] = 1, into[k + 1] =
// into[k] times section k's gain; into[12] is the residual low band. The
// section coefficients are the block's own, by repeated multiplication.
void cascadeGains(const DerivedCoefficients& coefficients, Complex z, Complex (&into)[kSectionCount + 1]) {
    double w = coefficients.firstSectionCoefficient;
    into[0] = 1.0;
    for (int k = 0; k < kSectionCount; ++k) {
        into[k + 1] = into[k] * sectionGain(w, z);
        w = w * coefficients.sectionRatio;
    }
}

Complex toneAt(double sampleRate, double frequency) {
    const double omega = kTwoPi * frequency / effectiveSampleRate(sampleRate);
    return {std::cos(omega), std::sin(omega)};
}

// Band k's difference, the input of section k minus its output.
Complex band(const CascadeTransfers& into, int k) { return into[k] - into[k + 1]; }

// The bands a parameter weights, each by how fast a lift of the parameter
// moves its weight: the first parameter sets the two highest, the very
// highest softened to rise half as fast above the neutral gain.
Complex parameterBand(const Complex (&into)[kSectionCount + 1], int parameter) {
    return parameter == 0 ? band(into, 0) * 0.5 + band(into, 1) : band(into, parameter + 1);
}

// What the band adds to the level at the neutral setting, where the stage's
// gain is 1: a small change e of its weight changes the stage's gain to
// |1 + e band|, about 1 + e Re(band).
double parameterBandLift(const DerivedCoefficients& cascade, double sampleRate, int parameter, double frequency) {
    Complex into[kSectionCount + 1];
    cascadeGains(cascade, toneAt(sampleRate, frequency), into);
    return parameterBand(into, parameter).real();
}

}  // namespace

void cascadeTransfers(const DerivedCoefficients& coefficients, double sampleRate, double frequency,
                      CascadeTransfers& into) {
    cascadeGains(coefficients, toneAt(sampleRate, frequency), into);
}

Complex smallSignalResponse(const DerivedCoefficients& coefficients, double sampleRate, double frequency) {
    Complex into[kSectionCount + 1];
    cascadeGains(coefficients, toneAt(sampleRate, frequency), into);
    return smallSignalResponseOf(coefficients, into);
}

Complex smallSignalResponseOf(const DerivedCoefficients& coefficients, const CascadeTransfers& into) {
    Complex sum = 0.0;
    for (int k = 0; k < kSectionCount; ++k) sum += band(into, k) * coefficients.bandGain[k];
    const Complex stage = (into[kSectionCount] + sum) * coefficients.drive;
    Complex chain = 1.0;
    for (int s = 0; s < coefficients.stageCount; ++s) chain *= stage;
    if (coefficients.trim < 1.0) chain *= coefficients.trim;
    return chain;
}

double smallSignalGainDecibels(const DerivedCoefficients& coefficients, double sampleRate, double frequency) {
    const double magnitude = std::abs(smallSignalResponse(coefficients, sampleRate, frequency));
    return magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -std::numeric_limits<double>::infinity();
}

void smallSignalGainsDecibels(const DerivedCoefficients& coefficients, double sampleRate, const double* frequencies,
                              double* decibels, int count) {
    for (int i = 0; i < count; ++i) decibels[i] = smallSignalGainDecibels(coefficients, sampleRate, frequencies[i]);
}

double bandCentreFrequency(int parameter, double sampleRate) {
    // The cascade's coefficients follow the rate alone; the setting is any.
    ParameterValues neutral{};
    neutral.fill(kParameterDefault);
    const DerivedCoefficients cascade = deriveCoefficients(neutral, sampleRate);
    const double nyquist = effectiveSampleRate(sampleRate) / 2.0;
    const auto lift = [&](double logFrequency) {
        return parameterBandLift(cascade, sampleRate, parameter, std::exp(logFrequency));
    };

    // A coarse grid in log frequency finds the peak's neighbourhood (a band
    // is a single smooth hump), a golden-section search narrows it.
    const double low = std::log(kLowestCentreSearch);
    const double high = std::log(nyquist);
    constexpr int kGrid = 96;
    const double step = (high - low) / kGrid;
    int best = 0;
    double bestLift = lift(low);
    for (int i = 1; i <= kGrid; ++i) {
        const double s = lift(low + step * i);
        if (s > bestLift) {
            bestLift = s;
            best = i;
        }
    }
    // A band still rising at the top of the range (the highest) peaks there.
    if (best == kGrid) return nyquist;
    double a = low + step * (best > 0 ? best - 1 : 0);
    double b = low + step * (best < kGrid ? best + 1 : kGrid);
    constexpr double kInverseGolden = 0.6180339887498949;
    double x1 = b - kInverseGolden * (b - a);
    double x2 = a + kInverseGolden * (b - a);
    double s1 = lift(x1), s2 = lift(x2);
    while (b - a > 1e-4) {
        if (s1 < s2) {
            a = x1;
            x1 = x2;
            s1 = s2;
            x2 = a + kInverseGolden * (b - a);
            s2 = lift(x2);
        } else {
            b = x2;
            x2 = x1;
            s2 = s1;
            x1 = b - kInverseGolden * (b - a);
            s1 = lift(x1);
        }
    }
    return std::exp((a + b) / 2.0);
}

}  // namespace ferrowind

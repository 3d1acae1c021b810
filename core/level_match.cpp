#include "core/level_match.h"

#include <cmath>

#include "core/response.h"

namespace ferrowind {

namespace {

using Complex = std::complex<double>;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kLowestFrequency = 20.0;
constexpr double kHighestFrequency = 20000.0;
constexpr double kHighestFractionOfRate = 0.45;

// One biquad's gain b(z) / a(z) at z = e^(j omega), a0 = 1.
Complex biquad(const double (&b)[3], const double (&a)[2], Complex z) {
    const Complex zi = 1.0 / z;
    return (b[0] + zi * (b[1] + zi * b[2])) / (1.0 + zi * (a[0] + zi * a[1]));
}

// The power gain of the loudness meter's K-weighting at 'frequency' Hz: its
// high shelf (+4 dB above about 1.7 kHz) and high-pass (about 38 Hz), with
// the coefficients published for 48 kHz, which describe it within a small
// fraction of a dB up to 20 kHz at any rate.
double kWeightingPower(double frequency) {
    constexpr double shelfB[3] = {1.53512485958697, -2.69169618940638, 1.19839281085285};
    constexpr double shelfA[2] = {-1.69065929318241, 0.73248077421585};
    constexpr double passB[3] = {1.0, -2.0, 1.0};
    constexpr double passA[2] = {-1.99004745483398, 0.99007225036621};
    const double omega = kTwoPi * frequency / 48000.0;
    const Complex z(std::cos(omega), std::sin(omega));
    return std::norm(biquad(shelfB, shelfA, z) * biquad(passB, passA, z));
}

}  // namespace

void LevelMatchMeasure::prepare(double sampleRate) {
    const double rate = effectiveSampleRate(sampleRate);
    if (rate == rate_) return;
    rate_ = rate;
    ParameterValues neutral{};
    neutral.fill(kParameterDefault);
    const DerivedCoefficients cascade = deriveCoefficients(neutral, rate);
    const double top = rate * kHighestFractionOfRate < kHighestFrequency ? rate * kHighestFractionOfRate
                                                                          : kHighestFrequency;
    const double span = std::log(top / kLowestFrequency);
    double total = 0.0;
    for (int j = 0; j < kPoints; ++j) {
        // The middles of equal steps in log frequency: equal power per step
        // for pink noise.
        const double frequency = kLowestFrequency * std::exp(span * (j + 0.5) / kPoints);
        cascadeTransfers(cascade, rate, frequency, into_[j]);
        weight_[j] = kWeightingPower(frequency);
        total += weight_[j];
    }
    for (double& w : weight_) w /= total;
}

double LevelMatchMeasure::gain(const DerivedCoefficients& coefficients) const {
    double power = 0.0;
    for (int j = 0; j < kPoints; ++j) power += weight_[j] * std::norm(smallSignalResponseOf(coefficients, into_[j]));
    return std::sqrt(power);
}

double levelMatchFactor(double gain) {
    constexpr double kMostRaise = 15.848931924611136;  // +24 dB
    if (!(gain > 1.0 / kMostRaise)) return kMostRaise;
    const double relative = gain / kGainCeiling;
    return std::sqrt(1.0 + relative * relative) / gain;
}

}  // namespace ferrowind

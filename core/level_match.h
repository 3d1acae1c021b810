// The level a setting's small-signal response gives broadband programme,
// and its inverse, which the level match applies.
//
// The measure is the setting's gain on pink noise as a loudness meter hears
// it: the mean of |H(f)|^2 over 20 Hz to 20 kHz (or to 0.45 of the rate, if
// lower), weighted equally per octave (pink noise, the usual stand-in for a
// mix's long-term spectrum) and by the K-weighting that integrated loudness
// (EBU R128) applies, the square root of that as an amplitude. The
// K-weighting gives the top octaves the extra weight a listener (and a
// loudness meter) gives them; without it a lift of the highest band would be
// matched about half as well. Small-signal, because at a low level the
// chain is linear and its gain a property of the setting alone, the same
// whatever is played; louder material is compressed by the clippers and
// comes out a little quieter than matched (see the README).
//
// The band transfers depend on the rate only and are prepared once per rate
// (trigonometry, a few hundred complex divisions); a setting then costs 64
// sums of twelve complex products and a power: microseconds, no allocation,
// no call into the system. The audio thread prepares and evaluates it at
// block rate, when the rate or the setting changes.
#pragma once

#include "core/coefficients.h"
#include "core/response.h"

namespace ferrowind {

class LevelMatchMeasure {
public:
    static constexpr int kPoints = 64;  // log-spaced frequencies

    // [audio or control thread] For coefficients derived at 'sampleRate':
    // when the rate differs from the last one prepared, the band transfers
    // at the new rate; otherwise nothing.
    void prepare(double sampleRate);

    // [audio or control thread, after prepare for the same rate] The gain,
    // as an amplitude factor, of the chain with these coefficients on pink
    // noise as loudness weighs it; 1 at the neutral setting (to rounding).
    double gain(const DerivedCoefficients& coefficients) const;

private:
    double rate_ = 0.0;
    double weight_[kPoints]{};  // pink times K-weighting, summing to 1
    CascadeTransfers into_[kPoints]{};
};

// The gain, about +23 dB, that broadband programme at -24 LUFS does not get
// beyond however loud the setting: the clippers hold the output near -1
// LUFS. Measured with pink noise over settings from 0 to 1.
inline constexpr double kGainCeiling = 14.125375446227544;

// The factor that brings a chain of small-signal 'gain' back to the input's
// level: 1 / gain where that is well below the ceiling, turning smoothly to
// 1 / kGainCeiling above it (the inverse of gain / sqrt(1 + (gain /
// ceiling)^2)), so that a setting driven into its clippers is not cut by
// the tens of dB its small-signal gain would ask for; at most +24 dB up (a
// chain that quiet is close to silent and raising it further would only
// raise its noise).
double levelMatchFactor(double gain);

}  // namespace ferrowind

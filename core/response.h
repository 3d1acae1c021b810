// The small-signal frequency response of a setting: what the channel chain
// does to a tone so quiet that every clipper works on its slope at 0, worked
// out from the derived coefficients instead of by running audio.
//
// At such levels the sine series returns its argument unchanged, the residue
// is 0 and the slew multiplier exactly 1, so each stage is linear: the twelve
// sections in cascade, their weighted band differences added onto the last
// section's output, times the drive. The chain is that stage stageCount times
// in series, then the trim when below 1; the output shaper passes the signal
// unchanged.
//
// Nothing here allocates, locks or calls the system: the editor calls it on
// its own thread and a level control may call it on the audio thread.
// [any thread]
#pragma once

#include <complex>

#include "core/coefficients.h"

namespace ferrowind {

// The complex gain of the whole channel chain for a tone of 'frequency' Hz,
// at the rate the coefficients were derived for ('sampleRate' as given to the
// derivation; it is limited in the same way). [any thread]
std::complex<double> smallSignalResponse(const DerivedCoefficients& coefficients, double sampleRate, double frequency);

// The cascade's transfer to each section's input for a tone of 'frequency'
// Hz: into[0] = 1, into[k + 1] = into[k] times section k's gain, into[12] the
// residual low band. It depends on the rate alone, not on the setting.
// [any thread]
using CascadeTransfers = std::complex<double>[kSectionCount + 1];
void cascadeTransfers(const DerivedCoefficients& coefficients, double sampleRate, double frequency,
                      CascadeTransfers& into);

// The chain's complex gain from a tone's cascade transfers (as
// smallSignalResponse, without working them out again). [any thread]
std::complex<double> smallSignalResponseOf(const DerivedCoefficients& coefficients, const CascadeTransfers& into);

// The same as a level, 20 log10 |gain| in dB; minus infinity where the trim
// is 0. [any thread]
double smallSignalGainDecibels(const DerivedCoefficients& coefficients, double sampleRate, double frequency);

// Levels in dB for 'count' frequencies at once. [any thread]
void smallSignalGainsDecibels(const DerivedCoefficients& coefficients, double sampleRate, const double* frequencies,
                              double* decibels, int count);

// The band of a parameter (0 to kParameterCount - 1): the band differences
// whose weights it sets (two for the first, one for each other). Its centre is
// the frequency whose level a small lift of the parameter from the neutral
// setting raises most, searched from 20 Hz to the Nyquist frequency, within
// 0.01 % in frequency; it depends on the rate alone. The first parameter's
// band, the highest, still rises at the Nyquist frequency at the common rates
// up to 48 kHz, and then its centre is the Nyquist frequency. About 140
// evaluations of the cascade. [any thread]
double bandCentreFrequency(int parameter, double sampleRate);

}  // namespace ferrowind

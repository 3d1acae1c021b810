// The four measurements, each a run of steady tones through one plug-in
// instance (see ToneMeter), and the figures they give. [main thread]
#pragma once

#include <string>
#include <vector>

#include "tools/analyze/tone_meter.h"

namespace ferrowind::analyze {

// --- response: gain and phase over frequency at each level

struct ResponseCurve {
    double level = 0.0;             // dBFS
    std::vector<double> gain;       // dB, one per frequency
    std::vector<double> phase;      // degrees, -180 to 180
    std::vector<bool> settled;      // false: the tone never settled (see ToneMeter)
};

struct Response {
    std::vector<double> frequencies;  // Hz, log-spaced, 20 Hz to just below the Nyquist frequency
    std::vector<ResponseCurve> curves;
};

inline constexpr double kLowestResponseFrequency = 20.0;
inline constexpr int kResponsePointsPerOctave = 24;  // the default of --per-octave

// The tones of a response at 'rate': 'perOctave' an octave from 20 Hz up to
// the highest tone below the Nyquist frequency (fewer where whole cycles in
// a window cannot tell two apart).
std::vector<ToneWindow> responseTones(int rate, int perOctave = kResponsePointsPerOctave);

Response measureResponse(ToneMeter& meter, int rate, const std::vector<double>& levels,
                         int perOctave = kResponsePointsPerOctave);

// --- harmonics: one tone's spectrum

inline constexpr int kHighestHarmonic = 10;
// Levels below this, relative to the fundamental, are shown as below it: a
// 64-bit path's own rounding lies near -370 dB, which says nothing.
inline constexpr double kHarmonicsFloor = -200.0;
// The other components listed, the largest first.
inline constexpr std::size_t kMostOtherComponents = 10;
// A component is named as a harmonic (folded back at the Nyquist frequency
// or not) when a harmonic up to this one lands on it.
inline constexpr int kHighestFoldedHarmonic = 200;

struct Harmonic {
    int number = 0;            // 1 is the fundamental
    double frequency = 0.0;    // Hz
    double level = 0.0;        // dBFS at the output
    double relative = 0.0;     // dB relative to the fundamental
    bool belowNyquist = true;  // false: the harmonic cannot exist at this rate; no level
};

// A component of the output that is neither DC nor harmonics 1 to
// kHighestHarmonic below the Nyquist frequency: a higher harmonic, or one
// above the Nyquist frequency folded back below it (aliased).
struct Component {
    double frequency = 0.0;    // Hz
    double relative = 0.0;     // dB relative to the fundamental
    // The lowest harmonic that lands on it, folded or not; 0: none up to
    // kHighestFoldedHarmonic.
    int harmonic = 0;
    bool folded = false;       // that harmonic lies above the Nyquist frequency
};

struct Harmonics {
    double inputLevel = 0.0;           // dBFS
    double frequency = 0.0;            // Hz: the tone, exactly
    double gain = 0.0;                 // dB: the fundamental's output over its input
    std::vector<Harmonic> harmonics;   // 1 to kHighestHarmonic
    double thd = 0.0;                  // dB relative to the fundamental: harmonics 2 to 10 below Nyquist
    double thdPlusNoise = 0.0;         // dB relative to the fundamental: everything but DC and the fundamental
    // The largest other components above kHarmonicsFloor, the largest first,
    // at most kMostOtherComponents.
    std::vector<Component> others;
    // The output spectrum for the plot, dB relative to the fundamental,
    // thinned to at most one point (the largest) in each of kSpectrumPoints
    // log-spaced slots from 20 Hz to the Nyquist frequency.
    std::vector<double> spectrumFrequencies;
    std::vector<double> spectrumLevels;
    bool settled = true;
};

inline constexpr int kSpectrumPoints = 1500;

Harmonics measureHarmonics(ToneMeter& meter, int rate, double frequency, double level);

// --- transfer: one tone from -60 to 0 dBFS

struct TransferPoint {
    double inputLevel = 0.0;   // dBFS
    double outputLevel = 0.0;  // dBFS, the fundamental
    double gain = 0.0;         // dB
    double thd = 0.0;          // dB relative to the fundamental
    bool settled = true;
};

struct Transfer {
    double frequency = 0.0;    // Hz: the tone, exactly
    std::vector<TransferPoint> points;
};

inline constexpr double kTransferLowest = -60.0;
inline constexpr double kTransferStep = 1.0;

Transfer measureTransfer(ToneMeter& meter, int rate, double frequency);

// --- bands: each parameter in turn, relative to the base setting

struct BandCurve {
    int parameter = 0;
    std::string name;
    float value = 0.0f;
    std::vector<double> relative;  // dB over the base response, one per frequency
    std::vector<bool> settled;     // false: this tone or the base's never settled
    // The band: where the curve is highest for a value above the base (lowest
    // for one below), and the curve there.
    double peakFrequency = 0.0;    // Hz
    double peakGain = 0.0;         // dB
    // What everything else gets: the curve at whichever end of the range
    // (20 Hz or the Nyquist frequency) lies more octaves from the peak. A
    // band's skirts reach far, so a median would count them in.
    double broadband = 0.0;        // dB
};

struct Bands {
    double level = 0.0;                // dBFS
    std::vector<double> frequencies;   // Hz, as in a response
    std::vector<float> base;           // each parameter's value in the base setting
    std::vector<BandCurve> curves;     // parameter by parameter, value by value
};

// The base setting is the plug-in's parameters as they are (the caller
// sets them: all at 0.5, then the preset and --set). Measures the base
// response and each parameter at each of 'values' with the others at their
// base, and leaves the base set.
Bands measureBands(ToneMeter& meter, int rate, double level, const std::vector<float>& values,
                   int perOctave = kResponsePointsPerOctave);

// The extreme of 'curve' over 'frequencies': its highest point for a
// 'direction' above 0, its lowest below 0, its largest magnitude at 0;
// refined between grid points by a parabola through it and its two
// neighbours (in log frequency). Exposed for the tests.
struct Peak {
    double frequency = 0.0;
    double gain = 0.0;
};
Peak findPeak(const std::vector<double>& frequencies, const std::vector<double>& curve, int direction);

// The broadband gain of a curve with its peak at 'peakFrequency' (see BandCurve).
double broadbandGain(const std::vector<double>& frequencies, const std::vector<double>& curve, double peakFrequency);

}  // namespace ferrowind::analyze

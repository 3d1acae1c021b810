// Steady sine tones through the plug-in, measured on exact bins. Each tone
// fills its window with whole cycles, so with a rectangular window all of
// its energy, and all of its harmonics', falls on single bins: a steady
// state reads with no leakage at all, and noise that is not correlated with
// the tone (the plug-in's dither, its noise, the rounding to 32 bits)
// spreads over all the window's bins instead of landing on the tone's.
//
// The analyser is single-threaded: everything here runs on the main thread.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "tools/analyze/plugin_driver.h"
#include "tools/analyze/spectrum.h"

namespace ferrowind::analyze {

// A tone of 'cycles' whole cycles in 'length' samples: it sits on bin
// 'cycles' of the window's spectrum, at cycles * rate / length Hz.
struct ToneWindow {
    std::size_t length = 0;
    std::size_t cycles = 0;
    double frequency = 0.0;

    bool operator==(const ToneWindow& other) const { return length == other.length && cycles == other.cycles; }
};

// The window for a tone as near 'frequency' (below the Nyquist frequency)
// as whole cycles allow, about 'minimumLength' samples long or longer, with
// at least 'minimumCycles' cycles. The tone it gives lies within
// 0.5 / length of 'frequency' (relative) and always below the Nyquist frequency.
ToneWindow toneWindow(double frequency, int rate, std::size_t minimumLength, std::size_t minimumCycles);

// The amplitude of a tone of 'dbfs' (a full-scale sine, amplitude 1, is 0 dBFS).
double amplitudeOf(double dbfs);
// 20 log10 |x|, minus infinity for 0.
double decibels(double magnitude);

struct ToneReading {
    ToneWindow window;
    double amplitude = 0.0;           // of the input tone
    std::complex<double> gain;        // the output's bin over the input's, at the tone
    // With wholeSpectrum: the output's bins 0 to length/2 (peak amplitudes,
    // see Spectrum) and the power of each bin averaged over the windows used.
    std::vector<std::complex<double>> output;
    std::vector<double> power;
    // false: no two windows agreed within the longest time a tone is played;
    // 'gain' (and the spectrum) is the last window's, the nearest to settled.
    bool settled = false;
};

class ToneMeter {
public:
    // Windows played of the tone's own length at most, and of each longer one.
    static constexpr int kMostWindows = 8;
    static constexpr int kMostLongerWindows = 3;
    // Two consecutive windows agree when their gains differ by at most this
    // fraction of their size: 0.001 dB in level and 0.006 degrees in phase.
    static constexpr double kAgreement = 1e-4;
    // ... or when the difference of their outputs at the tone is no larger
    // than at the other frequencies, where it is the plug-in's noise: its
    // power at most this many times the median over the window's bins (noise
    // alone exceeds that once in a million).
    static constexpr double kNoiseAgreement = 20.0;
    // The longest a tone is played, in seconds.
    static constexpr double kMostSeconds = 12.0;

    ToneMeter(PluginDriver& driver, Spectrum& spectrum) : driver_(driver), spectrum_(spectrum) {}

    render::PluginInstance& plugin() { return driver_.plugin(); }

    // Plays the tone until two consecutive windows agree and reads the last
    // one. Windows that agree only within the plug-in's noise are read as the
    // mean of the windows of that length from the agreeing one on, up to
    // kMostWindows. Where a resonance still rings after kMostWindows windows
    // (a change of tone next to a deep notch can take seconds to die away
    // below it), the window is doubled, whole cycles still, and played
    // again, up to kMostSeconds in all; a tone that never settles is read
    // from its last window and marked. The tone starts where the last one
    // ended, at the same phase, so that a change of tone is a change of
    // frequency only.
    ToneReading measure(const ToneWindow& window, double amplitude, bool wholeSpectrum);

private:
    void fillInput(const ToneWindow& window, double amplitude);

    PluginDriver& driver_;
    Spectrum& spectrum_;
    std::vector<double> input_, output_;
    std::vector<double> differences_;
};

}  // namespace ferrowind::analyze

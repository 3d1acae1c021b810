#include "tools/analyze/tone_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ferrowind::analyze {

namespace {

// The phase of every tone's first sample, in units of pi: the golden
// ratio's fractional part, the number that fractions approximate worst
// (|x - p/q| >= 0.38 / q^2 for every fraction). A window's sample phases
// are this plus multiples of 2 pi / length, so none comes closer to a zero
// crossing than 1.2 / length^2 radians: 2.8e-12 for the longest window
// there is (614400 samples, a 10 Hz spectrum at 384 kHz). At -200 dBFS
// (1e-10) no sample is below 2.8e-22, far above the 1.18e-23 under which
// Ferrowind's input guard replaces a sample with its noise word: the guard
// never fires, and adds nothing.
constexpr double kStartPhase = 0.6180339887498949 * std::numbers::pi;

}  // namespace

double amplitudeOf(double dbfs) { return std::pow(10.0, dbfs / 20.0); }

double decibels(double magnitude) {
    return magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -std::numeric_limits<double>::infinity();
}

ToneWindow toneWindow(double frequency, int rate, std::size_t minimumLength, std::size_t minimumCycles) {
    ToneWindow w;
    const double perSample = frequency / rate;
    w.cycles = std::max<std::size_t>({minimumCycles, 1, static_cast<std::size_t>(std::llround(perSample * minimumLength))});
    w.length = static_cast<std::size_t>(std::llround(static_cast<double>(w.cycles) / perSample));
    // Whole cycles at or past the Nyquist frequency would alias: one sample more keeps the tone below it.
    if (w.length <= 2 * w.cycles) w.length = 2 * w.cycles + 1;
    w.frequency = static_cast<double>(w.cycles) * rate / static_cast<double>(w.length);
    return w;
}

void ToneMeter::fillInput(const ToneWindow& window, double amplitude) {
    const std::size_t n = window.length;
    input_.resize(n);
    output_.resize(n);
    // Every window of the tone holds the same samples: whole cycles.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t step = static_cast<std::size_t>((static_cast<unsigned long long>(window.cycles) * i) % n);
        input_[i] = amplitude * std::sin(kStartPhase + 2.0 * std::numbers::pi * static_cast<double>(step) / static_cast<double>(n));
    }
}

ToneReading ToneMeter::measure(const ToneWindow& first, double amplitude, bool wholeSpectrum) {
    ToneReading reading;
    reading.amplitude = amplitude;
    // The rate, from the window: 'cycles' cycles of 'frequency' in 'length' samples.
    const double rate = first.frequency * static_cast<double>(first.length) / static_cast<double>(first.cycles);
    const auto mostPlayed = static_cast<std::size_t>(kMostSeconds * rate);
    std::size_t played = 0;
    ToneWindow window = first;
    for (int most = kMostWindows;; most = kMostLongerWindows) {
        const std::size_t n = window.length;
        const std::size_t bin = window.cycles;
        fillInput(window, amplitude);
        reading.window = window;
        std::complex<double> inputBin, previous, sum;
        std::vector<std::complex<double>> previousBins, spectrumSum;
        std::vector<double> powerSum;
        int averaged = 0;  // windows in the mean, once they agree within the noise
        for (int w = 0; w < most; ++w) {
            driver_.run(input_.data(), output_.data(), n);
            played += n;
            // The plug-in was fed the input as rounded on its path (see
            // PluginDriver::run); its spectrum is taken from what it was fed.
            if (w == 0) inputBin = spectrum_.transform(input_.data(), n)[bin];
            const auto& bins = spectrum_.transform(output_.data(), n);
            const std::complex<double> gain = bins[bin] / inputBin;
            bool agrees = false, withinNoise = false;
            if (w > 0) {
                agrees = std::abs(gain - previous) <= kAgreement * std::max(std::abs(gain), std::abs(previous));
                if (!agrees && averaged == 0) {
                    differences_.resize(bins.size() - 1);
                    for (std::size_t k = 1; k < bins.size(); ++k) differences_[k - 1] = std::norm(bins[k] - previousBins[k]);
                    const double atTone = differences_[bin - 1];
                    auto middle = differences_.begin() + static_cast<std::ptrdiff_t>(differences_.size() / 2);
                    std::nth_element(differences_.begin(), middle, differences_.end());
                    withinNoise = *middle > 0.0 && atTone <= kNoiseAgreement * *middle;
                }
            }
            previous = gain;
            // A transient still decaying makes consecutive windows differ, so
            // the first window may serve when the second agrees with it.
            if (agrees && averaged == 0) {
                reading.gain = gain;
                reading.settled = true;
                if (wholeSpectrum) {
                    reading.output = bins;
                    reading.power.resize(bins.size());
                    for (std::size_t k = 0; k < bins.size(); ++k) reading.power[k] = std::norm(bins[k]);
                }
                return reading;
            }
            if (withinNoise || averaged > 0) {
                sum += gain;
                ++averaged;
                if (wholeSpectrum) {
                    spectrumSum.resize(bins.size());
                    powerSum.resize(bins.size());
                    for (std::size_t k = 0; k < bins.size(); ++k) {
                        spectrumSum[k] += bins[k];
                        powerSum[k] += std::norm(bins[k]);
                    }
                }
            }
            const bool last = w + 1 == most || played + n > mostPlayed;
            if (last && averaged == 0) {
                // No agreement at this length: the nearest to settled so far.
                reading.gain = gain;
                if (wholeSpectrum) {
                    reading.output = bins;
                    reading.power.resize(bins.size());
                    for (std::size_t k = 0; k < bins.size(); ++k) reading.power[k] = std::norm(bins[k]);
                }
                break;
            }
            if (last) break;
            previousBins.assign(bins.begin(), bins.end());
        }
        if (averaged > 0) {
            reading.gain = sum / static_cast<double>(averaged);
            reading.settled = true;
            if (wholeSpectrum) {
                reading.output.resize(spectrumSum.size());
                reading.power.resize(powerSum.size());
                for (std::size_t k = 0; k < spectrumSum.size(); ++k) {
                    reading.output[k] = spectrumSum[k] / static_cast<double>(averaged);
                    reading.power[k] = powerSum[k] / averaged;
                }
            }
            return reading;
        }
        // Twice as long, the same tone: its next windows continue it.
        if (played + 2 * (2 * n) > mostPlayed) return reading;
        window.length = 2 * n;
        window.cycles = 2 * bin;
    }
}

}  // namespace ferrowind::analyze

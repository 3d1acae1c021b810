/*
 * Drives a ToneMeter with steady sine tones and reduces its readings to the figures of the four
 * measurements. Each tone fills its window with a whole number of cycles, so the fundamental sits
 * on the bin numbered by that count and harmonic h on h times that bin; the distortion and
 * component code rests on this. Response and bands need only the complex gain of each tone, while
 * harmonics and transfer ask for the whole spectrum. Readings are taken one after another on the
 * same plug-in instance, and measureBands also moves its parameters and puts them back.
 */
#include "tools/analyze/measurements.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ferrowind::analyze {

namespace {

// Marks a figure that does not exist, such as the level of a harmonic above the Nyquist frequency.
// A plotted line breaks at such a value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Window lengths, in samples at 'rate'. A response tone needs only its bin
// (about 1/24 s: 2000 samples at 48 kHz, several times the slowest time
// constant of Ferrowind's band split); a spectrum a fine grid of bins for
// its noise floor (1 s: 1 Hz bins).
std::size_t responseWindow(int rate) { return static_cast<std::size_t>(rate / 24); }
std::size_t harmonicsWindow(int rate) { return static_cast<std::size_t>(rate); }
// 1/6 s gives bins of 6 Hz, coarser than the 1 Hz of harmonicsWindow, for a measurement that reads
// a whole spectrum at 61 levels.
std::size_t transferWindow(int rate) { return static_cast<std::size_t>(rate / 6); }
constexpr std::size_t kResponseCycles = 4;
constexpr std::size_t kSpectrumCycles = 16;

// The power of bin k as a share of the signal: a sine's bin reads its
// amplitude, whose power is half its square; bin 0 and the Nyquist bin read
// the value itself.
double binPower(const ToneReading& r, std::size_t k) {
    // A window of odd length has no bin exactly at the Nyquist frequency, so only bin 0 is an edge
    // there. With 8 samples the edges are bins 0 and 4.
    const bool edge = k == 0 || (r.window.length % 2 == 0 && k == r.window.length / 2);
    return edge ? r.power[k] : r.power[k] / 2.0;
}

// The fundamental's level, the harmonics below the Nyquist frequency, THD
// and THD+N of a reading with its whole spectrum.
struct Distortion {
    double fundamental = 0.0;  // output amplitude
    std::vector<Harmonic> harmonics;
    double thd = kNaN;
    double thdPlusNoise = kNaN;
};

// Needs a reading taken with its whole spectrum. With a fundamental of 0.5 and a second harmonic
// of 0.005 alone, THD is 10 log10(0.000025 / 0.25) = -40 dB. No harmonic power at all gives minus
// infinity, and a silent fundamental leaves both ratios NaN.
Distortion distortionOf(const ToneReading& r) {
    Distortion d;
    const std::size_t c = r.window.cycles;
    const std::size_t n = r.window.length;
    d.fundamental = std::abs(r.output[c]);
    double harmonicPower = 0.0;
    for (int h = 1; h <= kHighestHarmonic; ++h) {
        Harmonic harmonic;
        harmonic.number = h;
        harmonic.frequency = r.window.frequency * h;
        const std::size_t k = c * static_cast<std::size_t>(h);
        // A harmonic exactly on the Nyquist frequency does not count as below it: a 1000 Hz tone
        // at 8000 Hz keeps harmonics 1 to 3. The test also keeps k inside the spectrum when it is
        // used as an index.
        harmonic.belowNyquist = 2 * k < n;
        if (harmonic.belowNyquist) {
            const double amplitude = std::abs(r.output[k]);
            harmonic.level = decibels(amplitude);
            harmonic.relative = d.fundamental > 0.0 ? decibels(amplitude / d.fundamental) : kNaN;
            if (h > 1) harmonicPower += amplitude * amplitude;
        } else {
            harmonic.level = kNaN;
            harmonic.relative = kNaN;
        }
        // Added even when it has no level, so the list has kHighestHarmonic entries and harmonic h
        // is at index h - 1.
        d.harmonics.push_back(harmonic);
    }
    if (d.fundamental > 0.0) {
        // Squared amplitudes are enough here: the factor of one half in each bin's power cancels
        // in the ratio. The noise sum below needs binPower because it may include the Nyquist bin.
        d.thd = 10.0 * std::log10(harmonicPower / (d.fundamental * d.fundamental));
        double noise = 0.0;
        // Starts at 1 to leave out DC. The harmonics are part of this sum, so THD+N covers them as
        // well as the noise.
        for (std::size_t k = 1; k < r.output.size(); ++k)
            if (k != c) noise += binPower(r, k);
        d.thdPlusNoise = 10.0 * std::log10(noise / binPower(r, c));
    }
    return d;
}

// The lowest harmonic that lands on bin k of a window of n samples holding
// c cycles, folded back at the Nyquist frequency (bin n / 2) or not.
Component harmonicAt(std::size_t k, std::size_t c, std::size_t n) {
    Component component;
    for (int h = 2; h <= kHighestFoldedHarmonic; ++h) {
        // The remainder brings the harmonic into one turn of the spectrum, and the smaller of it
        // and its mirror image is the bin where it is seen. With n = 48000 and c = 7000, harmonic
        // 4 falls on 28000 and shows at bin 20000, folded because 2 * 28000 is at least n.
        const std::size_t wrapped = (c * static_cast<std::size_t>(h)) % n;
        if (std::min(wrapped, n - wrapped) != k) continue;
        component.harmonic = h;
        component.folded = 2 * c * static_cast<std::size_t>(h) >= n;
        break;
    }
    return component;
}

std::vector<Component> otherComponentsOf(const ToneReading& r) {
    const std::size_t c = r.window.cycles;
    const std::size_t n = r.window.length;
    const double fundamentalPower = binPower(r, c);
    std::vector<Component> others;
    // Without a fundamental there is nothing to be relative to; the negated test also catches a
    // NaN.
    if (!(fundamentalPower > 0.0)) return others;
    const double binWidth = r.window.frequency / static_cast<double>(c);
    for (std::size_t k = 1; k < r.power.size(); ++k) {
        // Skips the fundamental and the harmonics listed elsewhere. Whatever folds onto one of
        // these bins is skipped with it: for 1000 Hz at 48000 Hz, harmonic 47 lands on the
        // fundamental's own bin.
        if (k % c == 0 && k / c <= static_cast<std::size_t>(kHighestHarmonic)) continue;
        const double relative = 10.0 * std::log10(binPower(r, k) / fundamentalPower);
        // An empty bin gives minus infinity and is dropped here, and the negated form drops a NaN
        // too.
        if (!(relative >= kHarmonicsFloor)) continue;
        Component component = harmonicAt(k, c, n);
        component.frequency = binWidth * static_cast<double>(k);
        component.relative = relative;
        others.push_back(component);
    }
    // Sorting has to come before the cut, so that the components dropped are the smallest.
    std::sort(others.begin(), others.end(), [](const Component& a, const Component& b) { return a.relative > b.relative; });
    if (others.size() > kMostOtherComponents) others.resize(kMostOtherComponents);
    return others;
}

double degrees(std::complex<double> z) { return std::arg(z) * 180.0 / std::numbers::pi; }

// Two parallel lists, one entry per tone in the order of the tones given.
struct Gains {
    std::vector<std::complex<double>> gain;
    std::vector<bool> settled;
};

// One reading per tone at one input level. The last argument of measure is false because only the
// gain and the settled flag are used, not the whole spectrum.
Gains gainsAt(ToneMeter& meter, const std::vector<ToneWindow>& tones, double level) {
    Gains gains;
    const double amplitude = amplitudeOf(level);
    for (const ToneWindow& tone : tones) {
        const ToneReading r = meter.measure(tone, amplitude, false);
        gains.gain.push_back(r.gain);
        gains.settled.push_back(r.settled);
    }
    return gains;
}

std::vector<double> frequenciesOf(const std::vector<ToneWindow>& tones) {
    std::vector<double> f;
    for (const auto& t : tones) f.push_back(t.frequency);
    return f;
}

}  // namespace

std::vector<ToneWindow> responseTones(int rate, int perOctave) {
    const double nyquist = rate / 2.0;
    std::vector<ToneWindow> tones;
    for (int i = 0;; ++i) {
        // Each target is computed from i instead of from the one before, so rounding does not
        // build up: with 24 an octave, i = 24 gives 40 Hz. The cap makes the last target the
        // Nyquist frequency, which ends the loop.
        const double target = std::min(kLowestResponseFrequency * std::exp2(static_cast<double>(i) / perOctave), nyquist);
        const ToneWindow tone = toneWindow(target, rate, responseWindow(rate), kResponseCycles);
        // Close targets can round to the same whole number of cycles. Keeping only a rising
        // frequency drops the repeats, and findPeak depends on that: it divides by the distance
        // between neighbours.
        if (tones.empty() || tone.frequency > tones.back().frequency) tones.push_back(tone);
        if (target >= nyquist) break;
    }
    return tones;
}

Response measureResponse(ToneMeter& meter, int rate, const std::vector<double>& levels, int perOctave) {
    const std::vector<ToneWindow> tones = responseTones(rate, perOctave);
    Response response;
    response.frequencies = frequenciesOf(tones);
    for (double level : levels) {
        ResponseCurve curve;
        curve.level = level;
        const Gains gains = gainsAt(meter, tones, level);
        for (const auto& g : gains.gain) {
            curve.gain.push_back(decibels(std::abs(g)));
            // The phase is wrapped to -180 to 180 degrees, so a curve may jump between the two
            // ends.
            curve.phase.push_back(degrees(g));
        }
        curve.settled = gains.settled;
        response.curves.push_back(std::move(curve));
    }
    return response;
}

Harmonics measureHarmonics(ToneMeter& meter, int rate, double frequency, double level) {
    const ToneWindow tone = toneWindow(frequency, rate, harmonicsWindow(rate), kSpectrumCycles);
    const ToneReading r = meter.measure(tone, amplitudeOf(level), true);
    const Distortion d = distortionOf(r);
    Harmonics h;
    h.inputLevel = level;
    // The tone actually played, which may differ from the requested frequency because the window
    // holds whole cycles.
    h.frequency = tone.frequency;
    h.gain = decibels(std::abs(r.gain));
    h.harmonics = d.harmonics;
    h.thd = d.thd;
    h.thdPlusNoise = d.thdPlusNoise;
    h.others = otherComponentsOf(r);
    h.settled = r.settled;

    // The spectrum thinned for the plot: in each log-spaced slot the largest bin.
    // The reading's window: the tone's own, or a longer one where it took
    // longer to settle.
    const double fundamentalPower = binPower(r, r.window.cycles);
    const double binWidth = static_cast<double>(rate) / static_cast<double>(r.window.length);
    const double lowest = std::log(kLowestResponseFrequency);
    const double span = std::log(rate / 2.0) - lowest;
    int slot = -1;
    for (std::size_t k = 1; k < r.output.size(); ++k) {
        const double f = binWidth * static_cast<double>(k);
        if (f < kLowestResponseFrequency) continue;
        // The slot is the bin's share of the logarithmic span; the Nyquist bin would come out as
        // kSpectrumPoints, so it is held to the last slot. At 48000 Hz with 1 Hz bins, the slots
        // are narrower than the bins below about 210 Hz, so there each bin has a point of its own
        // and some slots stay empty.
        const int s = std::min(kSpectrumPoints - 1, static_cast<int>((std::log(f) - lowest) / span * kSpectrumPoints));
        const double relative = fundamentalPower > 0.0 ? 10.0 * std::log10(binPower(r, k) / fundamentalPower) : kNaN;
        // Bins come in rising frequency, so the slot number does not go back and comparing with
        // the latest one is enough.
        if (s != slot) {
            h.spectrumFrequencies.push_back(f);
            h.spectrumLevels.push_back(relative);
            slot = s;
        } else if (relative > h.spectrumLevels.back()) {
            // The point moves to the frequency of the larger bin, so a spectral line is drawn
            // where it lies and not at a slot's centre.
            h.spectrumFrequencies.back() = f;
            h.spectrumLevels.back() = relative;
        }
    }
    return h;
}

Transfer measureTransfer(ToneMeter& meter, int rate, double frequency) {
    const ToneWindow tone = toneWindow(frequency, rate, transferWindow(rate), kResponseCycles);
    Transfer t;
    t.frequency = tone.frequency;
    // Rounded to the nearest whole number so that a step with no exact binary form does not lose
    // the last level. With -60 and 1 there are 60 steps, and the inclusive loop measures 61
    // levels.
    const int steps = static_cast<int>(std::lround(-kTransferLowest / kTransferStep));
    for (int i = 0; i <= steps; ++i) {
        const double level = kTransferLowest + kTransferStep * i;
        // The whole spectrum is requested because distortionOf reads the harmonic bins and the
        // noise between them.
        const ToneReading r = meter.measure(tone, amplitudeOf(level), true);
        const Distortion d = distortionOf(r);
        TransferPoint p;
        p.inputLevel = level;
        p.outputLevel = decibels(d.fundamental);
        p.gain = decibels(std::abs(r.gain));
        p.thd = d.thd;
        p.settled = r.settled;
        t.points.push_back(p);
    }
    return t;
}

Peak findPeak(const std::vector<double>& frequencies, const std::vector<double>& curve, int direction) {
    Peak peak;
    if (curve.empty()) return peak;
    // Turns the three directions into one search for the largest score. On a tie the strict
    // comparison below keeps the lower frequency.
    auto score = [direction](double v) { return direction > 0 ? v : direction < 0 ? -v : std::abs(v); };
    std::size_t best = 0;
    for (std::size_t i = 1; i < curve.size(); ++i)
        if (score(curve[i]) > score(curve[best])) best = i;
    peak.frequency = frequencies[best];
    peak.gain = curve[best];
    // At either end a neighbour is missing, and an infinite value cannot be interpolated, so the
    // grid point itself is the answer.
    if (best == 0 || best + 1 == curve.size() || !std::isfinite(curve[best])) return peak;
    const double x0 = std::log2(frequencies[best - 1]), x1 = std::log2(frequencies[best]),
                 x2 = std::log2(frequencies[best + 1]);
    const double y0 = curve[best - 1], y1 = curve[best], y2 = curve[best + 1];
    const double denominator = (x1 - x0) * (y1 - y2) - (x1 - x2) * (y1 - y0);
    // The sum is finite only if both neighbours are, so one test covers the two. The denominator
    // is zero when the three points lie on a line, which has no vertex.
    if (!std::isfinite(y0 + y2) || denominator == 0.0) return peak;
    // For frequencies 1, 2 and 4 Hz, x is 0, 1 and 2; with gains 0, 4 and 2 dB the vertex is at 1
    // + 0.5 * 2 / 6 = 1.167, so the peak is about 2.24 Hz at 4.08 dB.
    const double x = x1 - 0.5 * ((x1 - x0) * (x1 - x0) * (y1 - y2) - (x1 - x2) * (x1 - x2) * (y1 - y0)) / denominator;
    if (!(x > x0 && x < x2)) return peak;
    // The parabola through the three points, at its vertex.
    const double a = ((y2 - y1) / (x2 - x1) - (y1 - y0) / (x1 - x0)) / (x2 - x0);
    const double b = (y1 - y0) / (x1 - x0) - a * (x0 + x1);
    const double c = y0 - a * x0 * x0 - b * x0;
    peak.frequency = std::exp2(x);
    peak.gain = (a * x + b) * x + c;
    return peak;
}

double broadbandGain(const std::vector<double>& frequencies, const std::vector<double>& curve, double peakFrequency) {
    if (curve.empty()) return kNaN;
    // The logarithms of the two ratios compare distances in octaves. From 20 to 24000 Hz, a peak
    // at 100 Hz is farther from the top and takes the last point, while one at 3000 Hz takes the
    // first. A tie goes to the low end.
    const bool lowEndFarther = std::log(peakFrequency / frequencies.front()) >= std::log(frequencies.back() / peakFrequency);
    return lowEndFarther ? curve.front() : curve.back();
}

Bands measureBands(ToneMeter& meter, int rate, double level, const std::vector<float>& values, int perOctave) {
    auto& plugin = meter.plugin();
    const std::vector<ToneWindow> tones = responseTones(rate, perOctave);
    Bands bands;
    bands.level = level;
    bands.frequencies = frequenciesOf(tones);
    // Recorded before any parameter moves: these values are what the plug-in is set back to, and
    // what decides each curve's direction.
    for (int p = 0; p < plugin.parameterCount(); ++p) bands.base.push_back(plugin.parameter(p));
    const auto base = gainsAt(meter, tones, level);
    for (int p = 0; p < plugin.parameterCount(); ++p) {
        for (float value : values) {
            BandCurve curve;
            curve.parameter = p;
            curve.name = plugin.parameterName(p);
            curve.value = value;
            plugin.setParameter(p, value);
            const Gains gains = gainsAt(meter, tones, level);
            for (std::size_t i = 0; i < gains.gain.size(); ++i) {
                // Dividing the gains tone by tone works because both runs use the same tones and
                // level, so index i is the same frequency in each.
                curve.relative.push_back(decibels(std::abs(gains.gain[i] / base.gain[i])));
                curve.settled.push_back(gains.settled[i] && base.settled[i]);
            }
            // With a base of 0.5, a value of 0.75 looks for the highest point and 0.25 for the
            // lowest. A value equal to the base gives 0, the largest deviation either way.
            const int direction = value > bands.base[p] ? 1 : value < bands.base[p] ? -1 : 0;
            const Peak peak = findPeak(bands.frequencies, curve.relative, direction);
            curve.peakFrequency = peak.frequency;
            curve.peakGain = peak.gain;
            curve.broadband = broadbandGain(bands.frequencies, curve.relative, peak.frequency);
            bands.curves.push_back(std::move(curve));
        }
        // Restored before the next parameter is tried, so that only one parameter at a time is
        // away from the base.
        plugin.setParameter(p, bands.base[p]);
    }
    return bands;
}

}  // namespace ferrowind::analyze

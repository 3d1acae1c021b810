#include "core/controlled_core.h"

#include <cmath>

#include "core/decibels.h"
#include "core/noise.h"

namespace ferrowind {

namespace {

bool sameSetting(const DerivedCoefficients& a, const DerivedCoefficients& b) {
    for (int k = 0; k < kSectionCount; ++k)
        if (a.bandGain[k] != b.bandGain[k]) return false;
    return a.drive == b.drive && a.stageCount == b.stageCount && a.trim == b.trim &&
           a.overallScale == b.overallScale;
}

int framesOf(double seconds, double sampleRate) {
    const long frames = std::lround(effectiveSampleRate(sampleRate) * seconds);
    return frames > 0 ? static_cast<int>(frames) : 1;
}

void runCore(const BlockProcessor& processor, SignalCore& core, const DerivedCoefficients& coefficients,
             const float* const* inputs, float* const* outputs, std::int32_t frames) {
    processor.floatBlock(core.left, core.right, coefficients, inputs, outputs, frames);
}
void runCore(const BlockProcessor& processor, SignalCore& core, const DerivedCoefficients& coefficients,
             const double* const* inputs, double* const* outputs, std::int32_t frames) {
    processor.doubleBlock(core.left, core.right, coefficients, inputs, outputs, frames);
}

}  // namespace

void ControlledCore::aim(const DerivedCoefficients& coefficients, const ControlValues& values, double sampleRate) {
    const double trim = decibelsToFactor(values[kInputTrimRow]);
    const double output = decibelsToFactor(values[kOutputLevelRow]);
    const double mix = static_cast<double>(values[kMixRow]) / 100.0;
    double match = 1.0;
    if (values[kLevelMatchRow] != 0.0f) {
        const double rate = effectiveSampleRate(sampleRate);
        if (!sameSetting(coefficients, matchedSetting_) || trim != matchedTrim_) {
            measure_.prepare(rate);
            // Rounded to a float: the measure goes through the C library's
            // cos, sin, exp and log, which each library (and the 32-bit x86
            // one) rounds in its own last bit; a float of it is the same
            // number everywhere but in the rarest of ties.
            matchFactor_ = static_cast<float>(levelMatchFactor(measure_.gain(coefficients) * trim));
            matchedSetting_ = coefficients;
            matchedTrim_ = trim;
        }
        match = matchFactor_;
    }
    const double fade = values[kBypassRow] != 0.0f ? 1.0 : 0.0;
    if (jumpToTargets_) {
        trim_.jumpTo(trim);
        match_.jumpTo(match);
        mix_.jumpTo(mix);
        output_.jumpTo(output);
        fade_.jumpTo(fade);
        jumpToTargets_ = false;
        return;
    }
    const int ramp = framesOf(kControlRampSeconds, sampleRate);
    trim_.aimAt(trim, ramp);
    match_.aimAt(match, ramp);
    mix_.aimAt(mix, ramp);
    output_.aimAt(output, ramp);
    fade_.aimAt(fade, framesOf(kBypassFadeSeconds, sampleRate));
}

bool ControlledCore::transparent() const {
    return trim_.restsOn(1.0) && match_.restsOn(1.0) && mix_.restsOn(1.0) && output_.restsOn(1.0) &&
           fade_.restsOn(0.0);
}

template <class Sample>
void ControlledCore::processBlock(const BlockProcessor& processor, const Sample* const* inputs,
                                  Sample* const* outputs, std::int32_t frames, double sampleRate) {
    const DerivedCoefficients coefficients = deriveCoefficients(signal.parameters, sampleRate);
    aim(coefficients, controls.snapshot(), sampleRate);
    if (frames <= 0) return;
    if (transparent()) {
        runCore(processor, signal, coefficients, inputs, outputs, frames);
        return;
    }
    for (std::int32_t done = 0; done < frames;) {
        const int n = frames - done < kChunk ? static_cast<int>(frames - done) : kChunk;
        // Which steps this piece needs, decided before the ramps move on: a
        // control resting on its neutral value takes no arithmetic.
        const bool trimming = !trim_.restsOn(1.0), matching = !match_.restsOn(1.0), mixing = !mix_.restsOn(1.0),
                   levelling = !output_.restsOn(1.0), fading = !fade_.restsOn(0.0);
        trim_.fill(trimValues_, n);
        match_.fill(matchValues_, n);
        mix_.fill(mixValues_, n);
        output_.fill(outputValues_, n);
        fade_.fill(fadeValues_, n);

        const Sample* in[2] = {inputs[0] + done, inputs[1] + done};
        Sample* out[2] = {outputs[0] + done, outputs[1] + done};
        // The dry input is kept before the core writes over it (in place). A
        // sample that is not finite counts as zero, as the core's guard
        // takes it, so that the output stays finite whatever the mix.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) {
                const double x = static_cast<double>(in[c][i]);
                dry_[c][i] = std::isfinite(x) ? x : 0.0;
            }
        if (trimming) {
            for (int c = 0; c < 2; ++c) {
                Sample* trimmed;
                if constexpr (sizeof(Sample) == sizeof(float))
                    trimmed = trimmedFloat_[c];
                else
                    trimmed = trimmedDouble_[c];
                for (int i = 0; i < n; ++i) trimmed[i] = static_cast<Sample>(dry_[c][i] * trimValues_[i]);
                in[c] = trimmed;
            }
        }
        runCore(processor, signal, coefficients, in, out, n);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) {
                const double d = dry_[c][i];
                double y = static_cast<double>(out[c][i]);
                // At mix 0 and fully bypassed the dry input comes through
                // exactly (finite and normal), whatever the core made.
                if (matching) y = y * matchValues_[i];
                if (mixing) y = mixValues_[i] == 0.0 ? d : y * mixValues_[i] + d * (1.0 - mixValues_[i]);
                if (levelling) y = y * outputValues_[i];
                if (fading) y = fadeValues_[i] == 1.0 ? d : y * (1.0 - fadeValues_[i]) + d * fadeValues_[i];
                // Normal or zero on the way out, as the core's own samples.
                out[c][i] = flushSubnormal(static_cast<Sample>(y));
            }
        done += n;
    }
}

template void ControlledCore::processBlock<float>(const BlockProcessor&, const float* const*, float* const*,
                                                  std::int32_t, double);
template void ControlledCore::processBlock<double>(const BlockProcessor&, const double* const*, double* const*,
                                                   std::int32_t, double);

}  // namespace ferrowind

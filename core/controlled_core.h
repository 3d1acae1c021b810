// The signal core with the five controls around it, as the VST 3, CLAP and
// LV2 plug-ins run it. For each sample, in this order:
//
//   the input times the trim           -> the signal core
//   its output times the level match   (1 / the setting's small-signal gain)
//   mixed with the dry input           (wet x m + dry x (1 - m); at m = 0 the dry input alone)
//   times the output level
//   crossfaded into the dry input      (bypass; fully bypassed, the dry input alone)
//
// each step one IEEE double operation in the written order, the result
// rounded once to the sample size. The dry input is the input as the host
// gave it, before the trim; like the core's own output, what leaves is
// finite and normal or zero: a sample that is not finite counts as zero on
// the dry path too, and a subnormal result becomes a zero of its sign. The mix and the output level are the renderer's
// --mix and --gain in the same order, and the trim its --input-gain, so that
// a render equals the plug-in bit for bit.
//
// A change of a control is ramped: the trim, output level, mix and level
// match over 5 ms, the bypass crossfade over 10 ms, all linear in the
// factor; the cascade runs on through a bypass, so that coming back is
// seamless. A host cuts a block where a control changes and the ramp starts
// at that frame. After construction and restart() the first block starts on
// the values set then, without a ramp, as a render does.
//
// With every control at its default and no ramp under way a block is the
// signal core's alone, the same call on the same arrays: bit for bit the
// core's output, with no arithmetic added.
//
// [audio thread] for the block operations: no allocation, no lock, no system
// call; the level match is worked out at block rate, when the setting, the
// trim or the rate changes (see core/level_match.h). Scratch buffers are part
// of the object.
#pragma once

#include <cstdint>

#include "core/block_processor.h"
#include "core/controls.h"
#include "core/level_match.h"
#include "core/parameter_state.h"
#include "core/ramp.h"
#include "core/signal_core.h"

namespace ferrowind {

inline constexpr double kControlRampSeconds = 0.005;
inline constexpr double kBypassFadeSeconds = 0.010;

class ControlledCore {
public:
    // [control thread] Every control at its default.
    ControlledCore() = default;
    ControlledCore(const ControlledCore&) = delete;
    ControlledCore& operator=(const ControlledCore&) = delete;

    // [control thread, not while processing] The next block starts on the
    // controls' values without a ramp (after an activation, a reset).
    void restart() { jumpToTargets_ = true; }

    // [the thread that processes, between blocks] Clears both channels'
    // state (SignalCore::clearChannels) and starts the next block on the
    // controls' values, as restart does.
    void clearChannels() {
        signal.clearChannels();
        restart();
    }

    // [any thread] Any row of the parameter table: a band parameter's value
    // in the signal core's store, a control's in controls. Stored as given.
    void set(int row, float value) { setRowValue(signal.parameters, controls, row, value); }
    float get(int row) const { return rowValue(signal.parameters, controls, row); }

    // [control thread] Every row's value as the state holds it, and the
    // reverse (the band values in index order, then the controls).
    StateValues stateValues() const { return stateValuesOf(signal.parameters, controls); }
    void storeStateValues(const StateValues& values) {
        ferrowind::storeStateValues(signal.parameters, controls, values);
    }

    // [audio thread] As SignalCore's block operations, with the controls
    // read once at the start of the call.
    void processFloatBlock(const float* const* inputs, float* const* outputs, std::int32_t frames,
                           double sampleRate) {
        processBlock(selectedProcessor(), inputs, outputs, frames, sampleRate);
    }
    void processDoubleBlock(const double* const* inputs, double* const* outputs, std::int32_t frames,
                            double sampleRate) {
        processBlock(selectedProcessor(), inputs, outputs, frames, sampleRate);
    }

    // The same through a given processor (tests and benchmarks).
    template <class Sample>
    void processBlock(const BlockProcessor& processor, const Sample* const* inputs, Sample* const* outputs,
                      std::int32_t frames, double sampleRate);

    SignalCore signal;
    ControlSet controls;

private:
    static constexpr int kChunk = 256;

    void aim(const DerivedCoefficients& coefficients, const ControlValues& values, double sampleRate);
    bool transparent() const;

    LevelMatchMeasure measure_;
    // The setting the level match was last worked out for.
    DerivedCoefficients matchedSetting_{};
    double matchedTrim_ = 0.0;
    double matchFactor_ = 1.0;

    LinearRamp trim_{1.0}, match_{1.0}, mix_{1.0}, output_{1.0}, fade_{0.0};
    bool jumpToTargets_ = true;

    double dry_[2][kChunk];
    float trimmedFloat_[2][kChunk];
    double trimmedDouble_[2][kChunk];
    double trimValues_[kChunk], matchValues_[kChunk], mixValues_[kChunk], outputValues_[kChunk],
        fadeValues_[kChunk];
};

extern template void ControlledCore::processBlock<float>(const BlockProcessor&, const float* const*, float* const*,
                                                         std::int32_t, double);
extern template void ControlledCore::processBlock<double>(const BlockProcessor&, const double* const*,
                                                          double* const*, std::int32_t, double);

}  // namespace ferrowind

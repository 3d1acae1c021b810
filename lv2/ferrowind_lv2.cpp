// The LV2 entry and the instance's operations.
#include "lv2/ferrowind_lv2.h"

#include <lv2/core/lv2.h>

#include <algorithm>
#include <limits>
#include <new>

#include "lv2/identity.h"

namespace ferrowind::lv2 {

namespace {

// The core counts frames in a signed 32-bit integer; longer runs go in calls
// of this many.
constexpr std::uint32_t kLargestCall = 1u << 30;

// Hosts may write a control value from another thread while run reads it;
// one relaxed atomic load takes one whole value, and only once.
float loadOnce(const float* value) {
    float v;
    __atomic_load(value, &v, __ATOMIC_RELAXED);
    return v;
}

// A window of at least kMeterWindow; at an absurd rate (zero, negative, not
// a number) every block is a window and a peak falls at once.
double windowLengthAt(double rate) { return rate > 0.0 ? std::min(rate * kMeterWindow, double{1 << 24}) : 0.0; }
double peakFallAt(double rate) {
    return rate > 0.0 ? kPeakFall / rate : std::numeric_limits<double>::infinity();
}

}  // namespace

Instance::Instance(double rate)
    : core_(), sampleRate_(rate), windowLength_(windowLengthAt(rate)), peakFallPerFrame_(peakFallAt(rate)) {}

void Instance::connectPort(std::uint32_t port, void* data) {
    if (port < kFirstControl) {
        if (port == kInputLeft || port == kInputRight) inputs_[port - kInputLeft] = static_cast<const float*>(data);
        else outputs_[port - kOutputLeft] = static_cast<float*>(data);
    } else if (port < kFirstMeter) {
        controls_[port - kFirstControl] = static_cast<const float*>(data);
    } else if (port < kPortCount) {
        meterPorts_[port - kFirstMeter] = static_cast<float*>(data);
    }
}

void Instance::activate() { core_.clearChannels(); }

void Instance::readControls() {
    for (std::uint32_t port = 0; port < kFirstMeter - kFirstControl; ++port) {
        const int row = parameterRowIn(kLv2, port);
        if (controls_[port] != nullptr && row < kParameterCount)
            core_.parameters.set(row, limitParameter(loadOnce(controls_[port])));
    }
}

void Instance::run(std::uint32_t frames) {
    if (frames == 0) return;
    readControls();
    const bool whole = inputs_[0] != nullptr && inputs_[1] != nullptr && outputs_[0] != nullptr && outputs_[1] != nullptr;
    const std::uint32_t piece = whole ? kLargestCall : static_cast<std::uint32_t>(kScratchFrames);
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(frames - done, piece);
        const float* in[2];
        float* out[2];
        for (int c = 0; c < 2; ++c) {
            in[c] = inputs_[c] != nullptr ? inputs_[c] + done : silence_;
            out[c] = outputs_[c] != nullptr ? outputs_[c] + done : discard_[c];
        }
        // Measured before processing, which may write over an input in place.
        meter_.measureInput(in, 2, static_cast<std::int32_t>(n));
        core_.processFloatBlock(in, out, static_cast<std::int32_t>(n), sampleRate_);
        meter_.measureOutput(out, 2, static_cast<std::int32_t>(n));
        done += n;
    }
    writeMeters(frames);
}

void Instance::writeMeters(std::uint32_t frames) {
    windowFrames_ += frames;
    if (static_cast<double>(windowFrames_) >= windowLength_) {
        // Reading acknowledges: the next block starts a new window.
        const LevelReading r = meter_.read();
        const double fall = peakFallPerFrame_ * static_cast<double>(windowFrames_);
        const auto held = [fall](float shown, float peak) {
            const double fallen = static_cast<double>(shown) - fall;
            const double level = levelDecibels(peak, kMeterFloor);
            return static_cast<float>(fallen > level ? fallen : level);  // never below the floor, nor NaN
        };
        meters_[kInputPeak] = held(meters_[kInputPeak], r.inputPeak);
        meters_[kOutputPeak] = held(meters_[kOutputPeak], r.outputPeak);
        meters_[kInputRms] = static_cast<float>(levelDecibels(r.inputRms, kMeterFloor));
        meters_[kOutputRms] = static_cast<float>(levelDecibels(r.outputRms, kMeterFloor));
        windowFrames_ = 0;
    }
    for (std::uint32_t m = 0; m < kMeterCount; ++m)
        if (meterPorts_[m] != nullptr) *meterPorts_[m] = meters_[m];
}

namespace {

// [control thread] Features are optional and none is looked at, so a null
// list or an unknown feature is fine. Null when the instance cannot be made.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*) {
    return new (std::nothrow) Instance(sampleRate);
}

Instance& instanceOf(LV2_Handle instance) { return *static_cast<Instance*>(instance); }

// [audio thread]
void connectPort(LV2_Handle instance, uint32_t port, void* data) { instanceOf(instance).connectPort(port, data); }

// [control thread]
void activate(LV2_Handle instance) { instanceOf(instance).activate(); }

// [audio thread] No allocation, no lock, no system call, no host call.
void run(LV2_Handle instance, uint32_t frames) { instanceOf(instance).run(frames); }

// [control thread] Nothing to stop: the next activate clears the state.
void deactivate(LV2_Handle) {}

// [control thread]
void cleanup(LV2_Handle instance) { delete static_cast<Instance*>(instance); }

// [any thread] No extension is offered.
const void* extensionData(const char*) { return nullptr; }

constexpr LV2_Descriptor kDescriptor = {kPluginUri, instantiate, connectPort, activate,
                                        run,        deactivate,  cleanup,     extensionData};

}  // namespace
}  // namespace ferrowind::lv2

// [any thread] The one plug-in of the library is at index 0.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &ferrowind::lv2::kDescriptor : nullptr;
}

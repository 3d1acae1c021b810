// The LV2 entry and the instance's operations.
#include "lv2/ferrowind_lv2.h"

#include <lv2/core/lv2.h>

#include <algorithm>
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

}  // namespace

Instance::Instance(double rate) : core_(), sampleRate_(rate) {}

void Instance::connectPort(std::uint32_t port, void* data) {
    if (port < kFirstControl) {
        if (port == kInputLeft || port == kInputRight) inputs_[port - kInputLeft] = static_cast<const float*>(data);
        else outputs_[port - kOutputLeft] = static_cast<float*>(data);
    } else if (port < kPortCount) {
        controls_[port - kFirstControl] = static_cast<const float*>(data);
    }
}

void Instance::activate() { core_.clearChannels(); }

void Instance::readControls() {
    for (std::uint32_t port = 0; port < kPortCount - kFirstControl; ++port) {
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
        core_.processFloatBlock(in, out, static_cast<std::int32_t>(n), sampleRate_);
        done += n;
    }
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

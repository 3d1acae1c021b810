// The LV2 entry and the instance's operations.
#include "lv2/ferrowind_lv2.h"

#include <lv2/core/lv2.h>

#include <algorithm>
#include <new>

#include "core/channel.h"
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

Plugin::Plugin(double rate) : core(), sampleRate(rate) {}

void Plugin::connectPort(std::uint32_t port, void* data) {
    if (port < kFirstControl) {
        if (port == kInputLeft || port == kInputRight) inputs[port - kInputLeft] = static_cast<const float*>(data);
        else outputs[port - kOutputLeft] = static_cast<float*>(data);
    } else if (port < kPortCount) {
        controls[port - kFirstControl] = static_cast<const float*>(data);
    }
}

void Plugin::activate() {
    clearState(core.left);
    clearState(core.right);
}

void Plugin::readControls() {
    for (int i = 0; i < kParameterCount; ++i)
        if (controls[i] != nullptr) core.parameters.set(i, limitParameter(loadOnce(controls[i])));
}

void Plugin::run(std::uint32_t frames) {
    if (frames == 0) return;
    readControls();
    const bool whole = inputs[0] != nullptr && inputs[1] != nullptr && outputs[0] != nullptr && outputs[1] != nullptr;
    const std::uint32_t piece = whole ? kLargestCall : static_cast<std::uint32_t>(kScratchFrames);
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(frames - done, piece);
        const float* in[2];
        float* out[2];
        for (int c = 0; c < 2; ++c) {
            in[c] = inputs[c] != nullptr ? inputs[c] + done : silence;
            out[c] = outputs[c] != nullptr ? outputs[c] + done : discard[c];
        }
        core.processFloatBlock(in, out, static_cast<std::int32_t>(n), sampleRate);
        done += n;
    }
}

namespace {

// [control thread] Features are optional and none is looked at, so a null
// list or an unknown feature is fine. Null when the instance cannot be made.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*) {
    return new (std::nothrow) Plugin(sampleRate);
}

Plugin& plugin(LV2_Handle instance) { return *static_cast<Plugin*>(instance); }

// [audio thread]
void connectPort(LV2_Handle instance, uint32_t port, void* data) { plugin(instance).connectPort(port, data); }

// [control thread]
void activate(LV2_Handle instance) { plugin(instance).activate(); }

// [audio thread] No allocation, no lock, no system call, no host call.
void run(LV2_Handle instance, uint32_t frames) { plugin(instance).run(frames); }

// [control thread] Nothing to stop: the next activate clears the state.
void deactivate(LV2_Handle) {}

// [control thread]
void cleanup(LV2_Handle instance) { delete static_cast<Plugin*>(instance); }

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

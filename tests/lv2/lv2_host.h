// A test host over the built LV2 bundle: the library is opened with dlopen
// from the bundle directory (its path comes from the build), lv2_descriptor is
// looked up by name, and everything else goes through the descriptor, as an
// LV2 host does. The LV2 headers are Debian's (lv2-dev).
#pragma once

#include <lv2/core/lv2.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/parameters.h"
#include "lv2/identity.h"
#include "lv2/ports.h"
#include "support/plugin_library.h"

namespace ferrowind::testing {

// The built bundle's library, opened once (FERROWIND_LV2_BUNDLE, the bundle
// directory, comes with the ferrowind_lv2_test_host target).
inline PluginLibrary& lv2Library() {
    static PluginLibrary library(std::string(FERROWIND_LV2_BUNDLE) + "/" + lv2::kBinaryName);
    return library;
}
// Null when the library does not export it.
inline LV2_Descriptor_Function lv2Entry() { return lv2Library().function<LV2_Descriptor_Function>("lv2_descriptor"); }
inline const LV2_Descriptor* lv2Descriptor() {
    const LV2_Descriptor_Function entry = lv2Entry();
    return entry != nullptr ? entry(0) : nullptr;
}

// A feature list with nothing in it, as most hosts pass.
inline const LV2_Feature* const kNoFeatures[] = {nullptr};

// One instance from the descriptor, with the host's own control values and
// meter values (connected at creation, as hosts connect them) and cleaned up
// when it goes.
class Lv2Instance {
public:
    explicit Lv2Instance(double sampleRate, const LV2_Feature* const* features = kNoFeatures,
                         const LV2_Descriptor* d = lv2Descriptor())
        : descriptor(d), handle(d != nullptr ? d->instantiate(d, sampleRate, FERROWIND_LV2_BUNDLE "/", features) : nullptr) {
        controls.fill(kParameterDefault);
        meters.fill(0.0f);
        if (handle != nullptr) {
            for (std::uint32_t i = 0; i < kParameterCount; ++i) connect(lv2::kFirstControl + i, &controls[i]);
            for (std::uint32_t m = 0; m < lv2::kMeterCount; ++m) connect(lv2::kFirstMeter + m, &meters[m]);
        }
    }
    ~Lv2Instance() {
        if (handle != nullptr) descriptor->cleanup(handle);
    }
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    void connect(std::uint32_t port, void* data) { descriptor->connect_port(handle, port, data); }
    void connectAudio(const float* inL, const float* inR, float* outL, float* outR) {
        connect(lv2::kInputLeft, const_cast<float*>(inL));
        connect(lv2::kInputRight, const_cast<float*>(inR));
        connect(lv2::kOutputLeft, outL);
        connect(lv2::kOutputRight, outR);
    }
    void activate() { descriptor->activate(handle); }
    void deactivate() { descriptor->deactivate(handle); }
    void run(std::uint32_t frames) { descriptor->run(handle, frames); }

    const LV2_Descriptor* descriptor;
    LV2_Handle handle;
    std::array<float, kParameterCount> controls;
    std::array<float, lv2::kMeterCount> meters;  // dBFS, in lv2::Meter order
};

}  // namespace ferrowind::testing

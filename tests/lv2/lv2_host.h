// A test host over the built LV2 bundle: the library is opened with dlopen
// from the bundle directory (its path comes from the build), lv2_descriptor is
// looked up by name, and everything else goes through the descriptor, as an
// LV2 host does. The LV2 headers are Debian's (lv2-dev).
#pragma once

#include <dlfcn.h>
#include <lv2/core/lv2.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/parameters.h"
#include "lv2/identity.h"
#include "lv2/ports.h"

namespace ferrowind::testing {

class Lv2Library {
public:
    explicit Lv2Library(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) error_ = dlerror();
    }
    ~Lv2Library() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    Lv2Library(const Lv2Library&) = delete;
    Lv2Library& operator=(const Lv2Library&) = delete;

    const std::string& error() const { return error_; }
    void* symbol(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }
    LV2_Descriptor_Function entry() const { return reinterpret_cast<LV2_Descriptor_Function>(symbol("lv2_descriptor")); }

private:
    void* handle_;
    std::string error_;
};

// The built bundle's library, opened once (FERROWIND_LV2_BUNDLE, the bundle
// directory, comes from CMake).
inline Lv2Library& lv2Library() {
    static Lv2Library library(std::string(FERROWIND_LV2_BUNDLE) + "/" + lv2::kBinaryName);
    return library;
}
inline const LV2_Descriptor* lv2Descriptor() {
    const LV2_Descriptor_Function entry = lv2Library().entry();
    return entry != nullptr ? entry(0) : nullptr;
}

// A feature list with nothing in it, as most hosts pass.
inline const LV2_Feature* const kNoFeatures[] = {nullptr};

// One instance from the descriptor, with the host's own control values
// (connected at creation, as hosts connect them) and cleaned up when it goes.
class Lv2Instance {
public:
    explicit Lv2Instance(double sampleRate, const LV2_Feature* const* features = kNoFeatures,
                         const LV2_Descriptor* d = lv2Descriptor())
        : descriptor(d), handle(d != nullptr ? d->instantiate(d, sampleRate, FERROWIND_LV2_BUNDLE "/", features) : nullptr) {
        controls.fill(kParameterDefault);
        if (handle != nullptr)
            for (std::uint32_t i = 0; i < kParameterCount; ++i) connect(lv2::kFirstControl + i, &controls[i]);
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
};

}  // namespace ferrowind::testing

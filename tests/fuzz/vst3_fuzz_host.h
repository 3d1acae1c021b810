// The VST 3 module the VST 3 fuzzers drive (FERROWIND_VST3_MODULE from the
// build), entered once and before fuzzing starts, so that libFuzzer sees its
// coverage counters from the first input on; and one instance made as a
// host makes it.
#pragma once

#include <span>
#include <vector>

#include "fuzz_checks.h"
#include "vst3_host.h"

namespace ferrowind::fuzzing {

inline ferrowind::vst3::IPluginFactory* vst3Factory() {
    ferrowind::vst3::IPluginFactory* factory = ferrowind::testing::vst3Module().factory();
    check(factory != nullptr, "VST 3 module or its factory not found");
    return factory;
}

// A block of input within +-1 through an instance, output checked.
inline void processChecked(ferrowind::testing::Plugin& plugin, int frames,
                           ferrowind::vst3::IParameterChanges* changes = nullptr,
                           double bound = ferrowind::testing::kOutputBound) {
    std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        left[std::size_t(i)] = float(i % 7) * 0.25f - 0.75f;
        right[std::size_t(i)] = -left[std::size_t(i)];
    }
    float* io[2] = {left.data(), right.data()};
    check(plugin.process(io, io, frames, 2, changes) == ferrowind::vst3::kResultOk, "process refused a block");
    checkOutput(std::span<const float>(left), "left", bound);
    checkOutput(std::span<const float>(right), "right", bound);
}

}  // namespace ferrowind::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ferrowind::fuzzing::vst3Factory();
    return 0;
}

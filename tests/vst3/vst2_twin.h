// The VST 2.4 library as the measure of the VST 3 plug-in: twin instances of
// the two formats are made right after the same srand(), so they draw the
// same noise words from the C library both modules share, and their outputs
// must then be the same bit for bit, with the dither.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/parameter_state.h"
#include "support/vst_test_host.h"
#include "vst3_host.h"

namespace ferrowind::testing {

struct Twins {
    explicit Twins(unsigned seed) {
        std::srand(seed);
        vst2 = std::make_unique<Instance>();
        std::srand(seed);
        vst3 = std::make_unique<Plugin>();
    }
    std::unique_ptr<Instance> vst2;
    std::unique_ptr<Plugin> vst3;
};

// The 40-byte state of ten values.
inline std::vector<unsigned char> stateOf(const std::array<float, 10>& values) {
    std::vector<unsigned char> bytes(kStateSize);
    std::memcpy(bytes.data(), values.data(), kStateSize);  // little-endian targets
    return bytes;
}

// Through the VST 3 object's IComponent::setState, and the same bytes through
// the VST 2.4 chunk.
inline void restoreBoth(Twins& twins, const std::array<float, 10>& values) {
    std::vector<unsigned char> bytes = stateOf(values);
    MemoryStream stream(bytes);
    EXPECT_EQ(twins.vst3->component->setState(&stream), vst3::kResultOk);
    twins.vst2->dispatch(effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data());
}

template <class T>
StereoBuffer<T> vst3Processed(Plugin& plugin, StereoBuffer<T> in, vst3::IParameterChanges* changes = nullptr) {
    StereoBuffer<T> out(in.frames());
    EXPECT_EQ(plugin.process(in.update(), out.update(), vst3::int32(in.frames()), 2, changes), vst3::kResultOk);
    return out;
}

}  // namespace ferrowind::testing

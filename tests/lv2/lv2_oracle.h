// What an LV2 run must give, computed with the signal core directly: each
// connected control read once and limited as the VST setParameter limits, an
// unconnected control keeping its value, an unconnected input read as
// silence, and the whole block in one float block call at the instance's
// rate. Created right after the same srand() as a plug-in instance, it draws
// the same noise words, so even the dither must agree bit for bit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/channel.h"
#include "core/signal_core.h"

namespace ferrowind::testing {

class Lv2Oracle {
public:
    explicit Lv2Oracle(double sampleRate) : core(std::make_unique<SignalCore>()), rate(sampleRate) {}

    // controls[i] null: parameter i's port is unconnected. An input null is
    // silence, an output null is computed and dropped.
    void run(const float* const* controls, const float* inL, const float* inR, float* outL, float* outR,
             std::uint32_t frames) {
        if (frames == 0) return;
        for (int i = 0; i < kParameterCount; ++i)
            if (controls[i] != nullptr) core->parameters.set(i, limitParameter(*controls[i]));
        silence.assign(frames, 0.0f);
        dropped[0].resize(frames);
        dropped[1].resize(frames);
        const float* in[2] = {inL != nullptr ? inL : silence.data(), inR != nullptr ? inR : silence.data()};
        float* out[2] = {outL != nullptr ? outL : dropped[0].data(), outR != nullptr ? outR : dropped[1].data()};
        core->processFloatBlock(in, out, static_cast<std::int32_t>(frames), rate);
    }
    void activate() {
        clearState(core->left);
        clearState(core->right);
    }

    std::unique_ptr<SignalCore> core;
    double rate;

private:
    std::vector<float> silence, dropped[2];
};

}  // namespace ferrowind::testing

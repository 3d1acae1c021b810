// The cases both benchmark programs time, and one case's work: a block of
// the core's three block forms through a given processor, from the same
// prepared input into separate output buffers, as a host calls it; the
// coefficients are derived per block as the plug-ins derive them. The state
// carries on from block to block.
//
// [control thread] Construction allocates; runBlock does not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/mono_channel.h"
#include "core/signal_core.h"
#include "support/signals.h"

namespace ferrowind::bench {

enum class Path { stereoFloat, stereoDouble, monoExtended };
inline constexpr Path kPaths[] = {Path::stereoFloat, Path::stereoDouble, Path::monoExtended};
inline constexpr const char* kPathNames[] = {"stereo_float", "stereo_double", "mono_extended"};
inline constexpr int kStageCounts[] = {11, 15};
// From the small blocks of low-latency hosts to a renderer's.
inline constexpr int kBlocks[] = {16, 32, 64, 256, 1024};

// "stereo_float/15/256": a case's name, to which the programs add the processor's.
inline std::string caseName(Path path, int stages, int frames) {
    return std::string(kPathNames[static_cast<int>(path)]) + "/" + std::to_string(stages) + "/" +
           std::to_string(frames);
}

class Workload {
public:
    Workload(Path path, const BlockProcessor& processor, int stages, int frames)
        : path_(path), processor_(processor), frames_(frames), core_(std::make_unique<SignalCore>()) {
        // Parameters at 0.5 run 11 stages; one of them at 1 runs 15.
        const float value = stages == 15 ? 1.0f : 0.5f;
        core_->parameters.set(3, value);
        values_.fill(0.5f);
        values_[3] = value;
        clearState(mono_);
        mono_.noise = 4294934529u;
        const auto n = static_cast<std::size_t>(frames);
        inputs_[0] = testing::noiseBlock(1, n, 0.5f);
        inputs_[1] = testing::noiseBlock(2, n, 0.5f);
        for (int ch = 0; ch < 2; ++ch) {
            doubleInputs_[ch].assign(inputs_[ch].begin(), inputs_[ch].end());
            outputs_[ch].resize(n);
            doubleOutputs_[ch].resize(n);
        }
    }

    // [audio thread] One block.
    void runBlock() {
        switch (path_) {
            case Path::stereoFloat: {
                const float* in[2] = {inputs_[0].data(), inputs_[1].data()};
                float* out[2] = {outputs_[0].data(), outputs_[1].data()};
                core_->processFloatBlock(processor_, in, out, frames_, kRate);
                break;
            }
            case Path::stereoDouble: {
                const double* in[2] = {doubleInputs_[0].data(), doubleInputs_[1].data()};
                double* out[2] = {doubleOutputs_[0].data(), doubleOutputs_[1].data()};
                core_->processDoubleBlock(processor_, in, out, frames_, kRate);
                break;
            }
            case Path::monoExtended:
                processMonoExtendedBlock(processor_, mono_, values_, kRate, inputs_[0].data(), outputs_[0].data(),
                                         static_cast<std::uint32_t>(frames_), 1);
                break;
        }
    }

    // Where the block's results went, for the programs to keep them observed.
    const void* output() const {
        return path_ == Path::stereoDouble ? static_cast<const void*>(doubleOutputs_[0].data())
                                           : static_cast<const void*>(outputs_[0].data());
    }

private:
    static constexpr double kRate = 44100.0;
    Path path_;
    const BlockProcessor& processor_;
    int frames_;
    std::unique_ptr<SignalCore> core_;
    ChannelState mono_{};
    ParameterValues values_{};
    std::vector<float> inputs_[2], outputs_[2];
    std::vector<double> doubleInputs_[2], doubleOutputs_[2];
};

}  // namespace ferrowind::bench

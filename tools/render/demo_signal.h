// The built-in test signal of --demo: four seconds of stereo at 44100 Hz, a
// logarithmic sweep from 40 Hz to 8 kHz on the left and a steady 110 Hz tone
// on the right, both at half of full scale. Each sample is rounded to a
// 32-bit float, so the 32- and 64-bit paths see the same input.
#pragma once

#include "tools/render/sample_source.h"

namespace ferrowind::render {

class DemoSignal final : public SampleSource {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kSeconds = 4;

    const std::string& name() const override { return name_; }
    int channels() const override { return 2; }
    int sampleRate() const override { return kSampleRate; }
    std::int64_t frames() const override { return std::int64_t{kSampleRate} * kSeconds; }
    std::size_t read(double* interleaved, std::size_t frames) override;

private:
    std::string name_ = "the built-in test signal";
    std::int64_t position_ = 0;
    double sweepPhase_ = 0.0;  // radians
};

}  // namespace ferrowind::render

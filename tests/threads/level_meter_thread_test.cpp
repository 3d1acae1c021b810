// The meters' record with the audio thread feeding it block after block and
// an editor reading it at the same time: no data race (under
// ThreadSanitizer), and every reading one that some interval could give.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/level_meter.h"
#include "threads/concurrency.h"

namespace ferrowind::testing {
namespace {

TEST(LevelMeterThreads, AReaderBesideTheAudioThreadSeesOnlyWholeFigures) {
    LevelMeter meter;
    // Input at 0.5 everywhere, the output at 0.25: whatever the interval,
    // the peaks and RMS are those, and the gain change -6 dB.
    const std::vector<float> input(256, 0.5f), output(256, -0.25f);
    const float* in[2] = {input.data(), input.data()};
    const float* out[2] = {output.data(), output.data()};
    const auto results = runTogether({
        [&](const std::atomic<bool>& stop) {
            while (!stop) {
                meter.measureInput(in, 2, 256);
                meter.measureOutput(out, 2, 256);
            }
            return std::string();
        },
        [&](const std::atomic<bool>& stop) {
            int read = 0;
            while (!stop) {
                const LevelReading r = meter.read();
                if (r.frames == 0) continue;
                ++read;
                if (r.inputPeak != 0.5f || r.outputPeak != 0.25f || std::fabs(r.inputRms - 0.5f) > 1e-6f ||
                    std::fabs(r.outputRms - 0.25f) > 1e-6f)
                    return "a reading of " + std::to_string(r.frames) + " frames: input peak " +
                           std::to_string(r.inputPeak) + " RMS " + std::to_string(r.inputRms) + ", output peak " +
                           std::to_string(r.outputPeak) + " RMS " + std::to_string(r.outputRms);
            }
            return read > 0 ? std::string() : std::string("the reader saw no block");
        },
    });
    for (const std::string& r : results) EXPECT_EQ(r, "");
}

}  // namespace
}  // namespace ferrowind::testing

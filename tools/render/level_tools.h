// The host-side level tools, applied to the plug-in's output in this order:
// --mix (the processed signal times P/100 plus the dry input times 1 - P/100,
// the dry input delayed by the latency the plug-in reports so that the two
// line up), --match-loudness (the result scaled so that its integrated
// loudness equals the input's), --gain (the result times 10^(DB/20)). Each
// is a separate IEEE double operation in that order, on every sample. Left
// out, or at --mix 100 and --gain 0, a tool does nothing at all: the output
// is the plug-in's, bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/command_line.h"
#include "tools/render/loudness_meter.h"
#include "tools/render/output_file.h"
#include "tools/render/sample_spool.h"

namespace ferrowind::render {

struct LoudnessMatch {
    double inputLufs = 0.0;
    double renderedLufs = 0.0;  // before the match
    double gainDb = 0.0;        // what the match applied
};

// "loudness: input -23.01 LUFS, render -20.50 LUFS, gain applied -2.51 dB"
std::string describeMatch(const LoudnessMatch& match);

// [one thread at a time: the one rendering the file]
class LevelTools {
public:
    // 'latency' in frames, as the plug-in reports it once resumed. Throws
    // RenderError (see LoudnessMeter, SampleSpool).
    LevelTools(const LevelSettings& settings, int channels, int sampleRate, int latency, int blockSize);

    // False: the plug-in's output goes to the file as it is.
    bool active() const { return mix_ || gain_ || matching_; }

    // One block: 'wet' holds the plug-in's outputs, one per channel of the
    // file, 'dry' the input as read, interleaved. Writes the result, or
    // holds it back for the loudness match.
    template <class T>
    void process(const T* const* wet, const double* dry, std::size_t frames, OutputFile& output);

    // After the last block: writes what was held back, scaled. Throws
    // RenderError when the input or the render is too quiet to measure.
    std::optional<LoudnessMatch> finish(OutputFile& output);

private:
    void scaleAndWrite(std::vector<double>& interleaved, std::size_t frames, double factor, OutputFile& output);

    int channels_;
    int sampleRate_;
    std::int64_t measured_ = 0;  // frames the loudness meters were given
    std::optional<double> mix_;   // P / 100, set where it changes anything
    std::optional<double> gain_;  // 10^(DB/20), likewise
    bool matching_;
    std::vector<double> delayLine_;  // the dry input's last 'latency' frames, interleaved
    std::size_t delayAt_ = 0;
    std::vector<std::vector<double>> planar_;
    std::vector<const double*> pointers_;
    std::vector<double> interleaved_;
    std::unique_ptr<LoudnessMeter> inputMeter_, renderedMeter_;
    std::unique_ptr<SampleSpool> spool_;
};

}  // namespace ferrowind::render

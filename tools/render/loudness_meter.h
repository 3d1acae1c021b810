// Integrated loudness (EBU R128, ITU-R BS.1770) of interleaved audio, as
// libebur128 measures it. A mono signal counts as played on both speakers
// (dual mono), stereo as left and right.
#pragma once

#include <ebur128.h>

#include <cstddef>

namespace ferrowind::render {

class LoudnessMeter {
public:
    // Throws RenderError where libebur128 cannot measure at 'sampleRate'.
    LoudnessMeter(int channels, int sampleRate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // [one thread at a time] Throws RenderError.
    void add(const double* interleaved, std::size_t frames);
    // In LUFS; minus infinity when all of it is below the absolute gate.
    double integrated() const;

private:
    ebur128_state* state_ = nullptr;
};

}  // namespace ferrowind::render

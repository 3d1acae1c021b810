/*
 * Keeps one libebur128 state for the meter's whole life: the constructor opens it, add() feeds it
 * block by block, and integrated() reads the figure over everything fed so far.
 */
#include "tools/render/loudness_meter.h"

#include <ebur128.h>

#include <cmath>
#include <string>

#include "tools/render/render_error.h"

namespace ferrowind::render {

LoudnessMeter::LoudnessMeter(int channels, int sampleRate) {
    state_ = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate), EBUR128_MODE_I);
    if (state_ == nullptr)
        throw RenderError("cannot measure loudness at " + std::to_string(sampleRate) + " Hz (libebur128 refuses it)");
    // Without this, libebur128 counts mono as one speaker and reads about 3 LU lower.
    if (channels == 1) ebur128_set_channel(state_, 0, EBUR128_DUAL_MONO);
}

LoudnessMeter::~LoudnessMeter() { ebur128_destroy(&state_); }

void LoudnessMeter::add(const double* interleaved, std::size_t frames) {
    if (ebur128_add_frames_double(state_, interleaved, frames) != EBUR128_SUCCESS)
        throw RenderError("cannot measure loudness: libebur128 ran out of memory");
}

double LoudnessMeter::integrated() const {
    double lufs = -HUGE_VAL;
    // A failed query looks the same as silence to the caller.
    if (ebur128_loudness_global(state_, &lufs) != EBUR128_SUCCESS) return -HUGE_VAL;
    return lufs;
}

}  // namespace ferrowind::render

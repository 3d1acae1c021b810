// One port's sample buffers for one block: exactly one of data32 and data64
// is set, each an array of channel_count channel pointers.
#pragma once

#include "platform/clap/abi.h"

namespace ferrowind::clap {

struct clap_audio_buffer {
    float** data32;
    double** data64;
    std::uint32_t channel_count;
    std::uint32_t latency;        // to or from the audio interface
    std::uint64_t constant_mask;  // bit n: every sample of channel n equals its first
};
using clap_audio_buffer_t = clap_audio_buffer;

static_assert(sizeof(clap_audio_buffer) == layout::on(32, 24, 24));
static_assert(offsetof(clap_audio_buffer, data64) == layout::on(8, 4, 4));
static_assert(offsetof(clap_audio_buffer, channel_count) == layout::on(16, 8, 8));
static_assert(offsetof(clap_audio_buffer, latency) == layout::on(20, 12, 12));
static_assert(offsetof(clap_audio_buffer, constant_mask) == layout::on(24, 16, 16));

}  // namespace ferrowind::clap

// One processing call: the block's length, its buffers and its events. Every
// pointer in it is valid only during the call.
#pragma once

#include "platform/clap/audio_buffer.h"
#include "platform/clap/events.h"

namespace ferrowind::clap {

using clap_process_status = std::int32_t;
inline constexpr clap_process_status CLAP_PROCESS_ERROR = 0;  // the host discards the output
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE = 1;
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2;
inline constexpr clap_process_status CLAP_PROCESS_TAIL = 3;
inline constexpr clap_process_status CLAP_PROCESS_SLEEP = 4;

struct clap_process {
    std::int64_t steady_time;  // a sample counter, -1 when the host has none
    std::uint32_t frames_count;
    const clap_event_transport* transport;  // at sample 0; null for a free-running host
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    std::uint32_t audio_inputs_count;
    std::uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};
using clap_process_t = clap_process;

static_assert(sizeof(clap_process) == layout::on(64, 40, 40));
static_assert(offsetof(clap_process, frames_count) == 8);
static_assert(offsetof(clap_process, transport) == layout::on(16, 12, 12));
static_assert(offsetof(clap_process, audio_inputs) == layout::on(24, 16, 16));
static_assert(offsetof(clap_process, audio_outputs) == layout::on(32, 20, 20));
static_assert(offsetof(clap_process, audio_inputs_count) == layout::on(40, 24, 24));
static_assert(offsetof(clap_process, audio_outputs_count) == layout::on(44, 28, 28));
static_assert(offsetof(clap_process, in_events) == layout::on(48, 32, 32));
static_assert(offsetof(clap_process, out_events) == layout::on(56, 36, 36));

}  // namespace ferrowind::clap

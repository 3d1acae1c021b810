// The audio-ports extension: the plug-in's ports, scanned while inactive.
#pragma once

#include "platform/clap/plugin.h"

namespace ferrowind::clap {

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

// Port flags.
inline constexpr std::uint32_t CLAP_AUDIO_PORT_IS_MAIN = 1u << 0;  // at most one a direction, at index 0
inline constexpr std::uint32_t CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1;
inline constexpr std::uint32_t CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2;
inline constexpr std::uint32_t CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3;

struct clap_audio_port_info {
    clap_id id;  // stable; inputs and outputs may share identifiers
    char name[CLAP_NAME_SIZE];
    std::uint32_t flags;
    std::uint32_t channel_count;
    const char* port_type;  // "mono", "stereo", or null/empty for unspecified
    clap_id in_place_pair;  // the other direction's port that may share the buffer, or CLAP_INVALID_ID
};
using clap_audio_port_info_t = clap_audio_port_info;

struct clap_plugin_audio_ports {
    // [main thread]
    std::uint32_t(CLAP_ABI* count)(const clap_plugin* plugin, bool is_input);
    // [main thread] False for an index out of range.
    bool(CLAP_ABI* get)(const clap_plugin* plugin, std::uint32_t index, bool is_input, clap_audio_port_info* info);
};
using clap_plugin_audio_ports_t = clap_plugin_audio_ports;

static_assert(sizeof(clap_audio_port_info) == layout::on(288, 276, 276));
static_assert(offsetof(clap_audio_port_info, name) == 4);
static_assert(offsetof(clap_audio_port_info, flags) == 260);
static_assert(offsetof(clap_audio_port_info, channel_count) == 264);
static_assert(offsetof(clap_audio_port_info, port_type) == layout::on(272, 268, 268));
static_assert(offsetof(clap_audio_port_info, in_place_pair) == layout::on(280, 272, 272));
static_assert(sizeof(clap_plugin_audio_ports) == layout::pointers(2));
static_assert(offsetof(clap_plugin_audio_ports, get) == layout::pointers(1));

}  // namespace ferrowind::clap

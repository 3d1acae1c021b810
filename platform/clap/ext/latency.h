// The latency extension.
#pragma once

#include "platform/clap/plugin.h"

namespace ferrowind::clap {

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

struct clap_plugin_latency {
    // [main thread, being activated or active] In samples.
    std::uint32_t(CLAP_ABI* get)(const clap_plugin* plugin);
};
using clap_plugin_latency_t = clap_plugin_latency;

static_assert(sizeof(clap_plugin_latency) == layout::pointers(1));

}  // namespace ferrowind::clap

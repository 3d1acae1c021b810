// The tail extension.
#pragma once

#include "platform/clap/plugin.h"

namespace ferrowind::clap {

inline constexpr char CLAP_EXT_TAIL[] = "clap.tail";

struct clap_plugin_tail {
    // [main thread, audio thread] In samples; INT32_MAX or more is endless.
    std::uint32_t(CLAP_ABI* get)(const clap_plugin* plugin);
};
using clap_plugin_tail_t = clap_plugin_tail;

static_assert(sizeof(clap_plugin_tail) == layout::pointers(1));

}  // namespace ferrowind::clap

// The state extension: the plug-in's whole state through the host's streams.
#pragma once

#include "platform/clap/plugin.h"
#include "platform/clap/stream.h"

namespace ferrowind::clap {

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

struct clap_plugin_state {
    // [main thread] True when the whole state was written.
    bool(CLAP_ABI* save)(const clap_plugin* plugin, const clap_ostream* stream);
    // [main thread] True when the state was restored.
    bool(CLAP_ABI* load)(const clap_plugin* plugin, const clap_istream* stream);
};
using clap_plugin_state_t = clap_plugin_state;

static_assert(sizeof(clap_plugin_state) == layout::pointers(2));
static_assert(offsetof(clap_plugin_state, load) == layout::pointers(1));

}  // namespace ferrowind::clap

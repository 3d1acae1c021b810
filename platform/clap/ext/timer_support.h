// The timer-support extension: periodic calls on the main thread, from the
// host's own loop.
#pragma once

#include "platform/clap/host.h"
#include "platform/clap/plugin.h"

namespace ferrowind::clap {

inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

struct clap_plugin_timer_support {
    // [main thread]
    void(CLAP_ABI* on_timer)(const clap_plugin* plugin, clap_id timer_id);
};
using clap_plugin_timer_support_t = clap_plugin_timer_support;

struct clap_host_timer_support {
    // [main thread] The host picks the identifier; false when it gives no timer.
    bool(CLAP_ABI* register_timer)(const clap_host* host, std::uint32_t period_ms, clap_id* timer_id);
    // [main thread]
    bool(CLAP_ABI* unregister_timer)(const clap_host* host, clap_id timer_id);
};
using clap_host_timer_support_t = clap_host_timer_support;

static_assert(sizeof(clap_plugin_timer_support) == layout::pointers(1));
static_assert(sizeof(clap_host_timer_support) == layout::pointers(2));
static_assert(offsetof(clap_host_timer_support, unregister_timer) == layout::pointers(1));

}  // namespace ferrowind::clap

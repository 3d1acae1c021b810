// The factory every module offers: how many plug-ins, their descriptors, and
// creating one.
#pragma once

#include "platform/clap/host.h"
#include "platform/clap/plugin.h"

namespace ferrowind::clap {

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

struct clap_plugin_factory {
    // [thread-safe]
    std::uint32_t(CLAP_ABI* get_plugin_count)(const clap_plugin_factory* factory);
    // [thread-safe] Null for an index out of range; valid until the entry's deinit.
    const clap_plugin_descriptor*(CLAP_ABI* get_plugin_descriptor)(const clap_plugin_factory* factory,
                                                                    std::uint32_t index);
    // [thread-safe] Null for an unknown identifier. The plug-in must not call
    // the host from here; the host record stays valid until after destroy.
    const clap_plugin*(CLAP_ABI* create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                                const char* plugin_id);
};
using clap_plugin_factory_t = clap_plugin_factory;

static_assert(sizeof(clap_plugin_factory) == layout::pointers(3));
static_assert(offsetof(clap_plugin_factory, get_plugin_descriptor) == layout::pointers(1));
static_assert(offsetof(clap_plugin_factory, create_plugin) == layout::pointers(2));

}  // namespace ferrowind::clap

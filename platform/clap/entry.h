// The record a module exports under the name clap_entry: a constant data
// object, not a function.
#pragma once

#include "platform/clap/version.h"

namespace ferrowind::clap {

struct clap_plugin_entry {
    clap_version_t clap_version;
    // [no other call into the module at the same time] The first call into the
    // module; true also when it is already initialised. After false the host
    // calls nothing more, not even deinit. May come again before deinit.
    bool(CLAP_ABI* init)(const char* plugin_path);
    // [no other call into the module at the same time] Undoes init.
    void(CLAP_ABI* deinit)();
    // [thread-safe] The factory of that identifier, or null.
    const void*(CLAP_ABI* get_factory)(const char* factory_id);
};
using clap_plugin_entry_t = clap_plugin_entry;

static_assert(sizeof(clap_plugin_entry) == layout::on(40, 24, 24));
static_assert(offsetof(clap_plugin_entry, init) == layout::on(16, 12, 12));
static_assert(offsetof(clap_plugin_entry, deinit) == layout::on(24, 16, 16));
static_assert(offsetof(clap_plugin_entry, get_factory) == layout::on(32, 20, 20));

}  // namespace ferrowind::clap

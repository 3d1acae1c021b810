// A plug-in's descriptor and the record through which the host drives one
// instance. Thread and state of each call follow the format's rules: main
// thread for the life cycle, audio thread for processing.
#pragma once

#include "platform/clap/host.h"
#include "platform/clap/process.h"

namespace ferrowind::clap {

struct clap_plugin_descriptor {
    clap_version_t clap_version;
    const char* id;  // mandatory, not empty
    const char* name;  // mandatory, not empty
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;  // ended by a null pointer; never null itself
};
using clap_plugin_descriptor_t = clap_plugin_descriptor;

struct clap_plugin {
    const clap_plugin_descriptor* desc;
    void* plugin_data;  // the plug-in's own
    // [main thread] Once, after create_plugin; true leaves it inactive.
    bool(CLAP_ABI* init)(const clap_plugin* plugin);
    // [main thread, inactive]
    void(CLAP_ABI* destroy)(const clap_plugin* plugin);
    // [main thread, inactive] Every later process has frames within [min, max],
    // itself within [1, INT32_MAX]; the rate stays until deactivate.
    bool(CLAP_ABI* activate)(const clap_plugin* plugin, double sample_rate, std::uint32_t min_frames_count,
                             std::uint32_t max_frames_count);
    // [main thread, active]
    void(CLAP_ABI* deactivate)(const clap_plugin* plugin);
    // [audio thread, active, not processing]
    bool(CLAP_ABI* start_processing)(const clap_plugin* plugin);
    // [audio thread, active, processing]
    void(CLAP_ABI* stop_processing)(const clap_plugin* plugin);
    // [audio thread, active] Clears buffers and signal state; values stay.
    void(CLAP_ABI* reset)(const clap_plugin* plugin);
    // [audio thread, active, processing]
    clap_process_status(CLAP_ABI* process)(const clap_plugin* plugin, const clap_process* process);
    // [thread-safe] Null when unsupported; not before init.
    const void*(CLAP_ABI* get_extension)(const clap_plugin* plugin, const char* id);
    // [main thread] The answer to the host's request_callback.
    void(CLAP_ABI* on_main_thread)(const clap_plugin* plugin);
};
using clap_plugin_t = clap_plugin;

static_assert(sizeof(clap_plugin_descriptor) == layout::on(88, 48, 48));
static_assert(offsetof(clap_plugin_descriptor, id) == layout::on(16, 12, 12));
static_assert(offsetof(clap_plugin_descriptor, name) == layout::on(24, 16, 16));
static_assert(offsetof(clap_plugin_descriptor, vendor) == layout::on(32, 20, 20));
static_assert(offsetof(clap_plugin_descriptor, url) == layout::on(40, 24, 24));
static_assert(offsetof(clap_plugin_descriptor, manual_url) == layout::on(48, 28, 28));
static_assert(offsetof(clap_plugin_descriptor, support_url) == layout::on(56, 32, 32));
static_assert(offsetof(clap_plugin_descriptor, version) == layout::on(64, 36, 36));
static_assert(offsetof(clap_plugin_descriptor, description) == layout::on(72, 40, 40));
static_assert(offsetof(clap_plugin_descriptor, features) == layout::on(80, 44, 44));

static_assert(sizeof(clap_plugin) == layout::pointers(12));
static_assert(offsetof(clap_plugin, plugin_data) == layout::pointers(1));
static_assert(offsetof(clap_plugin, init) == layout::pointers(2));
static_assert(offsetof(clap_plugin, destroy) == layout::pointers(3));
static_assert(offsetof(clap_plugin, activate) == layout::pointers(4));
static_assert(offsetof(clap_plugin, deactivate) == layout::pointers(5));
static_assert(offsetof(clap_plugin, start_processing) == layout::pointers(6));
static_assert(offsetof(clap_plugin, stop_processing) == layout::pointers(7));
static_assert(offsetof(clap_plugin, reset) == layout::pointers(8));
static_assert(offsetof(clap_plugin, process) == layout::pointers(9));
static_assert(offsetof(clap_plugin, get_extension) == layout::pointers(10));
static_assert(offsetof(clap_plugin, on_main_thread) == layout::pointers(11));

}  // namespace ferrowind::clap

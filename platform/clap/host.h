// What the host hands each plug-in it creates.
#pragma once

#include "platform/clap/version.h"

namespace ferrowind::clap {

struct clap_host {
    clap_version_t clap_version;
    void* host_data;  // the host's own; a plug-in never touches it
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // [thread-safe] Not before the plug-in's init.
    const void*(CLAP_ABI* get_extension)(const clap_host* host, const char* extension_id);
    // [thread-safe]
    void(CLAP_ABI* request_restart)(const clap_host* host);
    // [thread-safe]
    void(CLAP_ABI* request_process)(const clap_host* host);
    // [thread-safe] Asks for a later on_main_thread.
    void(CLAP_ABI* request_callback)(const clap_host* host);
};
using clap_host_t = clap_host;

static_assert(sizeof(clap_host) == layout::on(88, 48, 48));
static_assert(offsetof(clap_host, host_data) == layout::on(16, 12, 12));
static_assert(offsetof(clap_host, name) == layout::on(24, 16, 16));
static_assert(offsetof(clap_host, vendor) == layout::on(32, 20, 20));
static_assert(offsetof(clap_host, url) == layout::on(40, 24, 24));
static_assert(offsetof(clap_host, version) == layout::on(48, 28, 28));
static_assert(offsetof(clap_host, get_extension) == layout::on(56, 32, 32));
static_assert(offsetof(clap_host, request_restart) == layout::on(64, 36, 36));
static_assert(offsetof(clap_host, request_process) == layout::on(72, 40, 40));
static_assert(offsetof(clap_host, request_callback) == layout::on(80, 44, 44));

}  // namespace ferrowind::clap

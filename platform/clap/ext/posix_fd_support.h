// The posix-fd-support extension: the host watches file descriptors for the
// plug-in and calls it on the main thread when one is ready.
#pragma once

#include "platform/clap/host.h"
#include "platform/clap/plugin.h"

namespace ferrowind::clap {

inline constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

using clap_posix_fd_flags_t = std::uint32_t;
inline constexpr clap_posix_fd_flags_t CLAP_POSIX_FD_READ = 1u << 0;
inline constexpr clap_posix_fd_flags_t CLAP_POSIX_FD_WRITE = 1u << 1;
inline constexpr clap_posix_fd_flags_t CLAP_POSIX_FD_ERROR = 1u << 2;

struct clap_plugin_posix_fd_support {
    // [main thread] flags: what the descriptor is ready for.
    void(CLAP_ABI* on_fd)(const clap_plugin* plugin, int fd, clap_posix_fd_flags_t flags);
};
using clap_plugin_posix_fd_support_t = clap_plugin_posix_fd_support;

struct clap_host_posix_fd_support {
    // [main thread]
    bool(CLAP_ABI* register_fd)(const clap_host* host, int fd, clap_posix_fd_flags_t flags);
    bool(CLAP_ABI* modify_fd)(const clap_host* host, int fd, clap_posix_fd_flags_t flags);
    bool(CLAP_ABI* unregister_fd)(const clap_host* host, int fd);
};
using clap_host_posix_fd_support_t = clap_host_posix_fd_support;

static_assert(sizeof(clap_plugin_posix_fd_support) == layout::pointers(1));
static_assert(sizeof(clap_host_posix_fd_support) == layout::pointers(3));
static_assert(offsetof(clap_host_posix_fd_support, unregister_fd) == layout::pointers(2));

}  // namespace ferrowind::clap

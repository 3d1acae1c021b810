// A CLAP host's side of an editor, for the editor's tests and benchmark:
// timer-support, posix-fd-support and the params extension's request_flush
// offered through get_extension, timers and descriptors run from the
// host's own loop (tick), and an output event queue that keeps what the
// plug-in pushes. Everything runs on the caller's thread.
#pragma once

#include <poll.h>

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "clap_test_host.h"

namespace ferrowind::testing {

// One output event as the host took it.
struct Heard {
    std::uint16_t type;
    clap_id id;
    double value;
    std::uint32_t time, space, size;
};

// The host's side: timers, descriptors, flush requests and the output queue.
class GuiHost {
public:
    GuiHost() {
        host_ = makeHost();
        host_.host_data = this;
        host_.get_extension = &GuiHost::extension;
    }
    const clap_host* host() const { return &host_; }
    static GuiHost& of(const clap_host* host) { return *static_cast<GuiHost*>(host->host_data); }

    // One turn of the host's loop: a readable descriptor, then the timers.
    void tick(const clap_plugin* plugin) {
        const auto* fdSupport = extensionOf<clap_plugin_posix_fd_support>(plugin, CLAP_EXT_POSIX_FD_SUPPORT);
        const auto* timerSupport = extensionOf<clap_plugin_timer_support>(plugin, CLAP_EXT_TIMER_SUPPORT);
        for (const auto& [fd, flags] : std::map(fds)) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) > 0) fdSupport->on_fd(plugin, fd, CLAP_POSIX_FD_READ);
        }
        for (const auto& [id, period] : std::map(timers)) timerSupport->on_timer(plugin, id);
    }

    const clap_output_events* out() const { return &out_; }

    std::map<clap_id, std::uint32_t> timers;
    std::map<int, clap_posix_fd_flags_t> fds;
    int flushRequests = 0;
    std::vector<Heard> heard;
    bool offerFds = true;
    bool offerTimers = true;

private:
    static const void* CLAP_ABI extension(const clap_host* host, const char* id) {
        static const clap_host_timer_support timers = {registerTimer, unregisterTimer};
        static const clap_host_posix_fd_support fds = {registerFd, modifyFd, unregisterFd};
        static const clap_host_params params = {[](const clap_host*, clap_param_rescan_flags) {},
                                                [](const clap_host*, clap_id, clap_param_clear_flags) {},
                                                requestFlush};
        const std::string_view name(id);
        if (name == CLAP_EXT_TIMER_SUPPORT && of(host).offerTimers) return &timers;
        if (name == CLAP_EXT_POSIX_FD_SUPPORT && of(host).offerFds) return &fds;
        if (name == CLAP_EXT_PARAMS) return &params;
        return nullptr;
    }
    static bool CLAP_ABI registerTimer(const clap_host* host, std::uint32_t period, clap_id* id) {
        static clap_id next = 100;
        *id = next++;
        of(host).timers[*id] = period;
        return true;
    }
    static bool CLAP_ABI unregisterTimer(const clap_host* host, clap_id id) { return of(host).timers.erase(id) == 1; }
    static bool CLAP_ABI registerFd(const clap_host* host, int fd, clap_posix_fd_flags_t flags) {
        return of(host).fds.emplace(fd, flags).second;
    }
    static bool CLAP_ABI modifyFd(const clap_host* host, int fd, clap_posix_fd_flags_t flags) {
        of(host).fds[fd] = flags;
        return true;
    }
    static bool CLAP_ABI unregisterFd(const clap_host* host, int fd) { return of(host).fds.erase(fd) == 1; }
    static void CLAP_ABI requestFlush(const clap_host* host) { ++of(host).flushRequests; }
    static bool CLAP_ABI push(const clap_output_events* list, const clap_event_header* e) {
        auto& self = *static_cast<GuiHost*>(list->ctx);
        Heard h{e->type, 0, 0.0, e->time, e->space_id, e->size};
        if (e->type == CLAP_EVENT_PARAM_VALUE && e->size >= sizeof(clap_event_param_value)) {
            const auto* v = reinterpret_cast<const clap_event_param_value*>(e);
            h.id = v->param_id;
            h.value = v->value;
        } else if (e->size >= sizeof(clap_event_param_gesture)) {
            h.id = reinterpret_cast<const clap_event_param_gesture*>(e)->param_id;
        }
        self.heard.push_back(h);
        return true;
    }

    clap_host host_;
    clap_output_events out_{this, &GuiHost::push};
};

}  // namespace ferrowind::testing

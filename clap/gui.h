// The CLAP editor: the shared editor embedded in the window the host gives
// (set_parent): on X11 idled by a host timer (timer-support, which it needs
// there) and by the readiness of its display connection (posix-fd-support,
// where the host has it); on Windows (win32) the editor's window idles
// itself. Gestures go into the instance's EditorChannel, which
// the next process or flush sends to the host; when the instance is not
// processing the editor asks the host for a flush. The host's own changes,
// which reach the instance as parameter events, reach the editor on its
// timer, from the instance's values.
#pragma once

#include <cstdint>

#include "clap/editor_channel.h"
#include "editor/editor.h"

namespace ferrowind::clap {

// Every operation: [main thread].
class Gui final : private editor::EditorHost {
public:
    // Null when the editor needs the host's timer and the host gives none
    // (without one the editor never idles).
    static Gui* create(EditorChannel& channel);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    bool setScale(double scale);
    void size(std::uint32_t& width, std::uint32_t& height) const { editor_.size(width, height); }
    bool adjustSize(std::uint32_t& width, std::uint32_t& height) const;
    bool setSize(std::uint32_t width, std::uint32_t height);
    // The host's window: an X11 window ID, or on Windows an HWND.
    bool setParent(std::uintptr_t parent);
    bool setVisible(bool visible);

    void onTimer(clap_id timer);
    void onFd(int fd);

    // How often the editor idles, in milliseconds.
    static constexpr std::uint32_t kIdleInterval = 16;

private:
    Gui(EditorChannel& channel, const clap_host_timer_support* timers);

    // editor::EditorHost: each step queued for the audio thread.
    void beginEdit(std::uint32_t id) override;
    void performEdit(std::uint32_t id, double value) override;
    void endEdit(std::uint32_t id) override;
    bool readLevels(LevelReading& levels) override;
    void idling() override;

    void queue(const EditorEvent& event);
    void requestFlush();
    void followHost();

    EditorChannel& channel_;
    const clap_host_timer_support* timers_;  // null where the editor idles itself
    const clap_host_posix_fd_support* fds_;
    const clap_host_params* params_;
    editor::Editor editor_;
    clap_id timer_ = CLAP_INVALID_ID;
    int fd_ = -1;
    double shownRate_;
    float seen_[kParameterCount];
};

}  // namespace ferrowind::clap

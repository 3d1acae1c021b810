// The gui extension: the plug-in's editor, embedded in a window the host
// gives (or floating), sized and scaled by the host.
#pragma once

#include "platform/clap/host.h"
#include "platform/clap/plugin.h"

namespace ferrowind::clap {

// Declares the binary contract for a plug-in editor: the host reaches the plug-in through one
// table of function pointers, and the plug-in calls back through a second. A window system is
// chosen by string, the editor is created for it, then scaled, sized, attached to a host window
// and shown, until destroy ends it. The records cross a module boundary, so member order and types
// are fixed, and the assertions at the end check them at compile time.
inline constexpr char CLAP_EXT_GUI[] = "clap.gui";

// Window systems. x11, win32 and wayland count physical pixels; cocoa logical ones.
inline constexpr char CLAP_WINDOW_API_WIN32[] = "win32";
inline constexpr char CLAP_WINDOW_API_COCOA[] = "cocoa";
inline constexpr char CLAP_WINDOW_API_X11[] = "x11";
inline constexpr char CLAP_WINDOW_API_WAYLAND[] = "wayland";

using clap_hwnd = void*;
using clap_nsview = void*;
using clap_xwnd = unsigned long;

// A tagged union: api says which member is valid, so compare its text with the names above before
// reading one.
struct clap_window {
    const char* api;
    union {
        clap_nsview cocoa;
        // An integer window ID, not a pointer; unsigned long is 4 bytes on 64-bit Windows, but the
        // pointer members still keep the union at 8.
        clap_xwnd x11;
        clap_hwnd win32;
        void* ptr;
    };
};
using clap_window_t = clap_window;

struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    // The ratio is width to height as two integers, so 16 and 9 describe 16:9; it matters only
    // when preserve_aspect_ratio is set.
    std::uint32_t aspect_ratio_width;
    std::uint32_t aspect_ratio_height;
};
using clap_gui_resize_hints_t = clap_gui_resize_hints;

// Every member: [main thread].
struct clap_plugin_gui {
    bool(CLAP_ABI* is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
    // The api string is the plug-in's own and stays valid.
    bool(CLAP_ABI* get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
    // Comes before the sizing, parenting and showing calls, which act on the editor it makes;
    // destroy is its counterpart.
    bool(CLAP_ABI* create)(const clap_plugin* plugin, const char* api, bool is_floating);
    void(CLAP_ABI* destroy)(const clap_plugin* plugin);
    bool(CLAP_ABI* set_scale)(const clap_plugin* plugin, double scale);
    bool(CLAP_ABI* get_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool(CLAP_ABI* can_resize)(const clap_plugin* plugin);
    bool(CLAP_ABI* get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
    // Changes the size to the nearest one the editor accepts.
    bool(CLAP_ABI* adjust_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool(CLAP_ABI* set_size)(const clap_plugin* plugin, std::uint32_t width, std::uint32_t height);
    // For an embedded editor; set_transient is the floating counterpart, which keeps the editor's
    // own window above the given one.
    bool(CLAP_ABI* set_parent)(const clap_plugin* plugin, const clap_window* window);
    bool(CLAP_ABI* set_transient)(const clap_plugin* plugin, const clap_window* window);
    void(CLAP_ABI* suggest_title)(const clap_plugin* plugin, const char* title);
    bool(CLAP_ABI* show)(const clap_plugin* plugin);
    bool(CLAP_ABI* hide)(const clap_plugin* plugin);
};
using clap_plugin_gui_t = clap_plugin_gui;

// The host's side. Every member: [thread-safe].
struct clap_host_gui {
    void(CLAP_ABI* resize_hints_changed)(const clap_host* host);
    bool(CLAP_ABI* request_resize)(const clap_host* host, std::uint32_t width, std::uint32_t height);
    bool(CLAP_ABI* request_show)(const clap_host* host);
    bool(CLAP_ABI* request_hide)(const clap_host* host);
    // With was_destroyed true, the host still calls destroy to acknowledge it.
    void(CLAP_ABI* closed)(const clap_host* host, bool was_destroyed);
};
using clap_host_gui_t = clap_host_gui;

static_assert(sizeof(clap_window) == layout::on(16, 8, 8));
static_assert(offsetof(clap_window, x11) == layout::on(8, 4, 4));
// Three one-byte bools, one padding byte, then two 4-byte integers make 12 on every target, so no
// per-target column is needed.
static_assert(sizeof(clap_gui_resize_hints) == 12);
static_assert(offsetof(clap_gui_resize_hints, can_resize_vertically) == 1 &&
              offsetof(clap_gui_resize_hints, preserve_aspect_ratio) == 2 &&
              offsetof(clap_gui_resize_hints, aspect_ratio_width) == 4 &&
              offsetof(clap_gui_resize_hints, aspect_ratio_height) == 8);
static_assert(sizeof(clap_plugin_gui) == layout::pointers(15));
// Slot 4 follows four pointers: byte 32 with 8-byte pointers, 16 with 4-byte ones. Swapping two
// members between the checked slots changes no size or checked offset, so their order must be kept
// by hand.
static_assert(offsetof(clap_plugin_gui, set_scale) == layout::pointers(4));
static_assert(offsetof(clap_plugin_gui, set_parent) == layout::pointers(10));
static_assert(offsetof(clap_plugin_gui, hide) == layout::pointers(14));
static_assert(sizeof(clap_host_gui) == layout::pointers(5));
static_assert(offsetof(clap_host_gui, closed) == layout::pointers(4));

}  // namespace ferrowind::clap

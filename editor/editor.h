// The editor as a plug-in format opens it: one object per open editor,
// embedded in a window the host gives, driven by the host's timer and by
// the readiness of its display connection's file descriptor.
//
// How a format uses it, all on the host's user-interface thread:
//   Editor editor(host, sampleRate);           // host: the format's EditorHost
//   editor.open(parentWindow, scale);          // X11: the parent's window ID;
//                                              // Windows: its HWND
//   ... on each host timer tick (about 30 to 60 a second) and whenever
//       fileDescriptor() is readable: editor.idle(); on Windows the
//       editor's window has a timer of its own that does it;
//   ... on host automation: editor.setParameter(id, value);
//   ... when the host resizes: editor.setSize(width, height) (pixels; check
//       first with constrainSize);
//   editor.close();                            // or destroy it
// The EditorHost must outlive the open editor: a format whose instance goes
// while its editor is open closes the editor first.
// The editor reports gestures through EditorHost and reads the meters
// through EditorHost::readLevels on each idle.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "editor/control_description.h"
#include "editor/editor_host.h"
#include "editor/preset_description.h"

namespace ferrowind::editor {

class EditorView;
// The window back-end of this system: GDI+ in a child HWND on Windows,
// cairo in a child X11 window elsewhere.
#ifdef _WIN32
class Win32EditorWindow;
using EditorWindow = Win32EditorWindow;
#else
class X11EditorWindow;
using EditorWindow = X11EditorWindow;
#endif

// Every operation: [editor thread], the host's user-interface thread.
class Editor {
public:
    // Whether the open editor idles itself from a timer of its window's own
    // (Windows), or needs the host's timer and descriptor watch (X11).
#ifdef _WIN32
    static constexpr bool kIdlesItself = true;
#else
    static constexpr bool kIdlesItself = false;
#endif

    // The controls and the presets default to the plug-in's own
    // (pluginControls(), pluginPresets()).
    Editor(EditorHost& host, double sampleRate);
    Editor(EditorHost& host, double sampleRate, std::span<const ControlDescription> controls,
           std::span<const PresetDescription> presets = {});
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Creates the editor's window inside 'parent' at its current size
    // (the default size at first) times 'scale'; false if there is no
    // display, or on Windows no parent window by that handle (on X11 a
    // parent that does not exist is an X error, which goes to the host's
    // error handler: a plug-in must not replace it). A scale of 0 (the default) is
    // the one the host gave with setScale, or where it gave none the
    // screen's own: on Windows the window's DPI over 96, followed when it
    // changes; 1 on X11.
    bool open(std::uintptr_t parent, double scale = 0.0);
    void close();
    bool isOpen() const;
    // Shows or hides the open window (CLAP's show and hide); it opens shown.
    void setVisible(bool visible);

    // Lets the host bring the editor up to date (EditorHost::idling),
    // handles pending window events, refreshes the meters and paints.
    void idle();
    // The display connection's descriptor (-1 when closed): readable means
    // events wait for idle().
    int fileDescriptor() const;
    // The editor's own window (0 when closed).
    std::uintptr_t window() const;

    // Host-side changes. A scale the host sets is kept from then on.
    void setParameter(std::uint32_t id, double value);
    void setSampleRate(double sampleRate);
    void setScale(double scale);
    double scale() const { return scale_; }

    // Sizes in pixels. constrainSize raises a size to the minimum at the
    // current scale; true when it was acceptable as given.
    bool constrainSize(std::uint32_t& width, std::uint32_t& height) const;
    void setSize(std::uint32_t width, std::uint32_t height);
    void size(std::uint32_t& width, std::uint32_t& height) const;
    void minimumSize(std::uint32_t& width, std::uint32_t& height) const;

    EditorView& view() { return *view_; }
    const EditorView& view() const { return *view_; }

private:
    void applyScale(double scale);

    std::unique_ptr<EditorView> view_;
    std::unique_ptr<EditorWindow> window_;
    double scale_ = 1.0;
    bool hostScale_ = false;  // the host gave the scale; else the screen's is followed
    EditorHost& host_;
    std::uint32_t width_ = 0, height_ = 0;
};

}  // namespace ferrowind::editor

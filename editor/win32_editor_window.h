// The editor's window on Windows: a child of the host's window (an HWND),
// painted through GDI+ into an image of its own and put on the screen where
// it changed. Its messages come through the host's message loop on the
// host's user-interface thread; a window timer of its own, about 60 times a
// second, runs the editor's idle, so that hosts with no timer of their own
// for plug-ins (VST 3 and CLAP on Windows) need none. [editor thread]
#pragma once

#include <cstdint>

#include "editor/editor_view.h"

namespace ferrowind::editor {

class Win32EditorWindow {
public:
    Win32EditorWindow(EditorView& view, double scale);
    ~Win32EditorWindow();
    Win32EditorWindow(const Win32EditorWindow&) = delete;
    Win32EditorWindow& operator=(const Win32EditorWindow&) = delete;

    // The scale factor of the screen 'parent' (an HWND) is on: its DPI over
    // 96, where the system tells it per window, else the system's.
    static double systemScale(std::uintptr_t parent);

    // 'onTimer(context)' runs on each tick of the window's timer.
    void setTimer(void (*onTimer)(void*), void* context);
    bool open(std::uintptr_t parent, std::uint32_t width, std::uint32_t height);
    void idle();
    int fileDescriptor() const { return -1; }
    std::uintptr_t window() const;
    void resize(std::uint32_t width, std::uint32_t height);
    // The size the window has now (it follows its parent's), in pixels.
    void size(std::uint32_t& width, std::uint32_t& height) const;
    void setScale(double scale);
    void setVisible(bool visible);
    // True once after the window's screen changed its DPI, with the new scale.
    bool systemScaleChanged(double& scale);

    // The window procedure's: handles one message of the window.
    std::intptr_t handle(void* window, unsigned message, std::uintptr_t w, std::intptr_t l);

private:
    struct State;
    void allocateImage(std::uint32_t width, std::uint32_t height);
    void freeImage();
    void paintImage();
    void present();
    void followParent();

    EditorView& view_;
    double scale_;
    State* s_;
};

}  // namespace ferrowind::editor

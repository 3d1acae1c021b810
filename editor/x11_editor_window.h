// The editor's window on X11: a child of the host's window on a display
// connection of its own, painted through cairo into an image and put on
// the screen where it changed. [editor thread]
#pragma once

#include <cstdint>

#include "editor/editor_view.h"

namespace ferrowind::editor {

class X11EditorWindow {
public:
    X11EditorWindow(EditorView& view, double scale);
    ~X11EditorWindow();
    X11EditorWindow(const X11EditorWindow&) = delete;
    X11EditorWindow& operator=(const X11EditorWindow&) = delete;

    // X11 tells no scale of its own: 1.
    static double systemScale(std::uintptr_t) { return 1.0; }
    // The host's timer drives the editor here: no timer of the window's own.
    void setTimer(void (*)(void*), void*) {}
    bool open(std::uintptr_t parent, std::uint32_t width, std::uint32_t height);
    void idle();
    int fileDescriptor() const;
    std::uintptr_t window() const;
    void resize(std::uint32_t width, std::uint32_t height);
    // The size the window has now (it follows its parent's), in pixels.
    void size(std::uint32_t& width, std::uint32_t& height) const;
    void setScale(double scale);
    void setVisible(bool visible);
    bool systemScaleChanged(double&) { return false; }

private:
    struct State;
    void handle(void* event);
    void allocateImage(std::uint32_t width, std::uint32_t height);
    void freeImage();
    void present();

    EditorView& view_;
    double scale_;
    State* x_;
};

}  // namespace ferrowind::editor

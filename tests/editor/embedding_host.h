// A host that embeds the editor as the plug-in formats do: a top-level
// window of its own on its own display connection, the editor opened inside
// it, idled as a host's timer would; it records every gesture the editor
// reports and feeds it fixed meter levels. It takes screenshots of its
// window and drives the pointer and keyboard with XTest, as a user would.
#pragma once

#include <X11/Xlib.h>
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/layout.h"

namespace ferrowind::testing {

struct Gesture {
    enum Kind { begin, perform, end } kind;
    std::uint32_t id;
    double value;
};

class RecordingHost final : public editor::EditorHost {
public:
    void beginEdit(std::uint32_t id) override { gestures.push_back({Gesture::begin, id, 0.0}); }
    void performEdit(std::uint32_t id, double value) override { gestures.push_back({Gesture::perform, id, value}); }
    void endEdit(std::uint32_t id) override { gestures.push_back({Gesture::end, id, 0.0}); }
    bool readLevels(LevelReading& r) override {
        r = levels;
        return r.frames > 0;
    }

    std::vector<Gesture> gestures;
    LevelReading levels;
};

// A screenshot: 32-bit pixels 0x00RRGGBB, row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

bool writePng(const Image& image, const std::string& path);
bool readPng(const std::string& path, Image& image);

// How many pixels differ in a channel by more than 'tolerance' (0 to 255),
// within the rectangle (the whole image when its width is 0); images of
// different sizes differ everywhere.
std::size_t differingPixels(const Image& a, const Image& b, int tolerance, int x = 0, int y = 0, int width = 0,
                            int height = 0);

// Where a fader's thumb sits for a value, in pixels at a scale of 1.
inline editor::Point thumbAt(const editor::FaderLayout& f, double value) {
    return {f.track.centreX(), f.track.bottom() - value * f.track.height};
}
// Whether a screenshot shows a fader's thumb (light grey) at a value: a
// pixel on the thumb beside its centre line.
bool showsThumbAt(const Image& shot, const editor::FaderLayout& f, double value);

// What 'window' shows on the screen, its children included; where its
// top-left corner lies on the root window, if asked. An empty image (width
// 0) while the window is not wholly on the screen, or is gone.
Image screenshotOf(Display* display, Window window, int* rootX, int* rootY);

class EmbeddingHost {
public:
    // A top-level window of 'width' x 'height' at (x, y) on the screen.
    EmbeddingHost(int width, int height, int x = 0, int y = 0);
    ~EmbeddingHost();

    Display* display() const { return display_; }
    Window window() const { return window_; }

    // Runs the host's loop for 'ms' milliseconds: its own events, then the
    // editor's idle, about 60 times a second.
    void pump(editor::Editor& editor, int ms = 150);
    void pump(const std::function<void()>& idle, int ms = 150);
    void resize(int width, int height);
    // The editor's window's size as the server has it; false when it has none.
    bool childSize(int& width, int& height) const;
    int childCount() const;

    Image screenshot() const;

    // Synthetic input at a point of the host window (pixels).
    void movePointer(int x, int y);
    void press(int button = 1);
    void release(int button = 1);
    void key(const char* keysymName, bool shift = false);
    void type(const std::string& text);

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

}  // namespace ferrowind::testing

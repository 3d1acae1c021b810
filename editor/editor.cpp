/*
 * Joins a view, which lasts as long as the editor, to a native window that exists only between
 * open and close. width_ and height_ are pixels at scale_, so the three have to change together,
 * and dividing by scale_ gives the logical size that survives a reopen. The window draws the view
 * by reference, and its timer calls back into idle through a raw pointer to this object.
 */
#include "editor/editor.h"

#include <algorithm>
#include <cmath>

#include "editor/editor_view.h"
#include "editor/parameter_facts.h"
#ifdef _WIN32
#include "editor/win32_editor_window.h"
#else
#include "editor/x11_editor_window.h"
#endif

namespace ferrowind::editor {

Editor::Editor(EditorHost& host, double sampleRate) : Editor(host, sampleRate, pluginControls(), pluginPresets()) {}

Editor::Editor(EditorHost& host, double sampleRate, std::span<const ControlDescription> controls,
               std::span<const PresetDescription> presets)
    : view_(std::make_unique<EditorView>(host, controls, sampleRate, presets)), host_(host) {
    // scale_ is still 1 here, so logical units and pixels agree.
    width_ = static_cast<std::uint32_t>(std::ceil(std::max(kDefaultSize.width, view_->layout().size.width)));
    height_ = static_cast<std::uint32_t>(std::ceil(std::max(kDefaultSize.height, view_->layout().size.height)));
}

// Defined here, where both classes held by unique_ptr are complete. Members go in reverse order,
// so the window goes before the view it refers to.
Editor::~Editor() = default;

bool Editor::open(std::uintptr_t parent, double scale) {
    // Also brings width_ and height_ up to date from a window still open, before the logical size
    // is taken from them.
    close();
    // Closed, the size is logical times the scale setScale gave, if any.
    const double logicalWidth = width_ / scale_, logicalHeight = height_ / scale_;
    if (scale > 0.0) {
        hostScale_ = true;
        scale_ = scale;
    } else if (!hostScale_) {
        scale_ = EditorWindow::systemScale(parent);
    }
    // A logical 900 by 600 opened at a scale of 1.5 becomes 1350 by 900 pixels.
    width_ = static_cast<std::uint32_t>(std::lround(logicalWidth * scale_));
    height_ = static_cast<std::uint32_t>(std::lround(logicalHeight * scale_));
    window_ = std::make_unique<EditorWindow>(*view_, scale_);
    window_->setTimer([](void* editor) { static_cast<Editor*>(editor)->idle(); }, this);
    if (window_->open(parent, width_, height_)) return true;
    close();
    return false;
}

void Editor::close() {
    if (!window_) return;
    window_->size(width_, height_);
    window_.reset();
    // The scale stays, so that a host that set it once keeps it across a
    // reopen; open() works from the logical size, width_ / scale_.
}

bool Editor::isOpen() const { return window_ != nullptr; }

void Editor::setVisible(bool visible) {
    if (window_) window_->setVisible(visible);
}

void Editor::idle() {
    if (!window_) return;
    host_.idling();
    double scale = 0.0;
    // The window is asked on each idle, even when a scale from the host means the answer is
    // dropped.
    if (window_->systemScaleChanged(scale) && !hostScale_) applyScale(scale);
    window_->idle();
}

int Editor::fileDescriptor() const { return window_ ? window_->fileDescriptor() : -1; }

std::uintptr_t Editor::window() const { return window_ ? window_->window() : 0; }

void Editor::setParameter(std::uint32_t id, double value) { view_->setValue(id, value); }

void Editor::setSampleRate(double sampleRate) { view_->setSampleRate(sampleRate); }

void Editor::setScale(double scale) {
    // Written as a negation so that NaN is turned away along with zero and negative scales.
    if (!(scale > 0.0)) return;
    hostScale_ = true;
    applyScale(scale);
}

void Editor::applyScale(double scale) {
    if (scale == scale_) return;
    // Divides by the old scale, so scale_ may change only after both sizes: 900 pixels going from
    // 1 to 1.5 become 1350.
    width_ = static_cast<std::uint32_t>(std::lround(width_ / scale_ * scale));
    height_ = static_cast<std::uint32_t>(std::lround(height_ / scale_ * scale));
    scale_ = scale;
    if (window_) {
        window_->setScale(scale);
        window_->resize(width_, height_);
    }
}

void Editor::minimumSize(std::uint32_t& width, std::uint32_t& height) const {
    // Qualified, because the member of the same name hides the free function.
    const Size least = editor::minimumSize(view_->controls());
    width = static_cast<std::uint32_t>(std::ceil(least.width * scale_));
    height = static_cast<std::uint32_t>(std::ceil(least.height * scale_));
}

bool Editor::constrainSize(std::uint32_t& width, std::uint32_t& height) const {
    std::uint32_t w = 0, h = 0;
    minimumSize(w, h);
    const bool fits = width >= w && height >= h;
    width = std::max(width, w);
    height = std::max(height, h);
    return fits;
}

void Editor::setSize(std::uint32_t width, std::uint32_t height) {
    // A size below the minimum is raised, not refused; the result is not looked at.
    constrainSize(width, height);
    width_ = width;
    height_ = height;
    if (window_) window_->resize(width, height);
}

void Editor::size(std::uint32_t& width, std::uint32_t& height) const {
    width = width_;
    height = height_;
    // An open window may have followed its parent's size.
    if (window_) window_->size(width, height);
}

}  // namespace ferrowind::editor

// What the VST 3 component keeps for its editors: the host's component
// handler and context, the open views that host changes go to, and the
// level meter the audio thread feeds while a view is open. The component
// owns one; its views point back at it and keep the component alive.
#pragma once

#include <atomic>
#include <vector>

#include "core/level_meter.h"
#include "platform/vst3/edit_controller.h"
#include "platform/vst3/plug_view.h"

namespace ferrowind::vst3 {

class PlugView;

// [control thread] unless tagged otherwise.
class EditorLink {
public:
    EditorLink() = default;
    ~EditorLink();
    EditorLink(const EditorLink&) = delete;
    EditorLink& operator=(const EditorLink&) = delete;

    // The host's objects, kept with a reference until replaced (null lets go).
    void setHandler(IComponentHandler* handler);
    IComponentHandler* handler() const { return handler_; }
    void setHostContext(FUnknown* context);
    FUnknown* hostContext() const { return context_; }

    // A new view for createView(name) of 'controller' (whose reference the
    // view keeps), or null: no editor by that name, or none in this build.
    IPlugView* createView(IEditController& controller, FIDString name, const std::atomic<double>& sampleRate);
    // A value the host set reaches every open view.
    void parameterChanged(ParamID id, ParamValue value);

    // [audio thread] Feed the meter, only while a view shows it: one relaxed
    // load a block otherwise.
    template <class Sample>
    void measureInput(const Sample* const* channels, int count, int32 frames) {
        if (shown_.load(std::memory_order_relaxed) > 0) meter_.measureInput(channels, count, frames);
    }
    template <class Sample>
    void measureOutput(const Sample* const* channels, int count, int32 frames) {
        if (shown_.load(std::memory_order_relaxed) > 0) meter_.measureOutput(channels, count, frames);
    }

    // For the views.
    void add(PlugView* view) { views_.push_back(view); }
    void remove(PlugView* view);
    void shown(bool open) { shown_.fetch_add(open ? 1 : -1, std::memory_order_relaxed); }
    LevelReading readLevels() { return meter_.read(); }

private:
    IComponentHandler* handler_ = nullptr;
    FUnknown* context_ = nullptr;
    std::vector<PlugView*> views_;
    std::atomic<int> shown_{0};
    LevelMeter meter_;
};

}  // namespace ferrowind::vst3

// A VST 3 host's side of an editor's view, for the editor's tests and
// benchmark: a frame that answers the host's run loop (timers and
// descriptors run from the host's own loop, tick), a frame without one,
// and a component handler that keeps every gesture.
#pragma once

#include <poll.h>

#include <vector>

#include "editor/embedding_host.h"
#include "host_objects.h"
#include "platform/vst3/edit_controller.h"
#include "platform/vst3/plug_view.h"

namespace ferrowind::testing {

// What a host's run loop and frame do for a view: timers and descriptors
// run from the host's own loop (tick), resize requests granted.
class Frame final : public HostObject<vst3::IPlugFrame, vst3::linux_ui::IRunLoop> {
public:
    vst3::tresult PLUGIN_API resizeView(vst3::IPlugView* view, vst3::ViewRect* size) override {
        resizes.push_back(*size);
        return view->onSize(size);
    }
    vst3::tresult PLUGIN_API registerEventHandler(vst3::linux_ui::IEventHandler* handler,
                                                  vst3::linux_ui::FileDescriptor fd) override {
        handlers.push_back({handler, fd});
        return vst3::kResultOk;
    }
    vst3::tresult PLUGIN_API unregisterEventHandler(vst3::linux_ui::IEventHandler* handler) override {
        std::erase_if(handlers, [&](const auto& h) { return h.first == handler; });
        return vst3::kResultOk;
    }
    vst3::tresult PLUGIN_API registerTimer(vst3::linux_ui::ITimerHandler* handler,
                                           vst3::linux_ui::TimerInterval ms) override {
        timers.push_back(handler);
        intervals.push_back(ms);
        return vst3::kResultOk;
    }
    vst3::tresult PLUGIN_API unregisterTimer(vst3::linux_ui::ITimerHandler* handler) override {
        std::erase(timers, handler);
        return vst3::kResultOk;
    }

    // One turn of the host's loop: readable descriptors, then the timers.
    void tick() {
        for (const auto& [handler, fd] : std::vector(handlers)) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) > 0) handler->onFDIsSet(fd);
        }
        for (vst3::linux_ui::ITimerHandler* t : std::vector(timers)) t->onTimer();
    }

    std::vector<std::pair<vst3::linux_ui::IEventHandler*, int>> handlers;
    std::vector<vst3::linux_ui::ITimerHandler*> timers;
    std::vector<vst3::linux_ui::TimerInterval> intervals;
    std::vector<vst3::ViewRect> resizes;
};

// A frame of a host that gives no run loop.
class PlainFrame final : public HostObject<vst3::IPlugFrame> {
public:
    vst3::tresult PLUGIN_API resizeView(vst3::IPlugView*, vst3::ViewRect*) override { return vst3::kResultFalse; }
};

class Handler final : public HostObject<vst3::IComponentHandler> {
public:
    vst3::tresult PLUGIN_API beginEdit(vst3::ParamID id) override {
        gestures.push_back({Gesture::begin, id, 0.0});
        return vst3::kResultOk;
    }
    vst3::tresult PLUGIN_API performEdit(vst3::ParamID id, vst3::ParamValue value) override {
        gestures.push_back({Gesture::perform, id, value});
        return vst3::kResultOk;
    }
    vst3::tresult PLUGIN_API endEdit(vst3::ParamID id) override {
        gestures.push_back({Gesture::end, id, 0.0});
        return vst3::kResultOk;
    }
    vst3::tresult PLUGIN_API restartComponent(vst3::int32) override { return vst3::kResultOk; }

    std::vector<Gesture> gestures;
};

}  // namespace ferrowind::testing

// The VST 3 editor: an IPlugView around the shared editor, on an X11 window
// ID (X11EmbedWindowID), idled by the timer and the file descriptor handler
// it registers with the host's run loop (asked of its frame, or failing
// that of the host context); or on Windows on an HWND, where the editor's
// window idles itself. Gestures go to the host's component
// handler as beginEdit, performEdit and endEdit; the host's own changes come
// through EditorLink::parameterChanged.
//
// The view holds a reference to its controller, so the host may terminate
// and release the plug-in while the view is still attached: the view and
// the component go when the host lets go of the view.
#pragma once

#include <atomic>

#include "editor/editor.h"
#include "vst3/editor_link.h"

namespace ferrowind::vst3 {

// Every operation: [control thread], the host's user-interface thread.
class PlugView final : public IPlugView,
                       public IPlugViewContentScaleSupport,
                       public linux_ui::IEventHandler,
                       public linux_ui::ITimerHandler,
                       private editor::EditorHost {
public:
    // One reference, the creator's; one of 'controller' for the view's life.
    PlugView(IEditController& controller, EditorLink& link, const std::atomic<double>& sampleRate);

    // FUnknown: FUnknown and IPlugView, IPlugViewContentScaleSupport, and
    // the run loop's two handlers.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    // IPlugView.
    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override;
    tresult PLUGIN_API attached(void* parent, FIDString type) override;
    tresult PLUGIN_API removed() override;
    // The editor takes the wheel and keys from its own window.
    tresult PLUGIN_API onWheel(float distance) override;
    tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) override;
    tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;
    tresult PLUGIN_API getSize(ViewRect* size) override;
    tresult PLUGIN_API onSize(ViewRect* newSize) override;
    tresult PLUGIN_API onFocus(TBool state) override;
    tresult PLUGIN_API setFrame(IPlugFrame* frame) override;
    tresult PLUGIN_API canResize() override;
    tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override;

    // IPlugViewContentScaleSupport: the editor's size follows the scale, and
    // an attached view asks its frame for the new size.
    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    // The run loop's handlers.
    void PLUGIN_API onFDIsSet(linux_ui::FileDescriptor fd) override;
    void PLUGIN_API onTimer() override;

    // A host's change.
    void parameterChanged(ParamID id, ParamValue value) { editor_.setParameter(id, value); }

    // How often the editor idles, in milliseconds.
    static constexpr linux_ui::TimerInterval kIdleInterval = 16;

private:
    ~PlugView();  // through release only

    // editor::EditorHost.
    void beginEdit(std::uint32_t id) override;
    void performEdit(std::uint32_t id, double value) override;
    void endEdit(std::uint32_t id) override;
    bool readLevels(LevelReading& levels) override;
    void idling() override;

    void idle();
    linux_ui::IRunLoop* findRunLoop() const;

    std::atomic<uint32> references_{1};
    IEditController& controller_;
    EditorLink& link_;
    const std::atomic<double>& sampleRate_;
    double shownRate_;
    editor::Editor editor_;
    IPlugFrame* frame_ = nullptr;
    linux_ui::IRunLoop* runLoop_ = nullptr;
    bool attached_ = false;
};

}  // namespace ferrowind::vst3

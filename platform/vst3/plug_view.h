// Stands in for the VST 3 SDK's view interfaces on this platform: the
// editor's view as the host embeds it, the host's frame around it, the
// content scale, and on Linux the host's run loop that gives the view its
// timers and the readiness of its file descriptors.
#pragma once

#include "platform/vst3/funknown.h"

namespace ferrowind::vst3 {

// A rectangle in pixels; the size is right - left by bottom - top.
struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;

    int32 getWidth() const { return right - left; }
    int32 getHeight() const { return bottom - top; }
};

// The platform types a view may be attached to.
inline constexpr FIDString kPlatformTypeHWND = "HWND";
inline constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
// The one view name createView knows.
inline constexpr FIDString kEditorViewName = "editor";

class IPlugView;

// The host's side of a view. [control thread]
class IPlugFrame : public FUnknown {
public:
    // The view asks for a new size; the host answers with onSize on success.
    virtual tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) = 0;

    static constexpr Uid kIid{0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3};
};

// The plug-in's view. Every operation: [control thread].
class IPlugView : public FUnknown {
public:
    virtual tresult PLUGIN_API isPlatformTypeSupported(FIDString type) = 0;
    // parent: an X11 window ID on Linux (the number, as a pointer).
    virtual tresult PLUGIN_API attached(void* parent, FIDString type) = 0;
    virtual tresult PLUGIN_API removed() = 0;
    virtual tresult PLUGIN_API onWheel(float distance) = 0;
    virtual tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult PLUGIN_API getSize(ViewRect* size) = 0;
    virtual tresult PLUGIN_API onSize(ViewRect* newSize) = 0;
    virtual tresult PLUGIN_API onFocus(TBool state) = 0;
    // The frame, before attached; null when the host lets go of it.
    virtual tresult PLUGIN_API setFrame(IPlugFrame* frame) = 0;
    virtual tresult PLUGIN_API canResize() = 0;
    // Changes the rectangle to the nearest size the view accepts.
    virtual tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) = 0;

    static constexpr Uid kIid{0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29};
};

// Offered by a view beside IPlugView. [control thread]
class IPlugViewContentScaleSupport : public FUnknown {
public:
    using ScaleFactor = float;
    virtual tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) = 0;

    static constexpr Uid kIid{0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F};
};

namespace linux_ui {

using FileDescriptor = int;
using TimerInterval = uint64;  // milliseconds

// The plug-in's: told when a registered descriptor is readable. [control thread]
class IEventHandler : public FUnknown {
public:
    virtual void PLUGIN_API onFDIsSet(FileDescriptor fd) = 0;

    static constexpr Uid kIid{0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983};
};

// The plug-in's: told when a registered timer runs out. [control thread]
class ITimerHandler : public FUnknown {
public:
    virtual void PLUGIN_API onTimer() = 0;

    static constexpr Uid kIid{0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9};
};

// The host's, reached through the view's frame (or the host context). [control thread]
class IRunLoop : public FUnknown {
public:
    virtual tresult PLUGIN_API registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult PLUGIN_API unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult PLUGIN_API registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult PLUGIN_API unregisterTimer(ITimerHandler* handler) = 0;

    static constexpr Uid kIid{0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389};
};

static_assert(sizeof(FileDescriptor) == 4 && sizeof(TimerInterval) == 8);

}  // namespace linux_ui

static_assert(sizeof(ViewRect) == 16 && alignof(ViewRect) == 4);
static_assert(offsetof(ViewRect, top) == 4 && offsetof(ViewRect, right) == 8 && offsetof(ViewRect, bottom) == 12);
static_assert(sizeof(IPlugViewContentScaleSupport::ScaleFactor) == 4);

}  // namespace ferrowind::vst3

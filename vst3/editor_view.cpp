/*
 * Joins the host's view interfaces to the shared editor. The host's calls attach, size and scale
 * the view, and the editor's gestures come back through beginEdit, performEdit and endEdit to the
 * host's component handler. An attached view holds things that go together: the open window, its
 * place in the link's count of shown views and, with a run loop, the registrations there. attached
 * sets them up and removed undoes them, also from the destructor.
 */
#include "vst3/editor_view.h"

#include <cstdint>
#include <cstring>

namespace ferrowind::vst3 {
namespace {

// NaN fails the comparison as zero and negative rates do, so idling never meets a rate that
// differs from itself and resends it each time.
double rateOrDefault(double rate) { return rate > 0.0 ? rate : 44100.0; }

// The window the editor embeds in on this system.
#ifdef _WIN32
constexpr FIDString kPlatformType = kPlatformTypeHWND;
#else
constexpr FIDString kPlatformType = kPlatformTypeX11EmbedWindowID;
#endif

}  // namespace

PlugView::PlugView(IEditController& controller, EditorLink& link, const std::atomic<double>& sampleRate)
    : controller_(controller),
      link_(link),
      sampleRate_(sampleRate),
      shownRate_(rateOrDefault(sampleRate.load(std::memory_order_relaxed))),
      editor_(*this, shownRate_) {
    // The reference comes first, because the link and the sample rate belong to the component that
    // this reference keeps alive.
    controller_.addRef();
    link_.add(this);
    const int32 count = controller_.getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        if (controller_.getParameterInfo(i, &info) == kResultOk)
            editor_.setParameter(info.id, controller_.getParamNormalized(info.id));
    }
}

PlugView::~PlugView() {
    // Covers a host that drops its last reference without calling removed; on a detached view it
    // does nothing. Window and registrations go while the frame and the link are still there.
    removed();
    setFrame(nullptr);
    link_.remove(this);
    controller_.release();  // last: it may take the component, and the link, with it
}

tresult PLUGIN_API PlugView::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kInvalidArgument;
    // Several bases lead to FUnknown, so one of them, IPlugView, answers for it and the same
    // pointer comes back each time.
    if (sameUid(iid, FUnknown::kIid) || sameUid(iid, IPlugView::kIid))
        *obj = static_cast<IPlugView*>(this);
    else if (sameUid(iid, IPlugViewContentScaleSupport::kIid))
        *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    else if (sameUid(iid, linux_ui::IEventHandler::kIid))
        *obj = static_cast<linux_ui::IEventHandler*>(this);
    else if (sameUid(iid, linux_ui::ITimerHandler::kIid))
        *obj = static_cast<linux_ui::ITimerHandler*>(this);
    else
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API PlugView::addRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 PLUGIN_API PlugView::release() {
    // The acquire-release order makes writes from other threads' earlier uses visible to the
    // thread that deletes. The count is returned from a local, as the object may be gone.
    const uint32 left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

tresult PLUGIN_API PlugView::isPlatformTypeSupported(FIDString type) {
    return type != nullptr && std::strcmp(type, kPlatformType) == 0 ? kResultTrue : kResultFalse;
}

linux_ui::IRunLoop* PlugView::findRunLoop() const {
    const UidBytes iid = tuidBytes(linux_ui::IRunLoop::kIid);
    for (FUnknown* source : {static_cast<FUnknown*>(frame_), link_.hostContext()}) {
        void* loop = nullptr;
        // A successful query brings a reference that the caller owns: attached keeps it in
        // runLoop_, and removed gives it back.
        if (source != nullptr && source->queryInterface(reinterpret_cast<const char*>(iid.data()), &loop) == kResultOk &&
            loop != nullptr)
            return static_cast<linux_ui::IRunLoop*>(loop);
    }
    return nullptr;
}

// Where the editor does not idle itself (X11), it needs the host's run
// loop: without one the view is refused.
tresult PLUGIN_API PlugView::attached(void* parent, FIDString type) {
    if (attached_) return kResultFalse;
    if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue) return kInvalidArgument;
    if (editor::Editor::kIdlesItself) {
        if (!editor_.open(reinterpret_cast<std::uintptr_t>(parent))) return kResultFalse;
        attached_ = true;
        link_.shown(true);
        return kResultOk;
    }
    runLoop_ = findRunLoop();
    if (runLoop_ == nullptr) return kResultFalse;
    if (!editor_.open(reinterpret_cast<std::uintptr_t>(parent)) ||
        runLoop_->registerTimer(this, kIdleInterval) != kResultOk) {
        // Reached when either step fails, so close also runs after an open that failed. The run
        // loop's reference goes back and the view stays detached.
        editor_.close();
        runLoop_->release();
        runLoop_ = nullptr;
        return kResultFalse;
    }
    // Without the descriptor's handler the timer still idles the editor.
    runLoop_->registerEventHandler(this, editor_.fileDescriptor());
    attached_ = true;
    link_.shown(true);
    return kResultOk;
}

tresult PLUGIN_API PlugView::removed() {
    if (!attached_) return kResultFalse;
    // Cleared before the teardown, so a timer or descriptor call arriving during it finds nothing
    // to idle.
    attached_ = false;
    link_.shown(false);
    if (runLoop_ != nullptr) {
        // Both registrations go before the editor closes, so the loop no longer watches its
        // descriptor.
        runLoop_->unregisterEventHandler(this);
        runLoop_->unregisterTimer(this);
        runLoop_->release();
        runLoop_ = nullptr;
    }
    editor_.close();
    return kResultOk;
}

tresult PLUGIN_API PlugView::onWheel(float) { return kResultFalse; }
tresult PLUGIN_API PlugView::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult PLUGIN_API PlugView::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult PLUGIN_API PlugView::getSize(ViewRect* size) {
    if (size == nullptr) return kInvalidArgument;
    std::uint32_t w = 0, h = 0;
    editor_.size(w, h);
    *size = {0, 0, static_cast<int32>(w), static_cast<int32>(h)};
    return kResultOk;
}

tresult PLUGIN_API PlugView::onSize(ViewRect* newSize) {
    if (newSize == nullptr || newSize->getWidth() <= 0 || newSize->getHeight() <= 0) return kInvalidArgument;
    editor_.setSize(static_cast<std::uint32_t>(newSize->getWidth()), static_cast<std::uint32_t>(newSize->getHeight()));
    return kResultOk;
}

tresult PLUGIN_API PlugView::onFocus(TBool) { return kResultOk; }

tresult PLUGIN_API PlugView::setFrame(IPlugFrame* frame) {
    if (frame == frame_) return kResultOk;
    if (frame != nullptr) frame->addRef();
    if (frame_ != nullptr) frame_->release();
    frame_ = frame;
    return kResultOk;
}

tresult PLUGIN_API PlugView::canResize() { return kResultTrue; }

tresult PLUGIN_API PlugView::checkSizeConstraint(ViewRect* rect) {
    if (rect == nullptr) return kInvalidArgument;
    // A negative extent cast straight to unsigned would become a huge size, so it is passed as 0.
    std::uint32_t w = rect->getWidth() > 0 ? static_cast<std::uint32_t>(rect->getWidth()) : 0;
    std::uint32_t h = rect->getHeight() > 0 ? static_cast<std::uint32_t>(rect->getHeight()) : 0;
    editor_.constrainSize(w, h);
    // The top left corner stays. A rect from 100 to 500 whose width of 400 is raised to 640 gets
    // its right edge at 740.
    rect->right = rect->left + static_cast<int32>(w);
    rect->bottom = rect->top + static_cast<int32>(h);
    return kResultTrue;
}

tresult PLUGIN_API PlugView::setContentScaleFactor(ScaleFactor factor) {
    // Written as a negation so that NaN is refused too.
    if (!(factor > 0.0f) || factor > 16.0f) return kInvalidArgument;
    // The host's scale holds from now on, even one the editor has already
    // (else it would follow the screen's).
    const bool changed = static_cast<double>(factor) != editor_.scale();
    editor_.setScale(factor);
    if (changed && attached_ && frame_ != nullptr) {
        ViewRect wanted{};
        getSize(&wanted);
        frame_->resizeView(this, &wanted);
    }
    return kResultOk;
}

void PLUGIN_API PlugView::onFDIsSet(linux_ui::FileDescriptor) { idle(); }

void PLUGIN_API PlugView::onTimer() { idle(); }

void PlugView::idle() {
    if (attached_) editor_.idle();
}

void PlugView::idling() {
    const double rate = rateOrDefault(sampleRate_.load(std::memory_order_relaxed));
    if (rate != shownRate_) {
        shownRate_ = rate;
        editor_.setSampleRate(rate);
    }
}

// The controller's own value moves with the gesture, as a host expects; the
// host takes the change to the processor.
void PlugView::beginEdit(std::uint32_t id) {
    if (IComponentHandler* handler = link_.handler()) handler->beginEdit(id);
}

void PlugView::performEdit(std::uint32_t id, double value) {
    // This comes back through the link's parameterChanged, so every open view, this one included,
    // gets the value before the host hears of it.
    controller_.setParamNormalized(id, value);
    if (IComponentHandler* handler = link_.handler()) handler->performEdit(id, value);
}

void PlugView::endEdit(std::uint32_t id) {
    if (IComponentHandler* handler = link_.handler()) handler->endEdit(id);
}

bool PlugView::readLevels(LevelReading& levels) {
    levels = link_.readLevels();
    return true;
}

}  // namespace ferrowind::vst3

/*
 * Holds the host's handler and context by reference and passes parameter changes on to the open
 * views. Where the editor is not built, createView gives null and parameterChanged does nothing,
 * so callers need no condition of their own.
 */
#include "vst3/editor_link.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(FERROWIND_VST3_EDITOR)
#include "vst3/editor_view.h"
#endif

namespace ferrowind::vst3 {

EditorLink::~EditorLink() {
    setHandler(nullptr);
    setHostContext(nullptr);
}

void EditorLink::setHandler(IComponentHandler* handler) {
    if (handler == handler_) return;
    // The new reference is taken before the old one is dropped, in case releasing the old object
    // would take the new one with it.
    if (handler != nullptr) handler->addRef();
    if (handler_ != nullptr) handler_->release();
    handler_ = handler;
}

void EditorLink::setHostContext(FUnknown* context) {
    if (context == context_) return;
    if (context != nullptr) context->addRef();
    if (context_ != nullptr) context_->release();
    context_ = context;
}

#if defined(FERROWIND_VST3_EDITOR)
IPlugView* EditorLink::createView(IEditController& controller, FIDString name, const std::atomic<double>& sampleRate) {
    if (name == nullptr || std::strcmp(name, kEditorViewName) != 0) return nullptr;
    return new (std::nothrow) PlugView(controller, *this, sampleRate);
}

void EditorLink::parameterChanged(ParamID id, ParamValue value) {
    for (PlugView* view : views_) view->parameterChanged(id, value);
}
#else
IPlugView* EditorLink::createView(IEditController&, FIDString, const std::atomic<double>&) { return nullptr; }

void EditorLink::parameterChanged(ParamID, ParamValue) {}
#endif

void EditorLink::remove(PlugView* view) { views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end()); }

}  // namespace ferrowind::vst3

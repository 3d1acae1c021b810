#include "tools/render/plugin_host.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>

#include "core/identity.h"
#include "core/version.h"
#include "platform/vst2/opcodes.h"
#include "tools/render/describe_id.h"
#include "tools/render/host_answers.h"
#include "tools/render/render_error.h"

namespace ferrowind::render {

namespace {

constexpr const char* kHostVendor = ferrowind::identity::kVendor;
constexpr const char* kHostProduct = "ferrowind-render";
constexpr VstIntPtr kHostVendorVersion = ferrowind::kVstVendorVersion;  // the renderer's own, in VST's form
constexpr VstIntPtr kProcessPrecision32 = 0;
constexpr VstIntPtr kProcessPrecision64 = 1;

// Copies text into a host-supplied buffer of at most 'limit' characters and a terminator.
void copyText(void* ptr, const char* text, std::size_t limit) {
    if (ptr == nullptr) return;
    auto* out = static_cast<char*>(ptr);
    std::size_t n = 0;
    for (; n < limit && text[n] != '\0'; ++n) out[n] = text[n];
    std::memset(out + n, 0, limit + 1 - n);
}

VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 /*index*/, VstIntPtr /*value*/,
                                   void* ptr, float /*opt*/) {
    switch (opcode) {
        case audioMasterVersion:
            return kVstVersion;
        case audioMasterGetSampleRate:
            return static_cast<VstIntPtr>(answersFor(effect).sampleRate);
        case audioMasterGetBlockSize:
            return answersFor(effect).blockSize;
        case audioMasterGetVendorString:
            copyText(ptr, kHostVendor, kVstMaxVendorStrLen);
            return 1;
        case audioMasterGetProductString:
            copyText(ptr, kHostProduct, kVstMaxProductStrLen);
            return 1;
        case audioMasterGetVendorVersion:
            return kHostVendorVersion;
        default:
            return 0;  // not supported, not known
    }
}

// dlerror()'s text without the path it repeats at its start.
std::string loadError(const std::string& path) {
    const char* raw = dlerror();
    std::string message = raw ? raw : "unknown error";
    if (message.starts_with(path + ": ")) message.erase(0, path.size() + 2);
    return message;
}

}  // namespace

void PluginInstance::LibraryCloser::operator()(void* handle) const { dlclose(handle); }

// A refused plug-in is never closed through its dispatcher (it may have none,
// or a record that is not an AEffect); its library is unloaded as the handle goes.
PluginInstance::PluginInstance(const std::string& path) : path_(path) {
    // A bare file name would make dlopen search the library path instead of
    // the current directory.
    const std::string loadPath = path.find('/') == std::string::npos ? "./" + path : path;
    library_.reset(dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (library_ == nullptr)
        throw RenderError("cannot load plug-in " + inQuotes(path) + ": " + loadError(loadPath));

    void* entry = dlsym(library_.get(), "VSTPluginMain");
    if (entry == nullptr) entry = dlsym(library_.get(), "main");
    if (entry == nullptr)
        throw RenderError(inQuotes(path) + " is not a VST 2.4 plug-in: it exports neither VSTPluginMain nor main");
    effect_ = reinterpret_cast<VstPluginMainProc>(entry)(hostCallback);
    if (effect_ == nullptr)
        throw RenderError("plug-in " + inQuotes(path) + " created no instance: its entry returned null");
    if (effect_->magic != kEffectMagic) {
        // Not an AEffect: nothing in it can be trusted, not even its dispatcher.
        throw RenderError(inQuotes(path) + " is not a VST 2.4 plug-in: its entry returned a record with magic " +
                          describeId(effect_->magic) + " instead of " + describeId(kEffectMagic));
    }
    if (effect_->dispatcher == nullptr || effect_->setParameter == nullptr || effect_->getParameter == nullptr)
        throw RenderError(inQuotes(path) + " is not a usable VST 2.4 plug-in: its AEffect lacks a dispatcher or "
                                           "parameter functions");
    if (effect_->numParams < 0 || effect_->numInputs < 0 || effect_->numOutputs < 0)
        throw RenderError("plug-in " + inQuotes(path) + " reports a negative number of parameters or channels");
    dispatch(effOpen);
}

// The library closes after this body, with the handle.
PluginInstance::~PluginInstance() {
    if (resumed_) suspend();
    dispatch(effClose);
    forgetAnswers(effect_);
}

VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

// Plug-ins often write past the documented text limits, so every text comes
// into a generous zeroed buffer that is terminated whatever they do.
std::string PluginInstance::text(VstInt32 opcode, VstInt32 index) {
    char buffer[512] = {};
    dispatch(opcode, index, 0, buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

bool PluginInstance::hasChunks() const { return (effect_->flags & effFlagsProgramChunks) != 0; }
bool PluginInstance::canProcessFloat() const {
    return (effect_->flags & effFlagsCanReplacing) != 0 && effect_->processReplacing != nullptr;
}
bool PluginInstance::canProcessDouble() const {
    return (effect_->flags & effFlagsCanDoubleReplacing) != 0 && effect_->processDoubleReplacing != nullptr;
}

std::string PluginInstance::effectName() { return text(effGetEffectName); }
std::string PluginInstance::vendorString() { return text(effGetVendorString); }
std::string PluginInstance::productString() { return text(effGetProductString); }
VstIntPtr PluginInstance::vendorVersion() { return dispatch(effGetVendorVersion); }

std::string PluginInstance::displayName() {
    std::string name = effectName();
    return name.empty() ? std::filesystem::path(path_).filename().string() : name;
}

std::string PluginInstance::parameterName(int index) { return text(effGetParamName, index); }
std::string PluginInstance::parameterLabel(int index) { return text(effGetParamLabel, index); }
std::string PluginInstance::parameterDisplay(int index) { return text(effGetParamDisplay, index); }
float PluginInstance::parameter(int index) { return effect_->getParameter(effect_, index); }
void PluginInstance::setParameter(int index, float value) { effect_->setParameter(effect_, index, value); }

std::string PluginInstance::programName() { return text(effGetProgramName); }
void PluginInstance::setProgramName(const std::string& name) {
    char buffer[kVstMaxProgNameLen + 1] = {};
    copyText(buffer, name.c_str(), kVstMaxProgNameLen);
    dispatch(effSetProgramName, 0, 0, buffer);
}

std::vector<std::uint8_t> PluginInstance::chunk() {
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 1, 0, &data);
    if (size <= 0 || data == nullptr)
        throw RenderError("plug-in " + inQuotes(displayName()) + " gave no state to save (effGetChunk answered " +
                          std::to_string(size) + ")");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return {bytes, bytes + size};
}

void PluginInstance::setChunk(const std::vector<std::uint8_t>& data) {
    // The plug-in gets its own copy, at least as long as the state it gives
    // itself: one that reads a fixed-size state from a shorter block then
    // reads zeros instead of running past the end. It is told the true size.
    void* current = nullptr;
    const VstIntPtr currentSize = dispatch(effGetChunk, 1, 0, &current);
    std::vector<std::uint8_t> copy = data;
    if (currentSize > 0 && static_cast<std::size_t>(currentSize) > copy.size())
        copy.resize(static_cast<std::size_t>(currentSize), 0);
    dispatch(effSetChunk, 1, static_cast<VstIntPtr>(data.size()), copy.data());
}

void PluginInstance::configure(double sampleRate, int blockSize) {
    setAnswers(effect_, {sampleRate, blockSize});
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);
}

void PluginInstance::resume(bool doublePrecision) {
    dispatch(effSetProcessPrecision, 0, doublePrecision ? kProcessPrecision64 : kProcessPrecision32);
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    resumed_ = true;
}

void PluginInstance::suspend() {
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    resumed_ = false;
}

void PluginInstance::processFloat(float** inputs, float** outputs, int frames) {
    effect_->processReplacing(effect_, inputs, outputs, frames);
}
void PluginInstance::processDouble(double** inputs, double** outputs, int frames) {
    effect_->processDoubleReplacing(effect_, inputs, outputs, frames);
}

}  // namespace ferrowind::render

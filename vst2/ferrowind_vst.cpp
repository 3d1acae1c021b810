// Ferrowind's answers to the host: construction, processing, parameters and
// their texts, the state chunk and the identity.
#include "vst2/ferrowind_vst.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "core/identity.h"
#include "core/parameter_state.h"
#include "core/version.h"
#include "platform/vst2/vst_strings.h"

namespace ferrowind::vst2 {
namespace {

constexpr VstInt32 kParameterCount = ferrowind::kParameterCount;

// Negative indices count as out of range like any past the last.
bool validIndex(VstInt32 index) { return static_cast<std::uint32_t>(index) < kParameterCount; }

}  // namespace

Ferrowind::Ferrowind(audioMasterCallback host)
    : AudioEffectX(host, 0, kParameterCount), canDoSet(), core_() {
    canDoSet.insert("plugAsChannelInsert");
    canDoSet.insert("plugAsSend");
    canDoSet.insert("x2in2out");
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(fourCharCode(identity::kVst2UniqueId[0], identity::kVst2UniqueId[1], identity::kVst2UniqueId[2],
                             identity::kVst2UniqueId[3]));
    canProcessReplacing();
    canDoubleReplacing();
    programsAreChunks();
    vst_strncpy(programName, "Default", kVstMaxProgNameLen);
}

Ferrowind::~Ferrowind() = default;

void Ferrowind::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    core_.processFloatBlock(inputs, outputs, sampleFrames, static_cast<double>(getSampleRate()));
}

void Ferrowind::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {
    core_.processDoubleBlock(inputs, outputs, sampleFrames, static_cast<double>(getSampleRate()));
}

void Ferrowind::setParameter(VstInt32 index, float value) {
    if (validIndex(index)) core_.parameters.set(index, ferrowind::limitParameter(value));
}

float Ferrowind::getParameter(VstInt32 index) { return validIndex(index) ? core_.parameters.get(index) : 0.0f; }

void Ferrowind::setProgramName(char* name) {
    if (name != nullptr) vst_strncpy(programName, name, kVstMaxProgNameLen);
}

void Ferrowind::getProgramName(char* name) { vst_strncpy(name, programName, kVstMaxProgNameLen); }

void Ferrowind::getParameterLabel(VstInt32 index, char* label) {
    if (validIndex(index)) vst_strncpy(label, "", kVstMaxParamStrLen);
}

void Ferrowind::getParameterDisplay(VstInt32 index, char* text) {
    if (validIndex(index)) float2string(core_.parameters.get(index), text, kVstMaxParamStrLen);
}

void Ferrowind::getParameterName(VstInt32 index, char* text) {
    if (validIndex(index)) vst_strncpy(text, ferrowind::kParameterNames[index], kVstMaxParamStrLen);
}

// The chunk is the state every format saves (core/parameter_state.h).
VstInt32 Ferrowind::getChunk(void** data, bool) {
    if (data == nullptr) return 0;
    const std::size_t size = ferrowind::saveState(ferrowind::stateValuesOf(core_.parameters), chunk_);
    *data = chunk_;
    return static_cast<VstInt32>(size);
}

VstInt32 Ferrowind::setChunk(void* data, VstInt32 byteSize, bool) {
    // A truncated preset must not half-restore the plug-in, and nothing past
    // the bytes the host gave may be read.
    if (data == nullptr || byteSize <= 0) return 0;
    ferrowind::StateValues values;
    // The ten values are the first 40 bytes, whatever follows them: this
    // format holds no other value, and a session's chunk with bytes after
    // the ten has always restored them.
    const std::span bytes(static_cast<const unsigned char*>(data),
                          std::min(static_cast<std::size_t>(byteSize), ferrowind::kStateSize));
    if (ferrowind::loadState(bytes, values) == ferrowind::StateLoad::loaded)
        ferrowind::storeBandValues(core_.parameters, values);
    return 0;
}

// A null buffer gets nothing, so the answer is false there.
bool Ferrowind::getEffectName(char* name) {
    vst_strncpy(name, identity::kName, kVstMaxEffectNameLen);
    return name != nullptr;
}

bool Ferrowind::getVendorString(char* text) {
    vst_strncpy(text, identity::kVendor, kVstMaxVendorStrLen);
    return text != nullptr;
}

bool Ferrowind::getProductString(char* text) {
    vst_strncpy(text, identity::kProduct, kVstMaxProductStrLen);
    return text != nullptr;
}

VstInt32 Ferrowind::getVendorVersion() { return ferrowind::kVstVendorVersion; }

// Only an exact, whole, case-sensitive match answers 1; never 0.
VstInt32 Ferrowind::canDo(char* text) {
    if (text == nullptr) return -1;
    return canDoSet.find(std::string_view(text)) != canDoSet.end() ? 1 : -1;
}

VstPlugCategory Ferrowind::getPlugCategory() { return kPlugCategEffect; }

}  // namespace ferrowind::vst2

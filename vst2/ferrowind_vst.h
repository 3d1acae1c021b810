// The Ferrowind VST 2.4 plug-in object: a thin map from the host's calls onto
// the signal core. One instance owns its SignalCore, program name and
// capability set; nothing is shared between instances. No operation calls the
// host. The two processing operations run on the audio thread and allocate
// nothing, lock nothing and make no system call.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "core/parameter_state.h"
#include "core/signal_core.h"
#include "platform/vst2/audioeffectx.h"

namespace ferrowind::vst2 {

class Ferrowind : public AudioEffectX {
public:
    // [control thread] Expects zero-filled storage (createEffectInstance).
    explicit Ferrowind(audioMasterCallback host);
    ~Ferrowind() override;

    // [audio thread] The host's channel pointers and count go to the core
    // unchanged, with the current rate widened to double.
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override;

    // [any thread] Band parameter indices only. Values are limited into 0..1 when
    // stored, a NaN is stored as 0, so the host never reads back a value the
    // core would not use.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;

    // [control thread] Text operations; a null buffer is left alone.
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;

    // [control thread] The block is this object's own, refilled on each call
    // and valid until the next call or the object's end.
    VstInt32 getChunk(void** data, bool isPreset) override;
    // [control thread] The state rule of core/parameter_state.h: a chunk too
    // short for the band values, or a malformed one, changes nothing.
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

    // [control thread]
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    VstPlugCategory getPlugCategory() override;

private:
    char programName[kVstMaxProgNameLen + 1];
    // Transparent comparison: a lookup takes the host's text as a view, so it
    // cannot allocate or throw; the order is still byte-wise.
    std::set<std::string, std::less<>> canDoSet;
    ferrowind::SignalCore core_;
    unsigned char chunk_[ferrowind::kMaxStateSize];
};

}  // namespace ferrowind::vst2

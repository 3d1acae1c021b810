// Stands in for the VST 2.4 SDK on this platform: AudioEffectX, the 2.x
// extension of AudioEffect. Its dispatcher answers the 2.x opcodes, asking
// the plug-in only for its identity, category and capabilities; every opcode
// it does not name answers 0.
#pragma once

#include "platform/vst2/audioeffect.h"

class AudioEffectX : public AudioEffect {
public:
    // [control thread]
    AudioEffectX(audioMasterCallback host, VstInt32 programs, VstInt32 params) : AudioEffect(host, programs, params) {}

    // Virtual operations added here, in slot order. [control thread] The text
    // operations answer true when they wrote the text.
    virtual bool getEffectName(char* name);     // at most kVstMaxEffectNameLen characters
    virtual bool getVendorString(char* text);   // at most kVstMaxVendorStrLen
    virtual bool getProductString(char* text);  // at most kVstMaxProductStrLen
    virtual VstInt32 getVendorVersion();
    // 1 yes, -1 no, 0 cannot tell (the default).
    virtual VstInt32 canDo(char* text);
    virtual VstPlugCategory getPlugCategory();

    // [control thread] Asks canDo("receiveVstMidiEvent") and tells the host
    // that events are wanted only if the answer is 1.
    void resume() override;

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
};

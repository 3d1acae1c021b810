// Stands in for the VST 2.4 SDK on this platform: AudioEffectX's defaults and
// the 2.x dispatcher.
#include "platform/vst2/audioeffectx.h"

bool AudioEffectX::getEffectName(char*) { return false; }
bool AudioEffectX::getVendorString(char*) { return false; }
bool AudioEffectX::getProductString(char*) { return false; }
VstInt32 AudioEffectX::getVendorVersion() { return 0; }
VstInt32 AudioEffectX::canDo(char*) { return 0; }
VstPlugCategory AudioEffectX::getPlugCategory() { return kPlugCategUnknown; }

void AudioEffectX::resume() {
    char midi[] = "receiveVstMidiEvent";
    if (canDo(midi) == 1 && audioMaster != nullptr) audioMaster(&cEffect, audioMasterWantMidi, 0, 1, nullptr, 0.0f);
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        case effCanBeAutomated: return 1;  // every index
        case effGetPlugCategory: return getPlugCategory();
        case effGetEffectName: return getEffectName(text) ? 1 : 0;
        case effGetVendorString: return getVendorString(text) ? 1 : 0;
        case effGetProductString: return getProductString(text) ? 1 : 0;
        case effGetVendorVersion: return getVendorVersion();
        case effCanDo: return canDo(text);
        case effGetVstVersion: return kVstVersion;
        case effGetCurrentMidiProgram: return -1;  // no MIDI programs
        case effGetSpeakerArrangement: {
            // value and ptr each point to where the host wants an arrangement:
            // there is none to give.
            auto* in = reinterpret_cast<VstSpeakerArrangement**>(value);
            auto* out = static_cast<VstSpeakerArrangement**>(ptr);
            if (in != nullptr) *in = nullptr;
            if (out != nullptr) *out = nullptr;
            return 0;
        }
        case effSetTotalSampleToProcess: return value;
        // No bypass of its own, no tail, no parameter properties; either
        // precision is processed as it comes.
        case effSetBypass:
        case effGetTailSize:
        case effGetParameterProperties:
        case effSetProcessPrecision: return 0;
        default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

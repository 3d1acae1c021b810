// Stands in for the VST 2.4 SDK on this platform: AudioEffect's record
// defaults, its static entries, the 1.0 dispatcher and the display text.
#include "platform/vst2/audioeffect.h"

#include <cstdint>

#include "core/parameter_text.h"
#include "platform/vst2/vst_strings.h"

namespace {

// The cast is exact because the constructor stores its own AudioEffect pointer in the void field.
// Storing a derived class's pointer there instead could give a different address under multiple
// inheritance.
AudioEffect* objectOf(AEffect* effect) { return static_cast<AudioEffect*>(effect->object); }

// No exception leaves through the interface: a host cannot catch ours.
VstIntPtr VSTCALLBACK dispatchEntry(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt) {
    try {
        // The call is virtual, so the most derived dispatcher sees the opcode first. After
        // effClose both the object and the record inside it are gone, so the answer is passed on
        // without touching effect again.
        return objectOf(effect)->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        // The host sees the same 0 that an unhandled opcode gives.
        return 0;
    }
}

// The old accumulating form. Hosts of 2.4 call processReplacing; one that
// still calls this gets its outputs back as they were, never a replaced block
// where it expects a sum.
void VSTCALLBACK processEntry(AEffect*, float**, float**, VstInt32) {}

void VSTCALLBACK processReplacingEntry(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    objectOf(effect)->processReplacing(inputs, outputs, frames);
}

void VSTCALLBACK processDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs, VstInt32 frames) {
    objectOf(effect)->processDoubleReplacing(inputs, outputs, frames);
}

void VSTCALLBACK setParameterEntry(AEffect* effect, VstInt32 index, float value) {
    objectOf(effect)->setParameter(index, value);
}

float VSTCALLBACK getParameterEntry(AEffect* effect, VstInt32 index) { return objectOf(effect)->getParameter(index); }

}  // namespace

// Value-initialising cEffect zeroes the fields not assigned below, such as flags, initialDelay and
// uniqueID. The program and parameter counts are held twice: the members serve this class, the
// record's copies are what the host reads, and changing one leaves the other as it was.
AudioEffect::AudioEffect(audioMasterCallback host, VstInt32 programs, VstInt32 params)
    : audioMaster(host),
      cEffect{},
      numPrograms(programs),
      numParams(params),
      curProgram(0),
      sampleRate_(44100.0f),
      blockSize_(1024) {
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
    cEffect.processDoubleReplacing = processDoubleReplacingEntry;
}

AudioEffect::~AudioEffect() = default;

void AudioEffect::processDoubleReplacing(double**, double**, VstInt32) {}
void AudioEffect::setParameter(VstInt32, float) {}
float AudioEffect::getParameter(VstInt32) { return 0.0f; }
void AudioEffect::setProgramName(char*) {}
// Clears all 25 bytes of the name, so the host reads an empty text; the default label, display and
// parameter name operations leave the buffer untouched.
void AudioEffect::getProgramName(char* name) { vst_strncpy(name, "", kVstMaxProgNameLen); }
void AudioEffect::getParameterLabel(VstInt32, char*) {}
void AudioEffect::getParameterDisplay(VstInt32, char*) {}
void AudioEffect::getParameterName(VstInt32, char*) {}
VstInt32 AudioEffect::getChunk(void**, bool) { return 0; }
VstInt32 AudioEffect::setChunk(void*, VstInt32, bool) { return 0; }

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        case effOpen: open(); break;
        case effClose:
            close();
            // The object must have been created with new. The virtual destructor runs the derived
            // part too, and the host's AEffect dies with it because cEffect is a member. Returning
            // at once keeps any member from being read afterwards.
            delete this;
            return 1;
        case effSetProgram:
            // The range is tested at pointer width before narrowing, so a large 64-bit value
            // cannot wrap into a valid program. With 4 programs, 0 to 3 are taken and anything
            // else leaves the current one.
            if (value >= 0 && value < numPrograms) curProgram = static_cast<VstInt32>(value);
            break;
        case effGetProgram: return curProgram;
        case effSetProgramName: setProgramName(text); break;
        case effGetProgramName: getProgramName(text); break;
        case effGetParamLabel: getParameterLabel(index, text); break;
        case effGetParamDisplay: getParameterDisplay(index, text); break;
        case effGetParamName: getParameterName(index, text); break;
        // The rate travels in the float argument, while the block size below travels in value.
        case effSetSampleRate: setSampleRate(opt); break;
        case effSetBlockSize: setBlockSize(static_cast<VstInt32>(value)); break;
        case effMainsChanged:
            if (value != 0)
                resume();
            else
                suspend();
            break;
        case effIdentify: return fourCharCode('N', 'v', 'E', 'f');
        // A nonzero index is passed on as isPreset; ptr is where the block's address goes, and the
        // answer is its size.
        case effGetChunk: return getChunk(static_cast<void**>(ptr), index != 0);
        case effSetChunk: return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
        default: break;  // the editor opcodes among them: there is no editor
    }
    return 0;
}

// The SDK's eight characters of digits, cut, not rounded: the one
// implementation of that display, which the other formats show too.
void AudioEffect::float2string(float value, char* text, VstInt32 maxLen) {
    if (text == nullptr || maxLen < 0) return;
    char out[ferrowind::kParameterTextSize];
    ferrowind::formatParameterValue(value, out);
    vst_strncpy(text, out, static_cast<std::size_t>(maxLen));
}

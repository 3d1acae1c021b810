// A VST 2.4 plug-in whose identity the fuzzer chooses (fuzz_probe.h): the
// renderer restores presets into it, looks up its parameters by name and
// index and lists it. It keeps what the host gives it, so the host can read
// back through the same interface whether a preset arrived whole: every
// parameter value, the chunk byte for byte, the program name.
#include <new>
#include <vector>

#include "fuzz_probe.h"
#include "platform/vst2/opcodes.h"
#include "platform/vst2/vst_strings.h"

using ferrowind::fuzzing::ProbeIdentity;

namespace {

// One copy serves every instance in the loaded library. VSTPluginMain takes the counts, IDs and
// flags from it once, but the dispatcher reads the names from it at each call, so a later change
// shows in open instances' names and not in their numParams.
ProbeIdentity identity;

// One heap block per instance. The host sees just the AEffect inside it, whose object field leads
// back to the block.
struct Probe {
    AEffect effect{};
    std::vector<float> values;
    std::vector<unsigned char> chunk;
    char programName[kVstMaxProgNameLen + 1] = "Init";
};

Probe* probeOf(AEffect* effect) { return static_cast<Probe*>(effect->object); }

VstIntPtr VSTCALLBACK dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float) {
    Probe& p = *probeOf(effect);
    char* text = static_cast<char*>(ptr);
    const bool inRange = index >= 0 && index < effect->numParams;
    switch (opcode) {
        case effClose:
            // The AEffect lives inside the Probe, so the host's pointer dies here too.
            delete &p;
            return 1;
        case effGetParamName:
            // An index out of range leaves the host's text untouched. The limit is the full 31
            // characters, more than kVstMaxParamStrLen, so the host's buffer must have room for
            // them.
            if (inRange) vst_strncpy(text, identity.names[index], ferrowind::fuzzing::kProbeNameSize - 1);
            return 0;
        case effGetParamLabel:
            if (inRange) vst_strncpy(text, "dB", kVstMaxParamStrLen);
            return 0;
        case effGetParamDisplay:
            if (inRange) vst_strncpy(text, p.values[index] >= 0.5f ? "high" : "low", kVstMaxParamStrLen);
            return 0;
        case effGetProgramName:
            vst_strncpy(text, p.programName, kVstMaxProgNameLen);
            return 0;
        case effSetProgramName:
            vst_strncpy(p.programName, text, kVstMaxProgNameLen);
            return 0;
        case effGetChunk:
            // With no chunk the host's pointer stays unwritten, so the size of 0 is its only sign.
            if (p.chunk.empty()) return 0;
            *static_cast<void**>(ptr) = p.chunk.data();
            // The host gets the probe's own storage, good until the next effSetChunk or effClose.
            return static_cast<VstIntPtr>(p.chunk.size());
        case effSetChunk: {
            // Exactly the bytes it is told of, none beyond.
            const auto* bytes = static_cast<const unsigned char*>(ptr);
            // Zero bytes pass even with a null pointer and empty the chunk; a refused call keeps
            // the old one. Both answer 0.
            if (value < 0 || (value > 0 && bytes == nullptr)) return 0;
            p.chunk.assign(bytes, bytes + value);
            return 0;
        }
        case effGetEffectName:
            vst_strncpy(text, identity.effectName, kVstMaxEffectNameLen);
            return identity.effectName[0] != '\0';
        case effGetVendorString:
            vst_strncpy(text, "Ferrowind fuzzing", kVstMaxVendorStrLen);
            return 1;
        case effGetProductString:
            vst_strncpy(text, "Renderer fuzz probe", kVstMaxProductStrLen);
            return 1;
        case effGetVendorVersion:
            return 1;
        case effGetVstVersion:
            return kVstVersion;
        default:
            return 0;
    }
}

void VSTCALLBACK setParameter(AEffect* effect, VstInt32 index, float value) {
    // Stored without limiting, so the value reads back bit for bit.
    if (index >= 0 && index < effect->numParams) probeOf(effect)->values[index] = value;
}
float VSTCALLBACK getParameter(AEffect* effect, VstInt32 index) {
    return index >= 0 && index < effect->numParams ? probeOf(effect)->values[index] : 0.0f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ferrowindFuzzProbeIdentity(const ProbeIdentity& next) {
    // Copied whole, so the caller may reuse its own struct. It has to come before VSTPluginMain to
    // shape the new instance.
    identity = next;
}

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
    auto* p = new (std::nothrow) Probe;
    if (p == nullptr) return nullptr;
    // As many values as numParams below, which is what the index checks rely on.
    p->values.assign(static_cast<std::size_t>(identity.parameterCount), 0.25f);
    p->chunk.assign(static_cast<std::size_t>(identity.chunkSize), 0x5A);
    AEffect& e = p->effect;
    e.magic = kEffectMagic;
    e.dispatcher = dispatcher;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.numParams = identity.parameterCount;
    e.numInputs = 2;
    e.numOutputs = 2;
    // The flag only announces chunks; the dispatcher answers the chunk opcodes without it.
    e.flags = effFlagsCanReplacing | (identity.programChunks ? effFlagsProgramChunks : 0);
    e.ioRatio = 1.0f;
    e.object = p;
    e.uniqueID = identity.uniqueID;
    e.version = identity.version;
    return &e;
}

/*
 * Connects the signal core to the platform's effect base class. It publishes the core's parameter
 * table as indexed global parameters and supplies the kernels that process the channels. Values
 * live in the base's global element, which the constructor fills and the kernels read back on each
 * Process call, so a parameter change needs no code here.
 */
#include "au/ferrowind.h"

#include "au/parameter_names.h"
#include "core/adapter.h"

namespace ferrowind::au {

// Hosts read the version from Info.plist before they open the effect and
// from Version() after; the build packs the first, the core the second.
static_assert(ferrowind::kAudioUnitVersion == FERROWIND_AU_PLIST_VERSION,
              "Info.plist and Version() must give the same packed version");

Ferrowind::Ferrowind(AudioComponentInstance component) : AUEffectBase(component, true) {
    // Globals() needs the elements to exist, and SetParameter needs the indexed storage, so these
    // steps keep their order.
    CreateElements();
    Globals()->UseIndexedParameters(ferrowind::kParameterCount);
    for (AudioUnitParameterID id = 0; id < ferrowind::kParameterCount; ++id)
        SetParameter(id, ferrowind::kParameterTable[id].defaultValue);
}

OSStatus Ferrowind::Initialize() {
    const OSStatus result = AUEffectBase::Initialize();
    // A kernel's state is undefined until its first reset, so this must precede any processing; a
    // failed initialize returns its error with no reset.
    if (result == noErr) Reset(kAudioUnitScope_Global, 0);
    return result;
}

OSStatus Ferrowind::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                     AudioUnitParameterInfo& outParameterInfo) {
    // Set before any check: a refused call still leaves these two flags.
    outParameterInfo.flags = kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_IsReadable;
    if (inScope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidParameter;
    const int row = ferrowind::bandParameterOf(inParameterID, ferrowind::kAudioUnit);
    if (row < 0) return kAudioUnitErr_InvalidParameter;
    const ferrowind::ParameterDefinition& p = ferrowind::kParameterTable[row];
    const CFStringRef name = kParameterNameTable[row];
    outParameterInfo.cfNameString = name;
    // The flag that would make the caller release the name stays unset, because the string is a
    // constant shared by every call.
    outParameterInfo.flags |= kAudioUnitParameterFlag_HasCFNameString;
    CFStringGetCString(name, outParameterInfo.name, sizeof outParameterInfo.name, kCFStringEncodingUTF8);
    outParameterInfo.unit = kAudioUnitParameterUnit_Generic;
    outParameterInfo.minValue = p.minimum;
    outParameterInfo.maxValue = p.maximum;
    outParameterInfo.defaultValue = p.defaultValue;
    return noErr;
}

OSStatus Ferrowind::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
    return kAudioUnitErr_InvalidProperty;
}

Float64 Ferrowind::GetLatency() { return 0.0; }

Float64 Ferrowind::GetTailTime() { return 0.0; }

AUKernelBase* Ferrowind::NewKernel() { return new FerrowindKernel(this); }

}  // namespace ferrowind::au

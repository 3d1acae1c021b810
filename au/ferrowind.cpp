/*
 * Sets up the effect's parameter table, describes the parameters to the host and supplies the
 * kernels that do the audio work. Values written through the platform's table are what the kernels
 * later read back, so no copy is held here. Property calls go to the base class unchanged.
 * Initialize must succeed before kernels are fit to process.
 */
#include "au/ferrowind.h"

#include "au/parameter_names.h"

namespace ferrowind::au {

// Hosts read the version from Info.plist before they open the effect and
// from Version() after; the build packs the first, the core the second.
static_assert(ferrowind::kAudioUnitVersion == FERROWIND_AU_PLIST_VERSION,
              "Info.plist and Version() must give the same packed version");

Ferrowind::Ferrowind(AudioComponentInstance component) : AUEffectBase(component, true) {
    CreateElements();
    // Needs the global element made by CreateElements, and sizes its table before the loop stores
    // IDs 0 to 9.
    Globals()->UseIndexedParameters(ferrowind::kParameterCount);
    for (AudioUnitParameterID id = 0; id < ferrowind::kParameterCount; ++id)
        SetParameter(id, ferrowind::kParameterDefault);
}

OSStatus Ferrowind::Initialize() {
    const OSStatus result = AUEffectBase::Initialize();
    // Kernel state is undefined until this first reset, so it must follow the base call that
    // creates the kernels; a failed start skips it and returns the base's error.
    if (result == noErr) Reset(kAudioUnitScope_Global, 0);
    return result;
}

OSStatus Ferrowind::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                    UInt32& outDataSize, Boolean& outWritable) {
    return AUEffectBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus Ferrowind::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                void* outData) {
    return AUEffectBase::GetProperty(id, scope, element, outData);
}

OSStatus Ferrowind::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                     AudioUnitParameterInfo& outParameterInfo) {
    // Set before any check: a refused call still leaves these two flags.
    outParameterInfo.flags = kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_IsReadable;
    if (inScope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidParameter;
    // IDs are unsigned, so this one test bounds the index below: 9 passes, 10 is refused.
    if (inParameterID >= kParameterNameTable.size()) return kAudioUnitErr_InvalidParameter;
    const CFStringRef name = kParameterNameTable[inParameterID];
    // Handed out without the release flag, since the host must not release a constant string.
    outParameterInfo.cfNameString = name;
    outParameterInfo.flags |= kAudioUnitParameterFlag_HasCFNameString;
    CFStringGetCString(name, outParameterInfo.name, sizeof outParameterInfo.name, kCFStringEncodingUTF8);
    outParameterInfo.unit = kAudioUnitParameterUnit_Generic;
    outParameterInfo.minValue = 0.0f;
    outParameterInfo.maxValue = 1.0f;
    outParameterInfo.defaultValue = ferrowind::kParameterDefault;
    return noErr;
}

OSStatus Ferrowind::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
    return kAudioUnitErr_InvalidProperty;
}

Float64 Ferrowind::GetLatency() { return (1.0 / GetSampleRate()) * 0.0; }

Float64 Ferrowind::GetTailTime() { return (1.0 / GetSampleRate()) * 0.0; }

// The caller owns the kernel, which keeps the effect's pointer to fetch the rate and values.
AUKernelBase* Ferrowind::NewKernel() { return new FerrowindKernel(this); }

}  // namespace ferrowind::au

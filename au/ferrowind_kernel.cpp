#include "au/ferrowind.h"

#include "core/mono_channel.h"

namespace ferrowind::au {

void Ferrowind::FerrowindKernel::Reset() {
    ferrowind::clearState(state_);
    ferrowind::seed(state_.noise);
}

void Ferrowind::FerrowindKernel::Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess,
                                         UInt32 inStride, bool&) {
    // The rate and the values are read once per call, also for zero frames.
    const Float64 sampleRate = GetSampleRate();
    ferrowind::ParameterValues values;
    for (AudioUnitParameterID id = 0; id < ferrowind::kParameterCount; ++id) values[id] = GetParameter(id);
    // Values outside 0..1 and unusable rates are limited by the core.
    ferrowind::processMonoExtendedBlock(state_, values, sampleRate, inSourceP, inDestP, inFramesToProcess, inStride);
}

}  // namespace ferrowind::au

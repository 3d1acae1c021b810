// Stands in for the VST 3 SDK's IAudioProcessor on this platform: the
// processing setup, the audio buffers and the process call's record, and
// IProcessContextRequirements.
#pragma once

#include "platform/vst3/component.h"
#include "platform/vst3/parameter_changes.h"
#include "platform/vst3/speaker.h"

namespace ferrowind::vst3 {

using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using TSamples = int64;

enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };

inline constexpr uint32 kNoTail = 0;
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFF;

// Only pointers to these cross the interface here: the plug-in has no event
// bus and needs no transport information.
class IEventList;
struct ProcessContext;

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    uint64 silenceFlags;  // bit n: channel n is all zeros
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;  // 0: a call that only delivers parameter changes
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown {
public:
    // [control thread, while inactive] kResultTrue when the arrangement is
    // now current; otherwise kResultFalse, the plug-in keeping one of its own.
    virtual tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                  SpeakerArrangement* outputs, int32 numOuts) = 0;
    // [control thread]
    virtual tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) = 0;
    virtual tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 PLUGIN_API getLatencySamples() = 0;
    // [control thread, while inactive]
    virtual tresult PLUGIN_API setupProcessing(ProcessSetup* setup) = 0;
    // [control or audio thread]
    virtual tresult PLUGIN_API setProcessing(TBool state) = 0;
    // [audio thread]
    virtual tresult PLUGIN_API process(ProcessData* data) = 0;
    // [control thread]
    virtual uint32 PLUGIN_API getTailSamples() = 0;

    static constexpr Uid kIid{0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D};
};

class IProcessContextRequirements : public FUnknown {
public:
    // [control thread] A mask of the ProcessContext fields the plug-in uses.
    virtual uint32 PLUGIN_API getProcessContextRequirements() = 0;

    static constexpr Uid kIid{0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0};
};

// 64-bit fields are 8-aligned on x86-64 and on i386 Windows, 4-aligned on
// i386 Linux.
#if defined(__x86_64__) || defined(_M_X64)
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, outputs) == 32 &&
              offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, outputParameterChanges) == 48 && offsetof(ProcessData, inputEvents) == 56 &&
              offsetof(ProcessData, outputEvents) == 64 && offsetof(ProcessData, processContext) == 72);
#elif defined(_WIN32)
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
#elif defined(__i386__)
static_assert(sizeof(ProcessSetup) == 20 && offsetof(ProcessSetup, sampleRate) == 12);
static_assert(sizeof(AudioBusBuffers) == 16 && offsetof(AudioBusBuffers, silenceFlags) == 4 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 12);
#else
#error "only x86-64 and i386 layouts are checked"
#endif
#if !(defined(__x86_64__) || defined(_M_X64))
static_assert(sizeof(ProcessData) == 48 && offsetof(ProcessData, inputs) == 20 && offsetof(ProcessData, outputs) == 24 &&
              offsetof(ProcessData, inputParameterChanges) == 28 &&
              offsetof(ProcessData, outputParameterChanges) == 32 && offsetof(ProcessData, inputEvents) == 36 &&
              offsetof(ProcessData, outputEvents) == 40 && offsetof(ProcessData, processContext) == 44);
#endif
static_assert(offsetof(ProcessData, numSamples) == 8 && offsetof(ProcessData, numOutputs) == 16);

}  // namespace ferrowind::vst3

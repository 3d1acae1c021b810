// Ferrowind's answers to a VST 3 host: interfaces, buses, processing,
// parameters and their texts, and the state.
#include "vst3/ferrowind_vst3.h"

#include <cstring>

#include "core/parameter_state.h"
#include "core/parameter_text.h"
#include "vst3/automation.h"
#include "vst3/state_stream.h"
#include "vst3/text.h"

namespace ferrowind::vst3 {
namespace {

constexpr int32 kStateBytes = static_cast<int32>(kStateSize);

bool validParameter(ParamID id) { return id < ParamID(kParameterCount); }

bool isMainAudioBus(MediaType type, BusDirection dir, int32 index) {
    return type == kAudio && (dir == kInput || dir == kOutput) && index == 0;
}

SpeakerArrangement arrangementOf(int32 channels) { return channels == 1 ? kMono : kStereo; }

// The bus's channel pointers when it has all the channels asked for.
template <class Sample>
Sample* const* channelsOf(const AudioBusBuffers* buses, int32 count, int32 channels) {
    if (buses == nullptr || count < 1 || buses[0].numChannels < channels) return nullptr;
    Sample* const* pointers;
    if constexpr (sizeof(Sample) == 4)
        pointers = buses[0].channelBuffers32;
    else
        pointers = buses[0].channelBuffers64;
    if (pointers == nullptr) return nullptr;
    for (int32 c = 0; c < channels; ++c)
        if (pointers[c] == nullptr) return nullptr;
    return pointers;
}

}  // namespace

Ferrowind::Ferrowind() : core_(), controllerValues_() {}

tresult PLUGIN_API Ferrowind::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kInvalidArgument;
    if (sameUid(iid, FUnknown::kIid) || sameUid(iid, IPluginBase::kIid) || sameUid(iid, IComponent::kIid))
        *obj = static_cast<IComponent*>(this);
    else if (sameUid(iid, IAudioProcessor::kIid))
        *obj = static_cast<IAudioProcessor*>(this);
    else if (sameUid(iid, IEditController::kIid))
        *obj = static_cast<IEditController*>(this);
    else if (sameUid(iid, IProcessContextRequirements::kIid))
        *obj = static_cast<IProcessContextRequirements*>(this);
    else
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API Ferrowind::addRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 PLUGIN_API Ferrowind::release() {
    const uint32 left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

// The context is kept for an editor whose frame has no run loop.
tresult PLUGIN_API Ferrowind::initialize(FUnknown* context) {
    editors_.setHostContext(context);
    return kResultOk;
}

tresult PLUGIN_API Ferrowind::terminate() {
    editors_.setHandler(nullptr);
    editors_.setHostContext(nullptr);
    return kResultOk;
}

tresult PLUGIN_API Ferrowind::getControllerClassId(TUID) { return kNotImplemented; }

tresult PLUGIN_API Ferrowind::setIoMode(IoMode) { return kNotImplemented; }

int32 PLUGIN_API Ferrowind::getBusCount(MediaType type, BusDirection dir) {
    return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

tresult PLUGIN_API Ferrowind::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) {
    if (bus == nullptr || !isMainAudioBus(type, dir, index)) return kInvalidArgument;
    bus->mediaType = kAudio;
    bus->direction = dir;
    bus->channelCount = channels_.load(std::memory_order_relaxed);
    copyText(bus->name, dir == kInput ? "Input" : "Output");
    bus->busType = kMain;
    bus->flags = BusInfo::kDefaultActive;
    return kResultOk;
}

tresult PLUGIN_API Ferrowind::getRoutingInfo(RoutingInfo*, RoutingInfo*) { return kNotImplemented; }

// Nothing depends on it: an inactive input is processed as silence, an
// inactive output left unwritten.
tresult PLUGIN_API Ferrowind::activateBus(MediaType type, BusDirection dir, int32 index, TBool) {
    return isMainAudioBus(type, dir, index) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API Ferrowind::setActive(TBool) { return kResultOk; }

tresult Ferrowind::setProcessorState(IBStream* state) {
    if (state == nullptr) return kInvalidArgument;
    // Zeroed: a stream that claims bytes it never wrote gives zeros, not
    // whatever the stack held.
    unsigned char bytes[kStateSize] = {};
    if (readBytes(state, bytes, kStateBytes) != kStateBytes) return kResultFalse;
    storeValues(core_.parameters, readState(bytes));
    return kResultOk;
}

tresult Ferrowind::getProcessorState(IBStream* state) {
    if (state == nullptr) return kInvalidArgument;
    unsigned char bytes[kStateSize];
    writeState(core_.parameters, bytes);
    return writeBytes(state, bytes, kStateBytes) == kStateBytes ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Ferrowind::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts) {
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr)) return kInvalidArgument;
    if (numIns != 1 || numOuts != 1) return kResultFalse;
    if (inputs[0] == kStereo && outputs[0] == kStereo) {
        channels_.store(2, std::memory_order_relaxed);
        return kResultTrue;
    }
    if (inputs[0] == kMono && outputs[0] == kMono) {
        channels_.store(1, std::memory_order_relaxed);
        return kResultTrue;
    }
    return kResultFalse;
}

tresult PLUGIN_API Ferrowind::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) {
    if (arr == nullptr || !isMainAudioBus(kAudio, dir, index)) return kInvalidArgument;
    *arr = arrangementOf(channels_.load(std::memory_order_relaxed));
    return kResultOk;
}

tresult PLUGIN_API Ferrowind::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API Ferrowind::getLatencySamples() { return 0; }

// Any rate is taken as given: the core falls back to 44100 Hz for a rate
// that is zero, negative or not finite, as the VST 2.4 object does.
tresult PLUGIN_API Ferrowind::setupProcessing(ProcessSetup* setup) {
    if (setup == nullptr) return kInvalidArgument;
    if (canProcessSampleSize(setup->symbolicSampleSize) != kResultTrue) return kInvalidArgument;
    sampleRate_.store(setup->sampleRate, std::memory_order_relaxed);
    return kResultOk;
}

tresult PLUGIN_API Ferrowind::setProcessing(TBool) { return kResultOk; }

tresult PLUGIN_API Ferrowind::process(ProcessData* data) {
    if (data == nullptr) return kInvalidArgument;
    if (data->symbolicSampleSize != kSample32 && data->symbolicSampleSize != kSample64) return kInvalidArgument;
    const int32 channels = channels_.load(std::memory_order_relaxed);
    const double rate = sampleRate_.load(std::memory_order_relaxed);
    if (data->symbolicSampleSize == kSample32)
        processAudio<float>(*data, channels, rate);
    else
        processAudio<double>(*data, channels, rate);
    return data->numSamples < 0 ? kInvalidArgument : kResultOk;
}

// A call without samples, or without a complete output bus to write, only
// takes the parameter changes.
template <class Sample>
void Ferrowind::processAudio(ProcessData& data, int32 channels, double rate) {
    Sample* const* out = channelsOf<Sample>(data.outputs, data.numOutputs, channels);
    const int32 frames = out != nullptr && data.numSamples > 0 ? data.numSamples : 0;
    // An input bus without samples (inactive) is silence.
    Sample* const* in = channelsOf<Sample>(data.inputs, data.numInputs, channels);
    if (in != nullptr) editors_.measureInput(in, channels, frames);
    ParameterTimeline::run(data.inputParameterChanges, frames, core_.parameters, [&](int32 offset, int32 part) {
        processPart<Sample>(in, out, channels, offset, part, rate);
    });
    if (in != nullptr) editors_.measureOutput(out, channels, frames);
    if (frames > 0) data.outputs[0].silenceFlags = 0;
}

template <class Sample>
void Ferrowind::processPart(Sample* const* in, Sample* const* out, int32 channels, int32 offset, int32 frames,
                            double rate) {
    auto block = [this, rate](const Sample* const* inputs, Sample* const* outputs, int32 n) {
        if constexpr (sizeof(Sample) == 4)
            core_.processFloatBlock(inputs, outputs, n, rate);
        else
            core_.processDoubleBlock(inputs, outputs, n, rate);
    };
    if (channels == 2) {
        Sample* outputs[2] = {out[0] + offset, out[1] + offset};
        if (in == nullptr) {
            for (Sample* o : outputs) std::memset(o, 0, sizeof(Sample) * std::size_t(frames));
            block(outputs, outputs, frames);
        } else {
            const Sample* inputs[2] = {in[0] + offset, in[1] + offset};
            block(inputs, outputs, frames);
        }
        return;
    }
    // Mono: the core's right channel runs on a copy of the input, so the
    // output is what the left output of a stereo instance fed the signal on
    // both channels would be.
    Sample* rightIn;
    Sample* rightOut;
    if constexpr (sizeof(Sample) == 4) {
        rightIn = mono_.f[0];
        rightOut = mono_.f[1];
    } else {
        rightIn = mono_.d[0];
        rightOut = mono_.d[1];
    }
    for (int32 done = 0; done < frames; done += kMonoChunk) {
        const int32 n = frames - done < kMonoChunk ? frames - done : kMonoChunk;
        const std::size_t bytes = sizeof(Sample) * std::size_t(n);
        Sample* leftOut = out[0] + offset + done;
        const Sample* leftIn = leftOut;
        if (in == nullptr) {
            std::memset(leftOut, 0, bytes);
        } else {
            leftIn = in[0] + offset + done;
        }
        std::memcpy(rightIn, leftIn, bytes);
        const Sample* inputs[2] = {leftIn, rightIn};
        Sample* outputs[2] = {leftOut, rightOut};
        block(inputs, outputs, n);
    }
}

uint32 PLUGIN_API Ferrowind::getTailSamples() { return kNoTail; }

tresult PLUGIN_API Ferrowind::setComponentState(IBStream* state) {
    if (state == nullptr) return kInvalidArgument;
    unsigned char bytes[kStateSize] = {};
    if (readBytes(state, bytes, kStateBytes) != kStateBytes) return kResultFalse;
    storeValues(controllerValues_, readState(bytes));
    for (int i = 0; i < kParameterCount; ++i) editors_.parameterChanged(ParamID(i), controllerValues_.get(i));
    return kResultOk;
}

tresult Ferrowind::setControllerState(IBStream*) { return kResultOk; }

tresult Ferrowind::getControllerState(IBStream*) { return kResultOk; }

int32 PLUGIN_API Ferrowind::getParameterCount() { return kParameterCount; }

tresult PLUGIN_API Ferrowind::getParameterInfo(int32 paramIndex, ParameterInfo* info) {
    if (info == nullptr || !validParameter(static_cast<ParamID>(paramIndex))) return kInvalidArgument;
    info->id = static_cast<ParamID>(paramIndex);
    copyText(info->title, kParameterNames[std::size_t(paramIndex)]);
    copyText(info->shortTitle, kParameterNames[std::size_t(paramIndex)]);
    copyText(info->units, "");
    info->stepCount = 0;
    info->defaultNormalizedValue = kParameterDefault;
    info->unitId = kRootUnitId;
    info->flags = ParameterInfo::kCanAutomate;
    return kResultOk;
}

tresult PLUGIN_API Ferrowind::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    if (string == nullptr || !validParameter(id)) return kInvalidArgument;
    char text[kParameterTextSize];
    formatParameterValue(parameterValueOf(valueNormalized), text);
    copyText(string, 128, text);
    return kResultOk;
}

// A number beyond 0..1 is taken as the nearer end, as a restored value is; a
// number between floats as the float above, which shows the same digits again.
tresult PLUGIN_API Ferrowind::getParamValueByString(ParamID id, TChar* string, ParamValue* valueNormalized) {
    if (string == nullptr || valueNormalized == nullptr || !validParameter(id)) return kInvalidArgument;
    char text[128];
    float value = 0.0f;
    if (!asciiText(string, 128, text, sizeof text) || !parameterValueOfText(text, value)) return kResultFalse;
    *valueNormalized = value;
    return kResultOk;
}

ParamValue PLUGIN_API Ferrowind::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    return validParameter(id) ? valueNormalized : 0.0;
}

ParamValue PLUGIN_API Ferrowind::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    return validParameter(id) ? plainValue : 0.0;
}

ParamValue PLUGIN_API Ferrowind::getParamNormalized(ParamID id) {
    return validParameter(id) ? controllerValues_.get(static_cast<int>(id)) : 0.0;
}

tresult PLUGIN_API Ferrowind::setParamNormalized(ParamID id, ParamValue value) {
    if (!validParameter(id)) return kInvalidArgument;
    controllerValues_.set(static_cast<int>(id), parameterValueOf(value));
    editors_.parameterChanged(id, controllerValues_.get(static_cast<int>(id)));
    return kResultOk;
}

// Kept for the editor's gestures; null lets go of it.
tresult PLUGIN_API Ferrowind::setComponentHandler(IComponentHandler* handler) {
    editors_.setHandler(handler);
    return kResultOk;
}

IPlugView* PLUGIN_API Ferrowind::createView(FIDString name) {
    return editors_.createView(*static_cast<IEditController*>(this), name, sampleRate_);
}

uint32 PLUGIN_API Ferrowind::getProcessContextRequirements() { return 0; }

}  // namespace ferrowind::vst3

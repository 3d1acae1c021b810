// Ferrowind's answers to a VST 3 host: interfaces, buses, processing,
// parameters and their texts, and the state.
#include "vst3/ferrowind_vst3.h"

#include <algorithm>
#include <cstring>

#include "core/parameter_state.h"
#include "core/parameter_text.h"
#include "vst3/automation.h"
#include "vst3/state_stream.h"
#include "vst3/text.h"

namespace ferrowind::vst3 {
namespace {

bool validParameter(ParamID id) { return bandParameterOf(id, kVst3) >= 0; }

// The state rule of core/parameter_state.h on the stream's bytes from its
// position: false when they are refused. The host may keep bytes of its own
// after the state; what was read of them is given back by a seek.
bool readState(IBStream* stream, StateValues& values) {
    // Zeroed: a stream that claims bytes it never wrote gives zeros, not
    // whatever the stack held.
    unsigned char bytes[kStateReadLimit] = {};
    // The band values, then room for the extension's head: each read asks
    // for exactly its part, so a stream over-reporting either is caught.
    int32 got = readBytes(stream, bytes, static_cast<int32>(kStateSize));
    if (got != static_cast<int32>(kStateSize)) return false;
    // A head that is short or absent is no error here, since a state may end right after the band
    // values; only a negative count refuses it.
    const int32 head = readBytes(stream, bytes + got, static_cast<int32>(kStateHeadSize - kStateSize));
    if (head < 0) return false;
    got += head;
    // stateExtent works out the whole state's length from the bytes read so far. Below got, some
    // of the host's bytes were taken; from got up to the limit, the rest is still to be read; past
    // the limit nothing more is read and loadState judges what is there.
    const auto extent = static_cast<std::size_t>(stateExtent(std::span(bytes, static_cast<std::size_t>(got))));
    if (extent < static_cast<std::size_t>(got)) {
        // The cast to a signed type comes before the subtraction, which in std::size_t would wrap.
        // Had 40 bytes been read for an extent of 32, the seek would be -8 from the current
        // position.
        stream->seek(static_cast<int64>(extent) - got, IBStream::kIBSeekCur, nullptr);
    } else if (extent <= kStateReadLimit) {
        const int32 more = readBytes(stream, bytes + got, static_cast<int32>(extent) - got);
        if (more < 0) return false;
        got += more;
    }
    // After a seek back got still counts the host's bytes and extent cuts them off; after a short
    // read got is the smaller, so loadState sees no bytes beyond those counted as read.
    const std::size_t size = std::min(static_cast<std::size_t>(got), extent);
    return loadState(std::span(bytes, size), values) == StateLoad::loaded;
}

bool isMainAudioBus(MediaType type, BusDirection dir, int32 index) {
    return type == kAudio && (dir == kInput || dir == kOutput) && index == 0;
}

SpeakerArrangement arrangementOf(int32 channels) { return channels == 1 ? kMono : kStereo; }

// The bus's channel pointers when it has all the channels asked for.
template <class Sample>
Sample* const* channelsOf(const AudioBusBuffers* buses, int32 count, int32 channels) {
    // Only the first bus counts. One with more channels than asked for is accepted and its surplus
    // ignored; one with fewer is treated as absent, so a stereo call never works on a single
    // channel.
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

Component::Component() : core_(), controllerValues_() {}

tresult PLUGIN_API Component::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kInvalidArgument;
    // Several bases lead to FUnknown, and both IComponent and IEditController to IPluginBase. The
    // IComponent side answers for both, so repeated queries for FUnknown give the same pointer,
    // which hosts compare to tell objects apart.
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

uint32 PLUGIN_API Component::addRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 PLUGIN_API Component::release() {
    const uint32 left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

// The context is kept for an editor whose frame has no run loop.
tresult PLUGIN_API Component::initialize(FUnknown* context) {
    editors_.setHostContext(context);
    return kResultOk;
}

tresult PLUGIN_API Component::terminate() {
    // A view can outlast this call, as it holds its own reference to this object. With the handler
    // gone its gestures still move the controller's values but no longer reach the host.
    editors_.setHandler(nullptr);
    editors_.setHostContext(nullptr);
    return kResultOk;
}

tresult PLUGIN_API Component::getControllerClassId(TUID) { return kNotImplemented; }

tresult PLUGIN_API Component::setIoMode(IoMode) { return kNotImplemented; }

int32 PLUGIN_API Component::getBusCount(MediaType type, BusDirection dir) {
    return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

tresult PLUGIN_API Component::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) {
    if (bus == nullptr || !isMainAudioBus(type, dir, index)) return kInvalidArgument;
    bus->mediaType = kAudio;
    bus->direction = dir;
    bus->channelCount = channels_.load(std::memory_order_relaxed);
    copyText(bus->name, dir == kInput ? "Input" : "Output");
    bus->busType = kMain;
    bus->flags = BusInfo::kDefaultActive;
    return kResultOk;
}

tresult PLUGIN_API Component::getRoutingInfo(RoutingInfo*, RoutingInfo*) { return kNotImplemented; }

// Nothing depends on it: an inactive input is processed as silence, an
// inactive output left unwritten.
tresult PLUGIN_API Component::activateBus(MediaType type, BusDirection dir, int32 index, TBool) {
    return isMainAudioBus(type, dir, index) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API Component::setActive(TBool) { return kResultOk; }

// Everything is read into values first, so a refused stream leaves the parameters as they were.
// Only the processor's values change here; the controller keeps its own copy, which the host
// brings up to date through setComponentState.
tresult Component::setProcessorState(IBStream* state) {
    if (state == nullptr) return kInvalidArgument;
    StateValues values;
    if (!readState(state, values)) return kResultFalse;
    storeBandValues(core_.parameters, values);
    return kResultOk;
}

tresult Component::getProcessorState(IBStream* state) {
    if (state == nullptr) return kInvalidArgument;
    unsigned char bytes[kMaxStateSize];
    const auto size = static_cast<int32>(saveState(stateValuesOf(core_.parameters), bytes));
    return writeBytes(state, bytes, size) == size ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Component::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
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

tresult PLUGIN_API Component::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) {
    if (arr == nullptr || !isMainAudioBus(kAudio, dir, index)) return kInvalidArgument;
    *arr = arrangementOf(channels_.load(std::memory_order_relaxed));
    return kResultOk;
}

tresult PLUGIN_API Component::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API Component::getLatencySamples() { return 0; }

// Any rate is taken as given: the core falls back to 44100 Hz for a rate
// that is zero, negative or not finite, as the VST 2.4 object does.
tresult PLUGIN_API Component::setupProcessing(ProcessSetup* setup) {
    if (setup == nullptr) return kInvalidArgument;
    if (canProcessSampleSize(setup->symbolicSampleSize) != kResultTrue) return kInvalidArgument;
    sampleRate_.store(setup->sampleRate, std::memory_order_relaxed);
    return kResultOk;
}

tresult PLUGIN_API Component::setProcessing(TBool) { return kResultOk; }

tresult PLUGIN_API Component::process(ProcessData* data) {
    if (data == nullptr) return kInvalidArgument;
    if (data->symbolicSampleSize != kSample32 && data->symbolicSampleSize != kSample64) return kInvalidArgument;
    const int32 channels = channels_.load(std::memory_order_relaxed);
    const double rate = sampleRate_.load(std::memory_order_relaxed);
    if (data->symbolicSampleSize == kSample32)
        processAudio<float>(*data, channels, rate);
    else
        processAudio<double>(*data, channels, rate);
    // A negative count is reported only now: processAudio has treated it as 0 frames and taken the
    // parameter changes all the same.
    return data->numSamples < 0 ? kInvalidArgument : kResultOk;
}

// A call without samples, or without a complete output bus to write, only
// takes the parameter changes.
template <class Sample>
void Component::processAudio(ProcessData& data, int32 channels, double rate) {
    Sample* const* out = channelsOf<Sample>(data.outputs, data.numOutputs, channels);
    // This ties the two together: frames is above 0 only when out is set, which the write to
    // outputs[0] at the end relies on.
    const int32 frames = out != nullptr && data.numSamples > 0 ? data.numSamples : 0;
    // An input bus without samples (inactive) is silence.
    Sample* const* in = channelsOf<Sample>(data.inputs, data.numInputs, channels);
    // Measured before any part is processed, because a host may pass the same buffers for input
    // and output, and the input is then overwritten.
    if (in != nullptr) editors_.measureInput(in, channels, frames);
    QueueChanges changes(data.inputParameterChanges);
    // The first function stores a change and the second processes a stretch of samples with the
    // values stored so far. A value changed at offset 100 of 512 frames thus gives the parts (0,
    // 100) and (100, 412), written as offset and length.
    splitBlock(
        changes, frames,
        [this](const ParameterChange& change) { core_.parameters.set(change.row, parameterValueOf(change.value)); },
        [&](std::int64_t offset, std::int64_t part) {
            processPart<Sample>(in, out, channels, static_cast<int32>(offset), static_cast<int32>(part), rate);
        });
    if (in != nullptr) editors_.measureOutput(out, channels, frames);
    // Clears the silence marks, since samples have been written; a mark left set would let the
    // host take the output for silence.
    if (frames > 0) data.outputs[0].silenceFlags = 0;
}

template <class Sample>
void Component::processPart(Sample* const* in, Sample* const* out, int32 channels, int32 offset, int32 frames,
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
            // The zeroed output doubles as the input, so no separate silent buffer is needed; this
            // relies on the core working in place.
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
    // The scratch arrays have a fixed size, hence the chunks. Were kMonoChunk 256, 600 frames
    // would run as 256, 256 and 88.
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
        // The copy must come before block, as leftIn and leftOut may be the same memory. Passing
        // leftIn for both inputs would let the left output overwrite samples the right channel has
        // yet to read.
        std::memcpy(rightIn, leftIn, bytes);
        const Sample* inputs[2] = {leftIn, rightIn};
        Sample* outputs[2] = {leftOut, rightOut};
        block(inputs, outputs, n);
    }
}

uint32 PLUGIN_API Component::getTailSamples() { return kNoTail; }

tresult PLUGIN_API Component::setComponentState(IBStream* state) {
    if (state == nullptr) return kInvalidArgument;
    StateValues values;
    if (!readState(state, values)) return kResultFalse;
    storeBandValues(controllerValues_, values);
    for (int i = 0; i < kParameterCount; ++i) editors_.parameterChanged(kParameterTable[i].id, controllerValues_.get(i));
    return kResultOk;
}

// The controller has nothing to save beyond the parameter values, and those travel in the
// processor's state, so this call and the next succeed without touching the stream.
tresult Component::setControllerState(IBStream*) { return kResultOk; }

tresult Component::getControllerState(IBStream*) { return kResultOk; }

int32 PLUGIN_API Component::getParameterCount() { return parameterCountIn(kVst3); }

tresult PLUGIN_API Component::getParameterInfo(int32 paramIndex, ParameterInfo* info) {
    const int row = parameterRowIn(kVst3, paramIndex);
    if (info == nullptr || row < 0) return kInvalidArgument;
    const ferrowind::ParameterDefinition& p = kParameterTable[row];
    info->id = p.id;
    copyText(info->title, p.name);
    copyText(info->shortTitle, p.name);
    copyText(info->units, unitText(p.unit));
    // The number of steps is one less than the number of values: a stepped range of 0 to 1 gives
    // 1, a switch, and 0 stands for a continuous parameter.
    info->stepCount = (p.flags & kStepped) != 0 ? static_cast<int32>(p.maximum - p.minimum) : 0;
    // A default of 0 in a range of -12 to 12 gives 12 / 24 = 0.5. The maximum must differ from the
    // minimum, or this divides by zero.
    info->defaultNormalizedValue = (p.defaultValue - p.minimum) / (p.maximum - p.minimum);
    info->unitId = kRootUnitId;
    info->flags = ((p.flags & kAutomatable) != 0 ? ParameterInfo::kCanAutomate : 0) |
                  ((p.flags & kBypass) != 0 ? ParameterInfo::kIsBypass : 0);
    return kResultOk;
}

tresult PLUGIN_API Component::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    const int row = bandParameterOf(id, kVst3);
    if (string == nullptr || row < 0) return kInvalidArgument;
    char text[kParameterTextSize];
    formatDisplayValue(kParameterTable[row], parameterValueOf(valueNormalized), text);
    copyText(string, 128, text);
    return kResultOk;
}

// A number beyond 0..1 is taken as the nearer end, as a restored value is; a
// number between floats as the nearest float, which shows the same digits again.
tresult PLUGIN_API Component::getParamValueByString(ParamID id, TChar* string, ParamValue* valueNormalized) {
    const int row = bandParameterOf(id, kVst3);
    if (string == nullptr || valueNormalized == nullptr || row < 0) return kInvalidArgument;
    char text[128];
    float value = 0.0f;
    if (!asciiText(string, 128, text, sizeof text) || !displayValueOfText(kParameterTable[row], text, value))
        return kResultFalse;
    *valueNormalized = value;
    return kResultOk;
}

ParamValue PLUGIN_API Component::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    // Plain and normalized are the same number: band values are kept in 0..1 throughout, and only
    // the display text scales them. The reverse call below matches.
    return validParameter(id) ? valueNormalized : 0.0;
}

ParamValue PLUGIN_API Component::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    return validParameter(id) ? plainValue : 0.0;
}

ParamValue PLUGIN_API Component::getParamNormalized(ParamID id) {
    // The id itself serves as the index, which relies on a band parameter's id being its table
    // row; an unknown id gives 0 without touching the values.
    return validParameter(id) ? controllerValues_.get(static_cast<int>(id)) : 0.0;
}

tresult PLUGIN_API Component::setParamNormalized(ParamID id, ParamValue value) {
    if (!validParameter(id)) return kInvalidArgument;
    // Only the controller's copy changes; the audio side gets the value from the host's queues in
    // process. Reading it back for the views shows them the value as stored, not as passed in.
    controllerValues_.set(static_cast<int>(id), parameterValueOf(value));
    editors_.parameterChanged(id, controllerValues_.get(static_cast<int>(id)));
    return kResultOk;
}

// Kept for the editor's gestures; null lets go of it.
tresult PLUGIN_API Component::setComponentHandler(IComponentHandler* handler) {
    editors_.setHandler(handler);
    return kResultOk;
}

IPlugView* PLUGIN_API Component::createView(FIDString name) {
    // The view gets the atomic itself, not its present value, so it can follow later changes; its
    // reference to this object keeps the atomic alive.
    return editors_.createView(*static_cast<IEditController*>(this), name, sampleRate_);
}

// Zero asks for no field of the process context, and process reads none.
uint32 PLUGIN_API Component::getProcessContextRequirements() { return 0; }

}  // namespace ferrowind::vst3

// Ferrowind's answers to a CLAP host: the instance's life cycle, processing
// with sample-accurate parameter changes, the parameter infos and texts, the
// state, and the extension tables that lead to them.
#include "clap/ferrowind_clap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "clap/descriptor.h"
#include "core/channel.h"
#include "core/parameter_state.h"
#include "core/parameter_text.h"
#include "core/parameters.h"

namespace ferrowind::clap {
namespace {

constexpr std::uint32_t kLargestBlock = INT32_MAX;  // what the core's frame count holds

bool validId(clap_id id) { return id < static_cast<clap_id>(kParameterCount); }

// A plain value as the parameter store keeps it: limited to 0..1 (a NaN as
// 0) before it is narrowed, so that no value beyond a float's range is ever
// converted. Values within 0..1 become their nearest float, as a VST host's
// would be.
float storedValue(double value) {
    if (!(value >= 0.0)) return 0.0f;
    if (value >= 1.0) return 1.0f;
    return static_cast<float>(value);
}

// The parameter value event this is, or null: the core space, the type and
// a size that holds the whole record (so nothing past the host's event is read).
const clap_event_param_value* parameterChange(const clap_event_header* event) {
    if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE ||
        event->size < sizeof(clap_event_param_value))
        return nullptr;
    const auto* change = reinterpret_cast<const clap_event_param_value*>(event);
    return validId(change->param_id) ? change : nullptr;
}

std::uint32_t eventCount(const clap_input_events* events) {
    return events != nullptr && events->size != nullptr && events->get != nullptr ? events->size(events) : 0;
}

// Copies at most capacity - 1 bytes and terminates.
void copyText(char* out, std::size_t capacity, const char* text) {
    const std::size_t length = std::min(std::strlen(text), capacity - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// The main ports' two channels of one sample size, or nulls when the host's
// buffers are not that.
template <class T>
struct Channels {
    T* const* inputs = nullptr;
    T* const* outputs = nullptr;
};

template <class T>
T** channelsOf(const clap_audio_buffer& buffer) {
    if constexpr (sizeof(T) == 4)
        return buffer.data32;
    else
        return buffer.data64;
}

template <class T>
Channels<T> stereoChannels(const clap_process& process) {
    if (process.audio_inputs == nullptr || process.audio_outputs == nullptr || process.audio_inputs_count < 1 ||
        process.audio_outputs_count < 1)
        return {};
    const clap_audio_buffer& in = process.audio_inputs[0];
    const clap_audio_buffer& out = process.audio_outputs[0];
    T** inputs = channelsOf<T>(in);
    T** outputs = channelsOf<T>(out);
    if (in.channel_count != 2 || out.channel_count != 2 || inputs == nullptr || outputs == nullptr ||
        inputs[0] == nullptr || inputs[1] == nullptr || outputs[0] == nullptr || outputs[1] == nullptr)
        return {};
    return {inputs, outputs};
}

}  // namespace

// ---- life cycle

Ferrowind::Ferrowind(const clap_host* host) : plugin_(), core_(), editor_(host, core_.parameters) {}

void Ferrowind::destroy() { delete this; }

bool Ferrowind::activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) {
    if (active_ || !std::isfinite(sampleRate) || !(sampleRate > 0.0) || minFrames < 1 || maxFrames < minFrames ||
        maxFrames > kLargestBlock)
        return false;
    sampleRate_ = sampleRate;
    editor_.setSampleRate(sampleRate);
    active_ = true;
    return true;
}

void Ferrowind::deactivate() { active_ = false; }

bool Ferrowind::startProcessing() {
    if (active_) editor_.setProcessing(true);
    return active_;
}

void Ferrowind::stopProcessing() { editor_.setProcessing(false); }

void Ferrowind::reset() {
    clearState(core_.left);
    clearState(core_.right);
}

// ---- processing

void Ferrowind::apply(const clap_event_header* event) {
    if (const clap_event_param_value* change = parameterChange(event))
        core_.parameters.set(static_cast<int>(change->param_id), storedValue(change->value));
}

// Events arrive sorted by time; one that is not (or lies past the block's
// end) is applied as soon as the block reaches it, or after the block, for
// the next one: a value the host sent is never lost. Only parameter value
// events split the block, so the core derives its coefficients exactly where
// the values change and nowhere else.
template <class T>
clap_process_status Ferrowind::processBlock(const clap_process& process, T* const* inputs, T* const* outputs) {
    const clap_input_events* events = process.in_events;
    const std::uint32_t count = eventCount(events);
    const std::uint32_t frames = process.frames_count;
    std::uint32_t next = 0;
    const clap_event_param_value* pending = nullptr;
    std::uint32_t position = 0;
    while (position < frames) {
        std::uint32_t end = frames;
        for (;;) {
            if (pending == nullptr) {
                if (next == count) break;
                pending = parameterChange(events->get(events, next++));
                if (pending == nullptr) continue;
            }
            if (pending->header.time > position) {
                end = std::min(pending->header.time, frames);
                break;
            }
            apply(&pending->header);
            pending = nullptr;
        }
        end = std::min(end, position + std::min(frames - position, kLargestBlock));
        const T* in[2] = {inputs[0] + position, inputs[1] + position};
        T* out[2] = {outputs[0] + position, outputs[1] + position};
        const auto length = static_cast<std::int32_t>(end - position);
        if constexpr (sizeof(T) == 4)
            core_.processFloatBlock(in, out, length, sampleRate_);
        else
            core_.processDoubleBlock(in, out, length, sampleRate_);
        position = end;
    }
    if (pending != nullptr) apply(&pending->header);
    while (next < count) apply(events->get(events, next++));
    return CLAP_PROCESS_CONTINUE;
}

clap_process_status Ferrowind::process(const clap_process& process) {
    if (!active_) return CLAP_PROCESS_ERROR;
    // The editor's gestures first: the host's own events of the block come after them.
    sendEditorEvents(process.out_events);
    if (process.frames_count == 0) {
        flush(process.in_events, nullptr);
        return CLAP_PROCESS_CONTINUE;
    }
    // The ports ask for one sample size on both sides; 32-bit where a host fills both.
    const auto frames = static_cast<std::int32_t>(std::min(process.frames_count, kLargestBlock));
    if (const Channels<float> f = stereoChannels<float>(process); f.inputs != nullptr) {
        process.audio_outputs[0].constant_mask = 0;
        editor_.measureInput(f.inputs, 2, frames);
        const clap_process_status status = processBlock(process, f.inputs, f.outputs);
        editor_.measureOutput(f.outputs, 2, frames);
        return status;
    }
    if (const Channels<double> d = stereoChannels<double>(process); d.inputs != nullptr) {
        process.audio_outputs[0].constant_mask = 0;
        editor_.measureInput(d.inputs, 2, frames);
        const clap_process_status status = processBlock(process, d.inputs, d.outputs);
        editor_.measureOutput(d.outputs, 2, frames);
        return status;
    }
    // No stereo pair to process: the host discards the output, but the
    // parameter values it sent still count.
    flush(process.in_events, nullptr);
    return CLAP_PROCESS_ERROR;
}

// ---- parameters

bool Ferrowind::parameterInfo(std::uint32_t index, clap_param_info& info) {
    if (!validId(index)) return false;
    std::memset(&info, 0, sizeof info);
    info.id = index;
    info.flags = CLAP_PARAM_IS_AUTOMATABLE;
    info.cookie = nullptr;
    copyText(info.name, sizeof info.name, kParameterNames[index]);
    info.module[0] = '\0';
    info.min_value = 0.0;
    info.max_value = 1.0;
    info.default_value = kParameterDefault;
    return true;
}

bool Ferrowind::parameterValue(clap_id id, double& value) const {
    if (!validId(id)) return false;
    value = core_.parameters.get(static_cast<int>(id));
    return true;
}

// The text of the value as it would be stored, in the VST plug-in's digits.
bool Ferrowind::valueToText(clap_id id, double value, char* text, std::uint32_t capacity) {
    if (!validId(id) || text == nullptr || capacity == 0) return false;
    char digits[kParameterTextSize];
    formatParameterValue(storedValue(value), digits);
    copyText(text, capacity, digits);
    return true;
}

// The smallest float at or above the text's number, which shows the same
// digits again; limited to 0..1.
bool Ferrowind::textToValue(clap_id id, const char* text, double& value) {
    if (!validId(id) || text == nullptr) return false;
    float parsed = 0.0f;
    if (!parameterValueOfText(text, parsed)) return false;
    value = parsed;
    return true;
}

void Ferrowind::sendEditorEvents(const clap_output_events* out) {
    editor_.drain(out, [this](clap_id id, double value) {
        if (validId(id)) core_.parameters.set(static_cast<int>(id), storedValue(value));
    });
}

void Ferrowind::flush(const clap_input_events* in, const clap_output_events* out) {
    if (out != nullptr) sendEditorEvents(out);
    const std::uint32_t count = eventCount(in);
    for (std::uint32_t i = 0; i < count; ++i) apply(in->get(in, i));
}

// ---- state

bool Ferrowind::saveState(const clap_ostream& stream) const {
    if (stream.write == nullptr) return false;
    unsigned char bytes[kStateSize];
    writeState(core_.parameters, bytes);
    std::size_t written = 0;
    while (written < kStateSize) {
        const std::uint64_t left = kStateSize - written;
        const std::int64_t n = stream.write(&stream, bytes + written, left);
        // No progress counts as a failure too, or a stuck stream would hold the host here.
        if (n <= 0 || static_cast<std::uint64_t>(n) > left) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Exactly 40 bytes and then the stream's end: a shorter stream, a longer one
// (not a state of this plug-in), a read error or a stream claiming more bytes
// than asked for are refused, and nothing changes. Values are limited to
// 0..1 (a NaN as 0), as the VST chunk's are.
bool Ferrowind::loadState(const clap_istream& stream) {
    if (stream.read == nullptr) return false;
    unsigned char bytes[kStateSize + 1];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const std::uint64_t room = sizeof bytes - got;
        const std::int64_t n = stream.read(&stream, bytes + got, room);
        if (n == 0) break;
        if (n < 0 || static_cast<std::uint64_t>(n) > room) return false;
        got += static_cast<std::size_t>(n);
    }
    if (got != kStateSize) return false;
    const auto& state = *reinterpret_cast<const unsigned char(*)[kStateSize]>(bytes);
    storeValues(core_.parameters, readState(state));
    return true;
}

// ---- the plug-in record and the extension tables

namespace {

bool CLAP_ABI pluginInit(const clap_plugin*) { return true; }
void CLAP_ABI pluginDestroy(const clap_plugin* plugin) { Ferrowind::of(plugin).destroy(); }
bool CLAP_ABI pluginActivate(const clap_plugin* plugin, double sampleRate, std::uint32_t minFrames,
                             std::uint32_t maxFrames) {
    return Ferrowind::of(plugin).activate(sampleRate, minFrames, maxFrames);
}
void CLAP_ABI pluginDeactivate(const clap_plugin* plugin) { Ferrowind::of(plugin).deactivate(); }
bool CLAP_ABI pluginStartProcessing(const clap_plugin* plugin) { return Ferrowind::of(plugin).startProcessing(); }
void CLAP_ABI pluginStopProcessing(const clap_plugin* plugin) { Ferrowind::of(plugin).stopProcessing(); }
void CLAP_ABI pluginReset(const clap_plugin* plugin) { Ferrowind::of(plugin).reset(); }
clap_process_status CLAP_ABI pluginProcess(const clap_plugin* plugin, const clap_process* process) {
    return process != nullptr ? Ferrowind::of(plugin).process(*process) : CLAP_PROCESS_ERROR;
}
const void* CLAP_ABI pluginExtension(const clap_plugin*, const char* id) { return extension(id); }
void CLAP_ABI pluginOnMainThread(const clap_plugin*) {}

std::uint32_t CLAP_ABI portCount(const clap_plugin*, bool) { return 1; }
// One stereo port each way, main, 32 or 64 bits (the same on both sides), the
// output able to share the input's buffer.
bool CLAP_ABI portGet(const clap_plugin*, std::uint32_t index, bool isInput, clap_audio_port_info* info) {
    if (index != 0 || info == nullptr) return false;
    std::memset(info, 0, sizeof *info);
    info->id = 0;
    copyText(info->name, sizeof info->name, isInput ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = 0;
    return true;
}
constexpr clap_plugin_audio_ports kAudioPorts = {portCount, portGet};

std::uint32_t CLAP_ABI parameterCount(const clap_plugin*) { return kParameterCount; }
bool CLAP_ABI parameterInfo(const clap_plugin*, std::uint32_t index, clap_param_info* info) {
    return info != nullptr && Ferrowind::parameterInfo(index, *info);
}
bool CLAP_ABI parameterValue(const clap_plugin* plugin, clap_id id, double* value) {
    return value != nullptr && Ferrowind::of(plugin).parameterValue(id, *value);
}
bool CLAP_ABI valueToText(const clap_plugin*, clap_id id, double value, char* text, std::uint32_t capacity) {
    return Ferrowind::valueToText(id, value, text, capacity);
}
bool CLAP_ABI textToValue(const clap_plugin*, clap_id id, const char* text, double* value) {
    return value != nullptr && Ferrowind::textToValue(id, text, *value);
}
void CLAP_ABI parameterFlush(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out) {
    Ferrowind::of(plugin).flush(in, out);
}
constexpr clap_plugin_params kParams = {parameterCount, parameterInfo, parameterValue,
                                        valueToText,    textToValue,   parameterFlush};

bool CLAP_ABI stateSave(const clap_plugin* plugin, const clap_ostream* stream) {
    return stream != nullptr && Ferrowind::of(plugin).saveState(*stream);
}
bool CLAP_ABI stateLoad(const clap_plugin* plugin, const clap_istream* stream) {
    return stream != nullptr && Ferrowind::of(plugin).loadState(*stream);
}
constexpr clap_plugin_state kState = {stateSave, stateLoad};

// Every stage is a filter with no look-ahead; the trail of its memory is not
// reported as a tail, as the VST and Audio Unit forms report none.
std::uint32_t CLAP_ABI noSamples(const clap_plugin*) { return 0; }
constexpr clap_plugin_latency kLatency = {noSamples};
constexpr clap_plugin_tail kTail = {noSamples};

}  // namespace

const clap_plugin* Ferrowind::create(const clap_host* host) {
    auto* instance = new (std::nothrow) Ferrowind(host);
    if (instance == nullptr) return nullptr;
    instance->plugin_ = {&kDescriptor,       instance,          pluginInit,           pluginDestroy,
                         pluginActivate,     pluginDeactivate,  pluginStartProcessing, pluginStopProcessing,
                         pluginReset,        pluginProcess,     pluginExtension,      pluginOnMainThread};
    return &instance->plugin_;
}

const void* extension(const char* id) {
    if (id == nullptr) return nullptr;
    const std::string_view name(id);
    if (name == CLAP_EXT_AUDIO_PORTS) return &kAudioPorts;
    if (name == CLAP_EXT_PARAMS) return &kParams;
    if (name == CLAP_EXT_STATE) return &kState;
    if (name == CLAP_EXT_LATENCY) return &kLatency;
    if (name == CLAP_EXT_TAIL) return &kTail;
    return editorExtension(id);
}

}  // namespace ferrowind::clap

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
#include "core/adapter.h"
#include "core/block_splitter.h"
#include "core/parameter_state.h"
#include "core/parameter_text.h"
#include "core/parameters.h"

namespace ferrowind::clap {
namespace {

constexpr std::uint32_t kLargestBlock = INT32_MAX;  // what the core's frame count holds

// The parameter table's row of an ID, or -1.
int parameterOf(clap_id id) { return parameterRowOf(id, kClap); }

// The parameter value event this is, or null: the core space, the type and
// a size that holds the whole record (so nothing past the host's event is read).
const clap_event_param_value* parameterChange(const clap_event_header* event) {
    if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE ||
        event->size < sizeof(clap_event_param_value))
        return nullptr;
    const auto* change = reinterpret_cast<const clap_event_param_value*>(event);
    return parameterOf(change->param_id) >= 0 ? change : nullptr;
}

std::uint32_t eventCount(const clap_input_events* events) {
    return events != nullptr && events->size != nullptr && events->get != nullptr ? events->size(events) : 0;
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

Instance::Instance(const clap_host* host) : plugin_(), core_(), editor_(host, core_.signal.parameters) {}

void Instance::destroy() { delete this; }

bool Instance::activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) {
    if (active_ || !std::isfinite(sampleRate) || !(sampleRate > 0.0) || minFrames < 1 || maxFrames < minFrames ||
        maxFrames > kLargestBlock)
        return false;
    sampleRate_ = sampleRate;
    editor_.setSampleRate(sampleRate);
    active_ = true;
    core_.restart();
    return true;
}

void Instance::deactivate() { active_ = false; }

bool Instance::startProcessing() {
    if (active_) editor_.setProcessing(true);
    return active_;
}

void Instance::stopProcessing() { editor_.setProcessing(false); }

void Instance::reset() { core_.clearChannels(); }

// ---- processing

void Instance::apply(const clap_event_header* event) {
    if (const clap_event_param_value* change = parameterChange(event))
        core_.set(parameterOf(change->param_id), storedValueOf(parameterOf(change->param_id), change->value));
}

namespace {

// The input events' parameter value changes in list order, a source for the
// block splitter (core/block_splitter.h). Events arrive sorted by time; one
// that is not is taken where the walk is. Only parameter value events split
// the block, so the core derives its coefficients exactly where the values
// change and nowhere else.
class EventChanges {
public:
    explicit EventChanges(const clap_input_events* events) : events_(events), count_(eventCount(events)) { load(); }

    std::int64_t nextOffset() const { return pending_ != nullptr ? pending_->header.time : kNoChange; }

    bool next(std::int64_t position, ParameterChange& change) {
        if (pending_ == nullptr || pending_->header.time > position) return false;
        change = {pending_->header.time, parameterOf(pending_->param_id), pending_->value};
        load();
        return true;
    }

private:
    void load() {
        pending_ = nullptr;
        while (pending_ == nullptr && next_ < count_) pending_ = parameterChange(events_->get(events_, next_++));
    }

    const clap_input_events* events_;
    std::uint32_t count_;
    std::uint32_t next_ = 0;
    const clap_event_param_value* pending_ = nullptr;
};

}  // namespace

template <class T>
clap_process_status Instance::processBlock(const clap_process& process, T* const* inputs, T* const* outputs) {
    EventChanges changes(process.in_events);
    splitBlock(
        changes, process.frames_count,
        [this](const ParameterChange& change) { core_.set(change.row, storedValueOf(change.row, change.value)); },
        [&](std::int64_t offset, std::int64_t frames) {
            // In pieces the core's frame count holds.
            for (std::int64_t done = 0; done < frames;) {
                const auto length = static_cast<std::int32_t>(std::min<std::int64_t>(frames - done, kLargestBlock));
                const T* in[2] = {inputs[0] + offset + done, inputs[1] + offset + done};
                T* out[2] = {outputs[0] + offset + done, outputs[1] + offset + done};
                if constexpr (sizeof(T) == 4)
                    core_.processFloatBlock(in, out, length, sampleRate_);
                else
                    core_.processDoubleBlock(in, out, length, sampleRate_);
                done += length;
            }
        });
    return CLAP_PROCESS_CONTINUE;
}

clap_process_status Instance::process(const clap_process& process) {
    if (!active_) return CLAP_PROCESS_ERROR;
    // The editor's gestures first: the host's own events of the block come after them.
    sendEditorEvents(process.out_events);
    if (process.frames_count == 0) {
        flush(process.in_events, nullptr);
        return CLAP_PROCESS_CONTINUE;
    }
    // The ports ask for one sample size on both sides; 32-bit where a host fills both.
    const auto frames = static_cast<std::int32_t>(std::min(process.frames_count, kLargestBlock));
    const auto run = [&](const auto& channels) {
        process.audio_outputs[0].constant_mask = 0;
        editor_.measureInput(channels.inputs, 2, frames);
        const clap_process_status status = processBlock(process, channels.inputs, channels.outputs);
        editor_.measureOutput(channels.outputs, 2, frames);
        return status;
    };
    if (const Channels<float> f = stereoChannels<float>(process); f.inputs != nullptr) return run(f);
    if (const Channels<double> d = stereoChannels<double>(process); d.inputs != nullptr) return run(d);
    // No stereo pair to process: the host discards the output, but the
    // parameter values it sent still count.
    flush(process.in_events, nullptr);
    return CLAP_PROCESS_ERROR;
}

// ---- parameters

bool Instance::parameterInfo(std::uint32_t index, clap_param_info& info) {
    const int row = parameterRowIn(kClap, index);
    if (row < 0) return false;
    const ParameterDefinition& p = kParameterTable[row];
    std::memset(&info, 0, sizeof info);
    info.id = p.id;
    info.flags = ((p.flags & kAutomatable) != 0 ? CLAP_PARAM_IS_AUTOMATABLE : 0u) |
                 ((p.flags & kStepped) != 0 ? CLAP_PARAM_IS_STEPPED : 0u) |
                 ((p.flags & kBypass) != 0 ? CLAP_PARAM_IS_BYPASS : 0u);
    info.cookie = nullptr;
    copyText(info.name, p.name);
    info.module[0] = '\0';
    info.min_value = p.minimum;
    info.max_value = p.maximum;
    info.default_value = p.defaultValue;
    return true;
}

bool Instance::parameterValue(clap_id id, double& value) const {
    const int row = parameterOf(id);
    if (row < 0) return false;
    value = core_.get(row);
    return true;
}

// The text of the value as it would be stored: a band parameter in the VST
// plug-in's digits, a control with its unit ("-6.0 dB", "on").
bool Instance::valueToText(clap_id id, double value, char* text, std::uint32_t capacity) {
    const int row = parameterOf(id);
    if (row < 0 || text == nullptr || capacity == 0) return false;
    formatValueText(row, value, text, capacity, true);
    return true;
}

// A band parameter's text as the smallest float at or above its number,
// which shows the same digits again, limited to 0..1; a control's as its
// value, unit or not.
bool Instance::textToValue(clap_id id, const char* text, double& value) {
    const int row = parameterOf(id);
    if (row < 0 || text == nullptr) return false;
    float parsed = 0.0f;
    if (!valueOfText(row, text, parsed)) return false;
    value = parsed;
    return true;
}

void Instance::sendEditorEvents(const clap_output_events* out) {
    editor_.drain(out, [this](clap_id id, double value) {
        const int parameter = parameterOf(id);
        if (parameter >= 0) core_.set(parameter, storedValueOf(parameter, value));
    });
}

void Instance::flush(const clap_input_events* in, const clap_output_events* out) {
    if (out != nullptr) sendEditorEvents(out);
    const std::uint32_t count = eventCount(in);
    for (std::uint32_t i = 0; i < count; ++i) apply(in->get(in, i));
}

// ---- state

bool Instance::saveState(const clap_ostream& stream) const {
    if (stream.write == nullptr) return false;
    unsigned char bytes[kMaxStateSize];
    const std::size_t size = ferrowind::saveState(core_.stateValues(), bytes);
    std::size_t written = 0;
    while (written < size) {
        const std::uint64_t left = size - written;
        const std::int64_t n = stream.write(&stream, bytes + written, left);
        // No progress counts as a failure too, or a stuck stream would hold the host here.
        if (n <= 0 || static_cast<std::uint64_t>(n) > left) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The state rule of core/parameter_state.h on the stream's bytes, read up to
// the state's extent and no further; a read error or a stream claiming more
// bytes than asked for is refused too, and nothing changes.
bool Instance::loadState(const clap_istream& stream) {
    if (stream.read == nullptr) return false;
    unsigned char bytes[kStateReadLimit];
    std::size_t got = 0;
    // Reads until `want` bytes are in or the stream ends; false on an error.
    auto readTo = [&](std::size_t want) {
        while (got < want) {
            const std::uint64_t room = want - got;
            const std::int64_t n = stream.read(&stream, bytes + got, room);
            if (n == 0) break;
            if (n < 0 || static_cast<std::uint64_t>(n) > room) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    };
    // The band values, then room for the extension's head, then the rest of it.
    if (!readTo(kStateSize) || !readTo(kStateHeadSize)) return false;
    const std::size_t extent = stateExtent(std::span(bytes, got));
    if (extent <= kStateReadLimit && !readTo(extent)) return false;
    StateValues values;
    if (ferrowind::loadState(std::span(bytes, std::min(got, extent)), values) != StateLoad::loaded) return false;
    core_.storeStateValues(values);
    return true;
}

// ---- the plug-in record and the extension tables

namespace {

bool CLAP_ABI pluginInit(const clap_plugin*) { return true; }
void CLAP_ABI pluginDestroy(const clap_plugin* plugin) { Instance::of(plugin).destroy(); }
bool CLAP_ABI pluginActivate(const clap_plugin* plugin, double sampleRate, std::uint32_t minFrames,
                             std::uint32_t maxFrames) {
    return Instance::of(plugin).activate(sampleRate, minFrames, maxFrames);
}
void CLAP_ABI pluginDeactivate(const clap_plugin* plugin) { Instance::of(plugin).deactivate(); }
bool CLAP_ABI pluginStartProcessing(const clap_plugin* plugin) { return Instance::of(plugin).startProcessing(); }
void CLAP_ABI pluginStopProcessing(const clap_plugin* plugin) { Instance::of(plugin).stopProcessing(); }
void CLAP_ABI pluginReset(const clap_plugin* plugin) { Instance::of(plugin).reset(); }
clap_process_status CLAP_ABI pluginProcess(const clap_plugin* plugin, const clap_process* process) {
    return process != nullptr ? Instance::of(plugin).process(*process) : CLAP_PROCESS_ERROR;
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
    copyText(info->name, isInput ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = 0;
    return true;
}
constexpr clap_plugin_audio_ports kAudioPorts = {portCount, portGet};

std::uint32_t CLAP_ABI parameterCount(const clap_plugin*) { return parameterCountIn(kClap); }
bool CLAP_ABI parameterInfo(const clap_plugin*, std::uint32_t index, clap_param_info* info) {
    return info != nullptr && Instance::parameterInfo(index, *info);
}
bool CLAP_ABI parameterValue(const clap_plugin* plugin, clap_id id, double* value) {
    return value != nullptr && Instance::of(plugin).parameterValue(id, *value);
}
bool CLAP_ABI valueToText(const clap_plugin*, clap_id id, double value, char* text, std::uint32_t capacity) {
    return Instance::valueToText(id, value, text, capacity);
}
bool CLAP_ABI textToValue(const clap_plugin*, clap_id id, const char* text, double* value) {
    return value != nullptr && Instance::textToValue(id, text, *value);
}
void CLAP_ABI parameterFlush(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out) {
    Instance::of(plugin).flush(in, out);
}
constexpr clap_plugin_params kParams = {parameterCount, parameterInfo, parameterValue,
                                        valueToText,    textToValue,   parameterFlush};

bool CLAP_ABI stateSave(const clap_plugin* plugin, const clap_ostream* stream) {
    return stream != nullptr && Instance::of(plugin).saveState(*stream);
}
bool CLAP_ABI stateLoad(const clap_plugin* plugin, const clap_istream* stream) {
    return stream != nullptr && Instance::of(plugin).loadState(*stream);
}
constexpr clap_plugin_state kState = {stateSave, stateLoad};

// Every stage is a filter with no look-ahead; the trail of its memory is not
// reported as a tail, as the VST and Audio Unit forms report none.
std::uint32_t CLAP_ABI noSamples(const clap_plugin*) { return 0; }
constexpr clap_plugin_latency kLatency = {noSamples};
constexpr clap_plugin_tail kTail = {noSamples};

}  // namespace

const clap_plugin* Instance::create(const clap_host* host) {
    auto* instance = new (std::nothrow) Instance(host);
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

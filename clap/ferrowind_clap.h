// One Ferrowind instance as a CLAP host sees it: a thin map from the plug-in
// record and its extensions (audio ports, parameters, state, latency, tail)
// onto the signal core. An instance owns its SignalCore and its editor's
// channel (clap/editor_channel.h); nothing is shared between instances, and
// only the editor calls the host (clap/gui.h).
//
// Threads, as the format gives them: the life cycle, the parameter infos and
// texts and the state on the main thread; start, stop, reset and process on
// the audio thread; flush on the audio thread while active, otherwise on the
// main thread. Parameter values cross between them as single 32-bit atomic
// stores and loads. Nothing on the audio thread allocates, locks or waits.
#pragma once

#include <cstdint>

#include "clap/editor_channel.h"
#include "core/signal_core.h"
#include "platform/clap/clap.h"

namespace ferrowind::clap {

class Instance {
public:
    // [main thread] create_plugin's work: null when the instance cannot be allocated.
    static const clap_plugin* create(const clap_host* host);

    // [main thread] Not while active: the host deactivates first (if it did
    // not, the instance goes anyway, there being nothing to stop).
    void destroy();

    // [main thread, inactive] False for a rate that is not a finite positive
    // number, a frame range outside [1, INT32_MAX] or upside down, and when
    // already active. The channel state carries over, as it does across the
    // VST plug-in's suspend and resume.
    bool activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    // [main thread, active]
    void deactivate();
    // [audio thread] False while inactive.
    bool startProcessing();
    // [audio thread] Clears both channels' filter and shaper state; the noise
    // words and the parameter values stay.
    void reset();
    // [audio thread, active] Parameter values are applied at their event's
    // sample time by splitting the block there; a block without them is one
    // call of the core's block operation.
    clap_process_status process(const clap_process& process);

    // [main thread] The params extension.
    static bool parameterInfo(std::uint32_t index, clap_param_info& info);
    bool parameterValue(clap_id id, double& value) const;
    static bool valueToText(clap_id id, double value, char* text, std::uint32_t capacity);
    static bool textToValue(clap_id id, const char* text, double& value);
    // [active ? audio thread : main thread] Sends the editor's gestures to
    // 'out' and applies them, then applies every parameter value event of 'in'.
    void flush(const clap_input_events* in, const clap_output_events* out);
    // [audio thread]
    void stopProcessing();

    // [main thread] The state extension: the bytes of the VST chunk.
    bool saveState(const clap_ostream& stream) const;
    bool loadState(const clap_istream& stream);

    EditorChannel& editorChannel() { return editor_; }

    static Instance& of(const clap_plugin* plugin) { return *static_cast<Instance*>(plugin->plugin_data); }

private:
    explicit Instance(const clap_host* host);
    void sendEditorEvents(const clap_output_events* out);
    void apply(const clap_event_header* event);
    template <class T>
    clap_process_status processBlock(const clap_process& process, T* const* inputs, T* const* outputs);

    clap_plugin plugin_;
    SignalCore core_;
    double sampleRate_ = 0.0;
    bool active_ = false;
    EditorChannel editor_;
};

// [thread-safe] The extension of that identifier, or null.
const void* extension(const char* id);

}  // namespace ferrowind::clap

// The CLAP test host over the built module: it reaches the plug-in only
// through the exported clap_entry record, the factory, the plug-in record and
// the extensions it asks for by identifier, as a CLAP host does.
// FERROWIND_CLAP_PATH, the built module, comes with the
// ferrowind_clap_test_host target. No test framework in it: the fuzzers and
// the Windows block host use it too. Everything here runs on the thread the
// test calls it from.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/clap/clap.h"
#include "support/plugin_library.h"

namespace ferrowind::testing {

using namespace ferrowind::clap;

// A module opened the way hosts do (RTLD_NOW, so an unresolved symbol shows
// at once), and its entry record found by name. Calls nothing in it.
class ClapModule {
public:
    explicit ClapModule(const std::string& path) : path_(path), library_(path) {}

    bool loaded() const { return library_.loaded(); }
    const std::string& error() const { return library_.error(); }
    const std::string& path() const { return path_; }
    const clap_plugin_entry* entry() const {
        return static_cast<const clap_plugin_entry*>(library_.symbol("clap_entry"));
    }

private:
    std::string path_;
    PluginLibrary library_;
};

#if defined(FERROWIND_CLAP_PATH)
// The module under test (FERROWIND_CLAP_PATH comes from the build), opened
// and initialised once for the whole test program.
inline ClapModule& clapModule() {
    static ClapModule module(FERROWIND_CLAP_PATH);
    static const bool initialised = module.entry() != nullptr && module.entry()->init(FERROWIND_CLAP_PATH);
    (void)initialised;
    return module;
}
inline const clap_plugin_factory* clapFactory() {
    const clap_plugin_entry* entry = clapModule().entry();
    return entry != nullptr ? static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID))
                            : nullptr;
}
#endif

// What the plug-in asked of the host. The plug-in should ask nothing: every
// call is counted so that tests can say so.
struct HostCalls {
    std::atomic<int> getExtension{0}, requestRestart{0}, requestProcess{0}, requestCallback{0};
    int total() const { return getExtension + requestRestart + requestProcess + requestCallback; }
};
inline HostCalls hostCalls;

// The validator's sentinel for the host's own data and the lists' contexts:
// the plug-in must leave them as they are.
inline void* const kSentinel = reinterpret_cast<void*>(std::uintptr_t{0xDEADCAFE});

inline const void* CLAP_ABI hostGetExtension(const clap_host*, const char*) {
    ++hostCalls.getExtension;
    return nullptr;
}
inline void CLAP_ABI hostRequestRestart(const clap_host*) { ++hostCalls.requestRestart; }
inline void CLAP_ABI hostRequestProcess(const clap_host*) { ++hostCalls.requestProcess; }
inline void CLAP_ABI hostRequestCallback(const clap_host*) { ++hostCalls.requestCallback; }

inline clap_host makeHost(clap_version version = CLAP_VERSION) {
    return {version,           kSentinel,          "ferrowind-tests",  "mossbridge",       "",
            "1.0.0",           hostGetExtension,   hostRequestRestart, hostRequestProcess, hostRequestCallback};
}
inline const clap_host* testHost() {
    static const clap_host host = makeHost();
    return &host;
}

// Input events in the order added, each in storage of its own, 8-byte aligned
// as a host's are. Adding allocates; reading (what the plug-in does) does not.
class EventList {
public:
    EventList() : list_{{kSentinel, &EventList::sizeOf, &EventList::getOf}, this} {}
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // Any bytes as one event (the header's size field is the caller's).
    void addBytes(const void* bytes, std::size_t size) {
        storage_.emplace_back((size + 7) / 8 + 1, 0);
        std::memcpy(storage_.back().data(), bytes, size);
        pointers_.clear();
        for (const auto& event : storage_) pointers_.push_back(reinterpret_cast<const clap_event_header*>(event.data()));
    }
    template <class Event>
    void add(const Event& event) {
        addBytes(&event, sizeof event);
    }
    // A parameter value event as a host sends one: note -1, every port, channel and key.
    void parameter(std::uint32_t time, clap_id id, double value, std::uint16_t space = CLAP_CORE_EVENT_SPACE_ID) {
        clap_event_param_value e{};
        e.header = {sizeof e, time, space, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = id;
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = value;
        add(e);
    }
    void clear() {
        storage_.clear();
        pointers_.clear();
    }
    std::size_t size() const { return pointers_.size(); }
    const clap_input_events* list() const { return &list_.events; }

private:
    // The host's list record first, then the way back to its owner.
    struct List {
        clap_input_events events;
        const EventList* owner;
    };
    static const EventList& of(const clap_input_events* list) { return *reinterpret_cast<const List*>(list)->owner; }
    static std::uint32_t CLAP_ABI sizeOf(const clap_input_events* list) {
        return static_cast<std::uint32_t>(of(list).pointers_.size());
    }
    static const clap_event_header* CLAP_ABI getOf(const clap_input_events* list, std::uint32_t index) {
        const EventList& self = of(list);
        return index < self.pointers_.size() ? self.pointers_[index] : nullptr;
    }

    List list_;
    std::vector<std::vector<std::uint64_t>> storage_;
    std::vector<const clap_event_header*> pointers_;
};

// Counts what the plug-in pushes (it should push nothing).
struct OutputEvents {
    static bool CLAP_ABI push(const clap_output_events*, const clap_event_header*) {
        ++pushed();
        return true;
    }
    static std::atomic<int>& pushed() {
        static std::atomic<int> count{0};
        return count;
    }
    static const clap_output_events* list() {
        static const clap_output_events events = {kSentinel, &OutputEvents::push};
        return &events;
    }
};

inline const EventList& noEvents() {
    static const EventList empty;
    return empty;
}

// A host's byte stream over memory, in both directions. It moves at most
// perCall bytes a call, fails with -1 once failAt bytes have moved, and can
// claim to move more than it was asked (a broken host). Named for CLAP: the
// VST 3 test host has a MemoryStream of its own, and some test programs link
// both.
struct ClapMemoryStream {
    std::vector<unsigned char> bytes;
    std::size_t position = 0;
    std::size_t perCall = std::numeric_limits<std::size_t>::max();
    std::size_t failAt = std::numeric_limits<std::size_t>::max();
    bool overclaim = false;
    int calls = 0;

    ClapMemoryStream() = default;
    explicit ClapMemoryStream(std::vector<unsigned char> content) : bytes(std::move(content)) {}

    clap_istream input() { return {this, &ClapMemoryStream::read}; }
    clap_ostream output() { return {this, &ClapMemoryStream::write}; }

private:
    std::size_t allowed(std::uint64_t size) {
        ++calls;
        return static_cast<std::size_t>(std::min<std::uint64_t>(size, perCall));
    }
    static std::int64_t CLAP_ABI read(const clap_istream* stream, void* buffer, std::uint64_t size) {
        auto& s = *static_cast<ClapMemoryStream*>(stream->ctx);
        if (s.position >= s.failAt) return -1;
        const std::size_t n = std::min({s.allowed(size), s.bytes.size() - s.position, s.failAt - s.position});
        if (n > 0) std::memcpy(buffer, s.bytes.data() + s.position, n);  // an empty vector's data may be null
        s.position += n;
        return s.overclaim && n > 0 ? static_cast<std::int64_t>(size) + 1 : static_cast<std::int64_t>(n);
    }
    static std::int64_t CLAP_ABI write(const clap_ostream* stream, const void* buffer, std::uint64_t size) {
        auto& s = *static_cast<ClapMemoryStream*>(stream->ctx);
        if (s.position >= s.failAt) return -1;
        const std::size_t n = std::min(s.allowed(size), s.failAt - s.position);
        const auto* p = static_cast<const unsigned char*>(buffer);
        s.bytes.insert(s.bytes.end(), p, p + n);
        s.position += n;
        return s.overclaim ? static_cast<std::int64_t>(size) + 1 : static_cast<std::int64_t>(n);
    }
};

// A port's buffer record over two channels of one sample size.
template <class T>
clap_audio_buffer stereoBuffer(T* const* channels) {
    clap_audio_buffer buffer{};
    if constexpr (sizeof(T) == 4)
        buffer.data32 = const_cast<float**>(channels);
    else
        buffer.data64 = const_cast<double**>(channels);
    buffer.channel_count = 2;
    return buffer;
}

// One block's process record: one port each way, no transport, no steady time.
inline clap_process processRecord(std::uint32_t frames, const clap_audio_buffer& in, clap_audio_buffer& out,
                                  const EventList& events) {
    clap_process p{};
    p.steady_time = -1;
    p.frames_count = frames;
    p.audio_inputs = &in;
    p.audio_outputs = &out;
    p.audio_inputs_count = p.audio_outputs_count = 1;
    p.in_events = events.list();
    p.out_events = OutputEvents::list();
    return p;
}

template <class Extension>
const Extension* extensionOf(const clap_plugin* plugin, const char* id) {
    return static_cast<const Extension*>(plugin->get_extension(plugin, id));
}

// One plug-in instance: created through the factory and initialised; at the
// end deactivated (if active) and destroyed.
class ClapInstance {
public:
    ClapInstance(const clap_plugin_factory* factory, const clap_host* host = testHost())
        : plugin(factory != nullptr ? factory->create_plugin(factory, host, "com.mossbridge.ferrowind") : nullptr) {
        if (plugin == nullptr) return;
        initialised = plugin->init(plugin);
        params = extensionOf<clap_plugin_params>(plugin, CLAP_EXT_PARAMS);
        ports = extensionOf<clap_plugin_audio_ports>(plugin, CLAP_EXT_AUDIO_PORTS);
        state = extensionOf<clap_plugin_state>(plugin, CLAP_EXT_STATE);
    }
#if defined(FERROWIND_CLAP_PATH)
    ClapInstance() : ClapInstance(clapFactory()) {}
#endif
    ~ClapInstance() {
        if (plugin == nullptr) return;
        if (active) plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    // Activated and processing.
    bool activate(double rate, std::uint32_t minFrames = 1, std::uint32_t maxFrames = 16384) {
        active = plugin->activate(plugin, rate, minFrames, maxFrames);
        return active && plugin->start_processing(plugin);
    }
    void deactivate() {
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
        active = false;
    }

    // One process call over two channels of one sample size; inputs and
    // outputs may be the same arrays.
    template <class T>
    clap_process_status process(T* const* inputs, T* const* outputs, std::uint32_t frames,
                                const EventList& events = noEvents()) {
        const clap_audio_buffer in = stereoBuffer(inputs);
        clap_audio_buffer out = stereoBuffer(outputs);
        const clap_process p = processRecord(frames, in, out, events);
        return plugin->process(plugin, &p);
    }

    void flush(const EventList& events) { params->flush(plugin, events.list(), OutputEvents::list()); }
    double value(clap_id id) const {
        double v = -1.0;
        params->get_value(plugin, id, &v);
        return v;
    }
    void set(clap_id id, double v) {
        EventList events;
        events.parameter(0, id, v);
        flush(events);
    }
    std::vector<unsigned char> save() {
        ClapMemoryStream stream;
        const clap_ostream out = stream.output();
        return state->save(plugin, &out) ? stream.bytes : std::vector<unsigned char>{};
    }
    bool load(std::vector<unsigned char> bytes) {
        ClapMemoryStream stream(std::move(bytes));
        const clap_istream in = stream.input();
        return state->load(plugin, &in);
    }

    const clap_plugin* plugin;
    bool initialised = false;
    bool active = false;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_audio_ports* ports = nullptr;
    const clap_plugin_state* state = nullptr;
};

}  // namespace ferrowind::testing

// What a CLAP instance keeps for its editor: the gestures the editor makes,
// queued without a lock from the main thread to whichever thread next runs
// process or flush, which sends them to the host as parameter events; the
// level meter the audio thread feeds while the editor is shown; and whether
// the instance is processing, so that the editor asks the host for a flush
// only when no process call is coming.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/level_meter.h"
#include "core/parameters.h"
#include "platform/clap/clap.h"

namespace ferrowind::clap {

class Gui;

// One gesture step of the editor's.
struct EditorEvent {
    std::uint16_t type = CLAP_EVENT_PARAM_VALUE;  // or CLAP_EVENT_PARAM_GESTURE_BEGIN / _END
    clap_id id = 0;
    double value = 0.0;  // for a value
};

// A ring of events with one writer and one reader, lock-free both ways.
class EditorEventQueue {
public:
    static constexpr std::uint32_t kCapacity = 4096;  // a power of two

    // [main thread] False when full: the host has neither processed nor flushed for long.
    bool push(const EditorEvent& event) {
        const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == kCapacity) return false;
        events_[tail & (kCapacity - 1)] = event;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    // [audio thread, or the main thread when it flushes] The oldest event, left in place.
    const EditorEvent* front() const {
        const std::uint32_t head = head_.load(std::memory_order_relaxed);
        return head == tail_.load(std::memory_order_acquire) ? nullptr : &events_[head & (kCapacity - 1)];
    }
    void pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    // [any thread]
    bool empty() const { return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire); }

private:
    std::array<EditorEvent, kCapacity> events_{};
    std::atomic<std::uint32_t> head_{0}, tail_{0};
};

class EditorChannel {
public:
    // [main thread] 'host' is the instance's; 'parameters' the values the editor shows.
    EditorChannel(const clap_host* host, const ParameterSet& parameters) : host_(host), parameters_(parameters) {}
    ~EditorChannel();  // closes an editor the host left open
    EditorChannel(const EditorChannel&) = delete;
    EditorChannel& operator=(const EditorChannel&) = delete;

    // [audio thread, or the main thread when it flushes] Sends the queued
    // gestures to 'out' at time 0, each value through 'apply(id, value)' to
    // the instance first; what the host's queue does not take waits.
    template <class Apply>
    void drain(const clap_output_events* out, Apply&& apply) {
        while (const EditorEvent* e = queue_.front()) {
            if (e->type == CLAP_EVENT_PARAM_VALUE) {
                clap_event_param_value v{};
                v.header = {sizeof v, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_IS_LIVE};
                v.param_id = e->id;
                v.cookie = nullptr;
                v.note_id = v.port_index = v.channel = v.key = -1;
                v.value = e->value;
                if (!send(out, v.header)) return;
                apply(e->id, e->value);
            } else {
                clap_event_param_gesture g{};
                g.header = {sizeof g, 0, CLAP_CORE_EVENT_SPACE_ID, e->type, CLAP_EVENT_IS_LIVE};
                g.param_id = e->id;
                if (!send(out, g.header)) return;
            }
            queue_.pop();
        }
    }

    // [audio thread] The meter's feed, only while the editor shows it: one
    // relaxed load a block otherwise.
    template <class Sample>
    void measureInput(const Sample* const* channels, int count, std::int32_t frames) {
        if (shown_.load(std::memory_order_relaxed)) meter_.measureInput(channels, count, frames);
    }
    template <class Sample>
    void measureOutput(const Sample* const* channels, int count, std::int32_t frames) {
        if (shown_.load(std::memory_order_relaxed)) meter_.measureOutput(channels, count, frames);
    }
    // [audio thread] start_processing and stop_processing.
    void setProcessing(bool processing) { processing_.store(processing, std::memory_order_relaxed); }

    // [main thread] activate's rate.
    void setSampleRate(double rate) { sampleRate_ = rate; }

    // For the editor. [main thread]
    const clap_host* host() const { return host_; }
    const ParameterSet& parameters() const { return parameters_; }
    double sampleRate() const { return sampleRate_; }
    bool processing() const { return processing_.load(std::memory_order_relaxed); }
    EditorEventQueue& queue() { return queue_; }
    void shown(bool shown) { shown_.store(shown, std::memory_order_relaxed); }
    LevelReading readLevels() { return meter_.read(); }
    Gui*& gui() { return gui_; }

private:
    static bool send(const clap_output_events* out, const clap_event_header& event) {
        return out != nullptr && out->try_push != nullptr && out->try_push(out, &event);
    }

    const clap_host* host_;
    const ParameterSet& parameters_;
    double sampleRate_ = 48000.0;
    EditorEventQueue queue_;
    std::atomic<bool> processing_{false}, shown_{false};
    LevelMeter meter_;
    Gui* gui_ = nullptr;
};

// [thread-safe] The gui, timer-support and posix-fd-support extensions, or
// null for another identifier (and in a build without the editor).
const void* editorExtension(const char* id);

}  // namespace ferrowind::clap

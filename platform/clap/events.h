// Events: a common header, then the record of each type. Events travel in
// lists the host owns, sorted by their sample time within the block, and are
// copied flat by their size.
#pragma once

#include "platform/clap/abi.h"

namespace ferrowind::clap {

inline constexpr std::uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

struct clap_event_header {
    std::uint32_t size;  // of the whole event, header included
    std::uint32_t time;  // sample offset within the block
    std::uint16_t space_id;
    std::uint16_t type;
    std::uint32_t flags;
};
using clap_event_header_t = clap_event_header;

// Header flags.
inline constexpr std::uint32_t CLAP_EVENT_IS_LIVE = 1u << 0;
inline constexpr std::uint32_t CLAP_EVENT_DONT_RECORD = 1u << 1;

// Types in the core space.
inline constexpr std::uint16_t CLAP_EVENT_NOTE_ON = 0;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_OFF = 1;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_CHOKE = 2;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_END = 3;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_EXPRESSION = 4;
inline constexpr std::uint16_t CLAP_EVENT_PARAM_VALUE = 5;
inline constexpr std::uint16_t CLAP_EVENT_PARAM_MOD = 6;
inline constexpr std::uint16_t CLAP_EVENT_PARAM_GESTURE_BEGIN = 7;
inline constexpr std::uint16_t CLAP_EVENT_PARAM_GESTURE_END = 8;
inline constexpr std::uint16_t CLAP_EVENT_TRANSPORT = 9;
inline constexpr std::uint16_t CLAP_EVENT_MIDI = 10;
inline constexpr std::uint16_t CLAP_EVENT_MIDI_SYSEX = 11;
inline constexpr std::uint16_t CLAP_EVENT_MIDI2 = 12;

struct clap_event_note {
    clap_event_header header;
    std::int32_t note_id;  // -1 in any of these four: every one
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double velocity;
};

// A parameter's new plain value. A host without note IDs sends -1 (one host
// sends 0) in note_id; -1 in port, channel and key means every one.
struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    void* cookie;  // as the parameter's info gave it, or null
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

struct clap_event_param_mod {
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double amount;
};

struct clap_event_param_gesture {
    clap_event_header header;
    clap_id param_id;
};

// Transport flags.
inline constexpr std::uint32_t CLAP_TRANSPORT_HAS_TEMPO = 1u << 0;
inline constexpr std::uint32_t CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1u << 1;
inline constexpr std::uint32_t CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1u << 2;
inline constexpr std::uint32_t CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1u << 3;
inline constexpr std::uint32_t CLAP_TRANSPORT_IS_PLAYING = 1u << 4;
inline constexpr std::uint32_t CLAP_TRANSPORT_IS_RECORDING = 1u << 5;
inline constexpr std::uint32_t CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1u << 6;
inline constexpr std::uint32_t CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1u << 7;

// Positions in beats and seconds are fixed point, scaled by 2^31.
struct clap_event_transport {
    clap_event_header header;
    std::uint32_t flags;
    std::int64_t song_pos_beats;
    std::int64_t song_pos_seconds;
    double tempo;
    double tempo_inc;
    std::int64_t loop_start_beats;
    std::int64_t loop_end_beats;
    std::int64_t loop_start_seconds;
    std::int64_t loop_end_seconds;
    std::int64_t bar_start;
    std::int32_t bar_number;
    std::uint16_t tsig_num;
    std::uint16_t tsig_denom;
};

struct clap_event_midi {
    clap_event_header header;
    std::uint16_t port_index;
    std::uint8_t data[3];
};

// The host's events for one block (or one flush). [the call they come with]
struct clap_input_events {
    void* ctx;  // the list owner's own
    std::uint32_t(CLAP_ABI* size)(const clap_input_events* list);
    // The list keeps the event; never null for an index below size.
    const clap_event_header*(CLAP_ABI* get)(const clap_input_events* list, std::uint32_t index);
};
using clap_input_events_t = clap_input_events;

// Where a plug-in sends events, in non-decreasing time. [the call they come with]
struct clap_output_events {
    void* ctx;
    // Copies size bytes of the event; false when it cannot be queued.
    bool(CLAP_ABI* try_push)(const clap_output_events* list, const clap_event_header* event);
};
using clap_output_events_t = clap_output_events;

static_assert(sizeof(clap_event_header) == 16 && alignof(clap_event_header) == 4);
static_assert(offsetof(clap_event_header, time) == 4 && offsetof(clap_event_header, space_id) == 8 &&
              offsetof(clap_event_header, type) == 10 && offsetof(clap_event_header, flags) == 12);

static_assert(sizeof(clap_event_note) == layout::on(40, 40, 36));
static_assert(offsetof(clap_event_note, note_id) == 16 && offsetof(clap_event_note, port_index) == 20 &&
              offsetof(clap_event_note, channel) == 22 && offsetof(clap_event_note, key) == 24);
static_assert(offsetof(clap_event_note, velocity) == layout::on(32, 32, 28));

static_assert(sizeof(clap_event_param_value) == layout::on(56, 48, 44));
static_assert(offsetof(clap_event_param_value, param_id) == 16);
static_assert(offsetof(clap_event_param_value, cookie) == layout::on(24, 20, 20));
static_assert(offsetof(clap_event_param_value, note_id) == layout::on(32, 24, 24));
static_assert(offsetof(clap_event_param_value, port_index) == layout::on(36, 28, 28));
static_assert(offsetof(clap_event_param_value, channel) == layout::on(38, 30, 30));
static_assert(offsetof(clap_event_param_value, key) == layout::on(40, 32, 32));
static_assert(offsetof(clap_event_param_value, value) == layout::on(48, 40, 36));

static_assert(sizeof(clap_event_param_mod) == layout::on(56, 48, 44));
static_assert(offsetof(clap_event_param_mod, cookie) == layout::on(24, 20, 20));
static_assert(offsetof(clap_event_param_mod, note_id) == layout::on(32, 24, 24));
static_assert(offsetof(clap_event_param_mod, key) == layout::on(40, 32, 32));
static_assert(offsetof(clap_event_param_mod, amount) == layout::on(48, 40, 36));

static_assert(sizeof(clap_event_param_gesture) == 20 && offsetof(clap_event_param_gesture, param_id) == 16);

static_assert(sizeof(clap_event_transport) == layout::on(104, 104, 100));
static_assert(offsetof(clap_event_transport, flags) == 16);
static_assert(offsetof(clap_event_transport, song_pos_beats) == layout::on(24, 24, 20));
static_assert(offsetof(clap_event_transport, song_pos_seconds) == layout::on(32, 32, 28));
static_assert(offsetof(clap_event_transport, tempo) == layout::on(40, 40, 36));
static_assert(offsetof(clap_event_transport, tempo_inc) == layout::on(48, 48, 44));
static_assert(offsetof(clap_event_transport, loop_start_beats) == layout::on(56, 56, 52));
static_assert(offsetof(clap_event_transport, loop_end_beats) == layout::on(64, 64, 60));
static_assert(offsetof(clap_event_transport, loop_start_seconds) == layout::on(72, 72, 68));
static_assert(offsetof(clap_event_transport, loop_end_seconds) == layout::on(80, 80, 76));
static_assert(offsetof(clap_event_transport, bar_start) == layout::on(88, 88, 84));
static_assert(offsetof(clap_event_transport, bar_number) == layout::on(96, 96, 92));
static_assert(offsetof(clap_event_transport, tsig_num) == layout::on(100, 100, 96));
static_assert(offsetof(clap_event_transport, tsig_denom) == layout::on(102, 102, 98));

static_assert(sizeof(clap_event_midi) == 24 && offsetof(clap_event_midi, port_index) == 16 &&
              offsetof(clap_event_midi, data) == 18);

static_assert(sizeof(clap_input_events) == layout::pointers(3));
static_assert(offsetof(clap_input_events, size) == layout::pointers(1));
static_assert(offsetof(clap_input_events, get) == layout::pointers(2));
static_assert(sizeof(clap_output_events) == layout::pointers(2));
static_assert(offsetof(clap_output_events, try_push) == layout::pointers(1));

}  // namespace ferrowind::clap

// The params extension: parameter infos, values and their texts, and the
// flush of parameter events outside processing.
#pragma once

#include "platform/clap/plugin.h"

namespace ferrowind::clap {

// Fixes the binary form in which host and plug-in exchange parameters; its only checks run at
// compile time. The host calls count, passes each index below it to get_info, and from then on
// names a parameter by the id found there, in values, texts and events alike. Changes arrive as
// events, through process or, outside it, through flush. Member order and widths are part of the
// interface, so the assertions at the end pin them for separately built modules.
inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";

using clap_param_info_flags = std::uint32_t;
// Each flag is one bit and they are joined with or: a stepped, automatable parameter carries 1 |
// 32 = 33. Test for a flag by masking its bit, not by comparing the whole word.
inline constexpr clap_param_info_flags CLAP_PARAM_IS_STEPPED = 1u << 0;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_PERIODIC = 1u << 1;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_HIDDEN = 1u << 2;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_READONLY = 1u << 3;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_BYPASS = 1u << 4;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE = 1u << 5;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1u << 6;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1u << 7;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1u << 8;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1u << 9;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE = 1u << 10;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1u << 11;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1u << 12;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1u << 13;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1u << 14;
inline constexpr clap_param_info_flags CLAP_PARAM_REQUIRES_PROCESS = 1u << 15;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_ENUM = 1u << 16;

struct clap_param_info {
    clap_id id;  // stable
    clap_param_info_flags flags;
    void* cookie;  // handed back in events, or null
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];  // a '/'-separated path, or empty
    double min_value;             // plain values, finite
    double max_value;
    double default_value;
};
using clap_param_info_t = clap_param_info;

// Only get_info takes a position in the list; the other calls that name a parameter take its id,
// which need not equal that position.
struct clap_plugin_params {
    // [main thread]
    std::uint32_t(CLAP_ABI* count)(const clap_plugin* plugin);
    // [main thread]
    bool(CLAP_ABI* get_info)(const clap_plugin* plugin, std::uint32_t param_index, clap_param_info* param_info);
    // [main thread]
    bool(CLAP_ABI* get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);
    // [main thread] A terminated UTF-8 text of at most capacity bytes.
    bool(CLAP_ABI* value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer,
                                  std::uint32_t out_buffer_capacity);
    // [main thread]
    bool(CLAP_ABI* text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* param_value_text,
                                  double* out_value);
    // [active ? audio thread : main thread] Never at the same time as process.
    void(CLAP_ABI* flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};
using clap_plugin_params_t = clap_plugin_params;

// The host's side: rescans and flush requests.
using clap_param_rescan_flags = std::uint32_t;
// Also single bits, so one rescan can give several reasons: values and texts together are 1 | 2 =
// 3.
inline constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_VALUES = 1u << 0;
inline constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_TEXT = 1u << 1;
inline constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_INFO = 1u << 2;
inline constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_ALL = 1u << 3;

using clap_param_clear_flags = std::uint32_t;

struct clap_host_params {
    // [main thread]
    void(CLAP_ABI* rescan)(const clap_host* host, clap_param_rescan_flags flags);
    // [main thread]
    void(CLAP_ABI* clear)(const clap_host* host, clap_id param_id, clap_param_clear_flags flags);
    // [thread-safe, not the audio thread] Asks for a process or a flush soon,
    // for the plug-in's own parameter events.
    void(CLAP_ABI* request_flush)(const clap_host* host);
};
using clap_host_params_t = clap_host_params;

static_assert(sizeof(clap_param_info) == layout::on(1320, 1320, 1316));
static_assert(offsetof(clap_param_info, flags) == 4);
static_assert(offsetof(clap_param_info, cookie) == 8);
static_assert(offsetof(clap_param_info, name) == layout::on(16, 12, 12));
static_assert(offsetof(clap_param_info, module) == layout::on(272, 268, 268));
static_assert(offsetof(clap_param_info, min_value) == layout::on(1296, 1296, 1292));
static_assert(offsetof(clap_param_info, max_value) == layout::on(1304, 1304, 1300));
static_assert(offsetof(clap_param_info, default_value) == layout::on(1312, 1312, 1308));
static_assert(sizeof(clap_plugin_params) == layout::pointers(6));
static_assert(offsetof(clap_plugin_params, get_info) == layout::pointers(1));
static_assert(offsetof(clap_plugin_params, get_value) == layout::pointers(2));
static_assert(offsetof(clap_plugin_params, value_to_text) == layout::pointers(3));
static_assert(offsetof(clap_plugin_params, text_to_value) == layout::pointers(4));
static_assert(offsetof(clap_plugin_params, flush) == layout::pointers(5));
static_assert(sizeof(clap_host_params) == layout::pointers(3));
static_assert(offsetof(clap_host_params, request_flush) == layout::pointers(2));

}  // namespace ferrowind::clap

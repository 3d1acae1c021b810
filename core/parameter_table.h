// The parameter table: every control the plug-in has, one row each, read by
// every format, the tools and the docs. Nothing about a parameter is written
// anywhere else.
//
// API
//   ParameterDefinition       one row (fields below).
//   kParameterTable           the rows, in the order hosts list them. The
//                             first kParameterCount rows are the signal
//                             core's band parameters, whose index is their
//                             ID and their place in ParameterSet; rows
//                             after them are added controls, each with its
//                             own inclusion in the formats.
//   kParameterTableSize       rows in the table.
//   kParameterCount           rows that move a band: the values the core,
//                             the state's first kStateSize bytes, VST 2.4
//                             and the Audio Unit carry.
//   Format, FormatSet         the formats a row appears in (kEveryFormat,
//                             kModernFormats = VST 3, CLAP and LV2).
//   parameterCountIn(format)  rows a format lists; VST 2.4 and the Audio Unit
//                             list exactly the band rows (checked below).
//   parameterRowIn(format, n) the table row of the format's n-th parameter,
//                             or -1; a format's index n is that.
//   findParameterById(id)     the row with that ID, or -1.
//   findParameter(text)       the row whose name or symbol is text, letter
//                             case ignored, or -1 (the renderer's --set).
//   bandCentreHz(row, rate)   where the band a row moves peaks at that rate,
//                             in Hz; 0 for a row that moves no band.
//   unitText(unit)            "", "dB" or "%".
//
// Adding a control: append a row with its own ID (never reused), its plain
// range and default in its unit, display kind, band {-1, -1}, the formats
// that list it (never kVst2 or kAudioUnit: hosts of those keep exactly the
// band parameters) and its flags; its value's storage, its state pair
// (core/parameter_state.h writes it only when away from the default) and
// each format's answers follow the row. Adding or removing a band row
// changes the band layout, which the coefficient derivation checks at
// compile time: the build fails unless the bands still cover the cascade.
//
// Related: core/parameters.h (ParameterSet, kParameterNames, limitParameter),
// core/parameter_state.h (the state rule), core/adapter.h (host values, ID
// checks, text copies), core/block_splitter.h (sample-accurate changes).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ferrowind {

enum Format : std::uint8_t {
    kVst2 = 1 << 0,
    kAudioUnit = 1 << 1,
    kVst3 = 1 << 2,
    kClap = 1 << 3,
    kLv2 = 1 << 4,
};
using FormatSet = std::uint8_t;
inline constexpr FormatSet kEveryFormat = kVst2 | kAudioUnit | kVst3 | kClap | kLv2;
inline constexpr FormatSet kModernFormats = kVst3 | kClap | kLv2;

enum class ParameterUnit : std::uint8_t { none, decibels, percent };

// How a host shows the value.
enum class DisplayKind : std::uint8_t {
    fraction,  // 0..1 in eight characters, "0.500000" (core/parameter_text.h)
    decibels,  // the plain value in dB
    percent,   // the plain value in %
    onOff,     // 0 off, 1 on
};

enum ParameterFlag : std::uint32_t {
    kAutomatable = 1 << 0,
    kStepped = 1 << 1,  // whole numbers only (stepped in VST 3, CLAP, LV2)
    kBypass = 1 << 2,   // the format's bypass control
};

// The bandGain entries (DerivedCoefficients) a row sets, first..last
// inclusive; band 0 is the highest. {-1, -1}: none.
struct BandRange {
    int first;
    int last;
};

struct ParameterDefinition {
    const char* name;         // as users see it, exactly; saved sessions name it
    const char* symbol;       // stable lower-case identifier (LV2 port symbol)
    std::uint32_t id;         // stable: VST 3 and CLAP parameter ID, Audio Unit ID
    float minimum;            // plain range and default, in the unit
    float maximum;
    float defaultValue;
    ParameterUnit unit;
    DisplayKind display;
    BandRange band;
    const char* description;  // one line a host may show
    std::uint32_t flags;      // ParameterFlag
    FormatSet formats;        // where it is listed

    constexpr bool movesBand() const { return band.first >= 0; }
    constexpr bool listedIn(Format format) const { return (formats & format) != 0; }
};

// "Crtical" is spelled so on purpose: hosts show it and saved sessions and
// automation lanes are stored under it, so it never changes. IDs, symbols
// and names are stored by hosts and never change either.
inline constexpr auto kParameterTable = std::to_array<ParameterDefinition>({
    {"Hell", "hell", 0, 0.0f, 1.0f, 0.5f, ParameterUnit::none, DisplayKind::fraction, {0, 1},
     "Air, the very top from about 7 kHz up: 0.5 leaves it unchanged, higher lifts and drives it, lower cuts it",
     kAutomatable, kEveryFormat},
    {"Fizz", "fizz", 1, 0.0f, 1.0f, 0.5f, ParameterUnit::none, DisplayKind::fraction, {2, 2},
     "Upper presence, about 3.5 to 5 kHz: 0.5 leaves it unchanged, higher lifts and drives it, lower cuts it",
     kAutomatable, kEveryFormat},
    {"Pick", "pick", 2, 0.0f, 1.0f, 0.5f, ParameterUnit::none, DisplayKind::fraction, {3, 3},
     "Presence and pick attack, about 2 to 2.4 kHz: 0.5 leaves it unchanged, higher lifts and drives it, lower cuts it",
     kAutomatable, kEveryFormat},
    {"Satan", "satan", 3, 0.0f, 1.0f, 0.5f, ParameterUnit::none, DisplayKind::fraction, {4, 4},
     "Upper mids, about 1.1 to 1.3 kHz: 0.5 leaves it unchanged, higher lifts and drives it, lower cuts it",
     kAutomatable, kEveryFormat},
    {"Danger", "danger", 4, 0.0f, 1.0f, 0.5f, ParameterUnit::none, DisplayKind::fraction, {5, 5},
     "Mids, about 650 to 820 Hz: 0.5 leaves it unchanged, higher lifts and drives it, lower cuts it",
     kAutomatable, kEveryFormat},
    {"Crtical", "crtical", 5, 0.0f, 1.0f, 0.5f, ParameterUnit::none, DisplayKind::fraction, {6, 6},
     "Lower mids, about 390 to 520 Hz: 0.5 leaves it unchanged, higher lifts and drives it, lower cuts it",
     kAutomatable, kEveryFormat},
    {"H Meat", "h_meat", 6, 0.0f, 1.0f, 0.5f, ParameterUnit::none, DisplayKind::fraction, {7, 7},
     "Upper bass and body, about 230 to 330 Hz: 0.5 leaves it unchanged, higher lifts and drives it, lower cuts it",
     kAutomatable, kEveryFormat},
    {"L Meat", "l_meat", 7, 0.0f, 1.0f, 0.5f, ParameterUnit::none, DisplayKind::fraction, {8, 8},
     "Bass, about 140 to 210 Hz: 0.5 leaves it unchanged, higher lifts and drives it, lower cuts it",
     kAutomatable, kEveryFormat},
    {"Swing", "swing", 8, 0.0f, 1.0f, 0.5f, ParameterUnit::none, DisplayKind::fraction, {9, 9},
     "Low bass and punch, about 85 to 130 Hz: 0.5 leaves it unchanged, higher lifts and drives it, lower cuts it",
     kAutomatable, kEveryFormat},
    {"Rarely", "rarely", 9, 0.0f, 1.0f, 0.5f, ParameterUnit::none, DisplayKind::fraction, {10, 10},
     "Sub bass, about 50 to 80 Hz: 0.5 leaves it unchanged, higher lifts and drives it, lower cuts it",
     kAutomatable, kEveryFormat},
    // The controls around the stages (core/controlled_core.h).
    {"Input Trim", "input_trim", 10, -24.0f, 24.0f, 0.0f, ParameterUnit::decibels, DisplayKind::decibels, {-1, -1},
     "The input's level before the stages: how hard they are driven", kAutomatable, kModernFormats},
    {"Output Level", "output_level", 11, -24.0f, 24.0f, 0.0f, ParameterUnit::decibels, DisplayKind::decibels,
     {-1, -1}, "The output's level, after the mix", kAutomatable, kModernFormats},
    {"Mix", "mix", 12, 0.0f, 100.0f, 100.0f, ParameterUnit::percent, DisplayKind::percent, {-1, -1},
     "The processed signal against the dry input; 0 % gives the input back", kAutomatable, kModernFormats},
    {"Level Match", "level_match", 13, 0.0f, 1.0f, 0.0f, ParameterUnit::none, DisplayKind::onOff, {-1, -1},
     "Keeps the output at about the input's loudness, whatever the setting", kAutomatable | kStepped,
     kModernFormats},
    {"Bypass", "bypass", 14, 0.0f, 1.0f, 0.0f, ParameterUnit::none, DisplayKind::onOff, {-1, -1},
     "The input passes unprocessed, with a short fade either way", kAutomatable | kStepped | kBypass,
     kModernFormats},
});

inline constexpr int kParameterTableSize = static_cast<int>(kParameterTable.size());

namespace detail {

constexpr int bandRows() {
    int n = 0;
    while (n < kParameterTableSize && kParameterTable[n].movesBand()) ++n;
    return n;
}

constexpr bool lowerCase(char c) { return c >= 'a' && c <= 'z'; }

// A row's symbol is its name in lower case with spaces as underscores: a
// renamed parameter stops the build here rather than silently changing what
// stored sessions refer to. IDs are unique; band rows lead the table, are
// listed everywhere, have their index as ID (the Audio Unit's indexed
// parameters, the store's index), range 0..1 and start at 0.5: the values
// the core and the state's band part hold.
constexpr bool wellFormed() {
    for (int i = 0; i < kParameterTableSize; ++i) {
        const ParameterDefinition& p = kParameterTable[i];
        const std::string_view name = p.name;
        const std::string_view symbol = p.symbol;
        if (symbol.size() != name.size() || name.empty()) return false;
        for (std::size_t c = 0; c < name.size(); ++c) {
            const char n = name[c];
            const char expected = n == ' ' ? '_' : (n >= 'A' && n <= 'Z') ? static_cast<char>(n - 'A' + 'a') : n;
            if (symbol[c] != expected || !(lowerCase(symbol[c]) || symbol[c] == '_' ||
                                           (symbol[c] >= '0' && symbol[c] <= '9')))
                return false;
        }
        for (int j = 0; j < i; ++j)
            if (kParameterTable[j].id == p.id || std::string_view(kParameterTable[j].symbol) == symbol) return false;
        if (!(p.minimum < p.maximum) || !(p.defaultValue >= p.minimum && p.defaultValue <= p.maximum)) return false;
        if (p.movesBand()) {
            if (i >= bandRows() || p.id != static_cast<std::uint32_t>(i) || p.formats != kEveryFormat || p.minimum != 0.0f || p.maximum != 1.0f ||
                p.defaultValue != 0.5f || p.display != DisplayKind::fraction || p.band.last < p.band.first)
                return false;
        } else if (p.listedIn(kVst2) || p.listedIn(kAudioUnit)) {
            return false;  // VST 2.4 and Audio Unit hosts keep exactly the band parameters
        }
    }
    return true;
}

}  // namespace detail

inline constexpr int kParameterCount = detail::bandRows();

static_assert(detail::wellFormed(), "a row of the parameter table breaks the rules above");

constexpr int parameterCountIn(Format format) {
    int n = 0;
    for (const ParameterDefinition& p : kParameterTable) n += p.listedIn(format) ? 1 : 0;
    return n;
}

constexpr int parameterRowIn(Format format, std::int64_t position) {
    if (position < 0) return -1;
    for (int i = 0; i < kParameterTableSize; ++i)
        if (kParameterTable[i].listedIn(format) && position-- == 0) return i;
    return -1;
}

constexpr int findParameterById(std::uint32_t id) {
    for (int i = 0; i < kParameterTableSize; ++i)
        if (kParameterTable[i].id == id) return i;
    return -1;
}

static_assert(parameterCountIn(kVst2) == kParameterCount && parameterCountIn(kAudioUnit) == kParameterCount,
              "VST 2.4 and the Audio Unit list the band parameters only");

// [any thread] The same letters, the case of ASCII letters ignored.
constexpr bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

// [any thread] Name or symbol, letter case ignored.
constexpr int findParameter(std::string_view text) {
    for (int i = 0; i < kParameterTableSize; ++i)
        if (sameLetters(text, kParameterTable[i].name) || sameLetters(text, kParameterTable[i].symbol)) return i;
    return -1;
}

constexpr const char* unitText(ParameterUnit unit) {
    switch (unit) {
    case ParameterUnit::decibels: return "dB";
    case ParameterUnit::percent: return "%";
    case ParameterUnit::none: break;
    }
    return "";
}

// [any thread] The frequency at which the band a row moves peaks, at that
// sample rate (limited as the coefficient derivation limits it): where the
// difference between the input of the row's first cascade section and the
// output of its last, through the sections above, is largest, found on the
// sections' linear response from the block's firstSectionCoefficient and
// sectionRatio. Up to half the rate (Hell's shelf peaks there); 0 for a row
// that moves no band or a row out of range. Allocates nothing; a few
// thousand complex evaluations.
double bandCentreHz(int row, double sampleRate);

}  // namespace ferrowind

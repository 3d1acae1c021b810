// The plug-in's saved state, the same bytes and the same answers in every
// format that saves bytes (VST 2.4 chunk, VST 3 and CLAP streams).
//
// Layout, little-endian throughout:
//   bytes 0..39   the band parameters' values as 32-bit floats in index
//                 order, no header (kStateSize). This alone is the whole
//                 state while every added control is at its default, so a
//                 state saved by this version opens in earlier ones, and a
//                 state of earlier versions loads for ever.
//   then, only when an added control is away from its default, the
//   extension:
//                 4 bytes 'F' 'w' 'x' and the layout version (1),
//                 a 32-bit count n,
//                 n pairs of (32-bit parameter ID, 32-bit float value).
//
// Loading, one rule everywhere:
//   - fewer than kStateSize bytes: refused, nothing changes (tooShort);
//   - the band values are the first kStateSize bytes, each limited to 0..1
//     (a NaN as 0);
//   - bytes after them that do not start with the tag are not this
//     plug-in's and are ignored, as VST 2.4 hosts' stored sessions expect of
//     a longer chunk; the added controls then take their defaults;
//   - an extension whose pairs do not fit in the bytes given is refused,
//     nothing changes (malformed); its pairs of unknown IDs, of band rows,
//     and bytes after the pairs are ignored (a later version may add them);
//     each value is limited to its row's range (a NaN as the minimum), and
//     an added control it does not name takes its default.
// A format with no added control (VST 2.4) loads the first kStateSize bytes
// alone: no extension could name anything it holds, and its sessions'
// chunks have always restored the ten values whatever followed them.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "core/parameters.h"

namespace ferrowind {

// The band values alone: today's whole state.
inline constexpr std::size_t kStateSize = 4 * kParameterCount;
inline constexpr int kAddedParameterCount = kParameterTableSize - kParameterCount;
inline constexpr unsigned char kStateTag[4] = {'F', 'w', 'x', 1};
// The most this version writes.
inline constexpr std::size_t kMaxStateSize = kStateSize + 8 + 8 * kAddedParameterCount;
// The longest state a reader takes: an extension claiming more is refused.
inline constexpr std::size_t kStateReadLimit = 4096;
// What a stream reader takes first: the band values and room for the
// extension's tag and count.
inline constexpr std::size_t kStateHeadSize = kStateSize + 8;

// Every row's plain value, in table order.
using StateValues = std::array<float, kParameterTableSize>;

enum class StateLoad { loaded, tooShort, malformed };

// [any thread] Every row at its default.
StateValues defaultStateValues();

// [control thread] The band values from the store (each read once, in index
// order), the added controls at their defaults.
StateValues stateValuesOf(const ParameterSet& parameters);

// [control thread] Stores the band values, in index order.
void storeBandValues(ParameterSet& parameters, const StateValues& values);

// [any thread] The state's bytes into out; returns how many (kStateSize
// when every added control is at its default).
std::size_t saveState(const StateValues& values, unsigned char (&out)[kMaxStateSize]);

// [any thread] How many bytes the state starting with head spans, given the
// first kStateHeadSize bytes of the input (or all of it when shorter):
// kStateSize without an extension, else its whole length (which may pass
// the input's end or kStateReadLimit, where loading refuses it). A stream
// reader reads kStateHeadSize bytes, then up to this, and leaves the rest:
// bytes past the state are the host's.
std::size_t stateExtent(std::span<const unsigned char> head);

// [any thread] The rule above. values is written only when loaded.
StateLoad loadState(std::span<const unsigned char> bytes, StateValues& values);

// The band values' part alone, as the layout above.
// [control thread] Reads each value once, in index order.
void writeState(const ParameterSet& parameters, unsigned char (&bytes)[kStateSize]);
// The values the bytes hold, each limited to 0..1 (a NaN as 0).
ParameterValues readState(const unsigned char (&bytes)[kStateSize]);
// [control thread] Stores all the band values, in index order.
void storeValues(ParameterSet& parameters, const ParameterValues& values);

}  // namespace ferrowind

// The five controls around the signal core (core/controlled_core.h): input
// trim, output level, mix, level match and bypass, the parameter table's rows
// after the band parameters. Their values are plain (decibels, per cent, 0
// or 1), each a 32-bit float, so that every format rounds a host's value to
// the same number and gives the same bits for it.
#pragma once

#include <array>
#include <atomic>

#include "core/parameter_table.h"
#include "core/parameters.h"

namespace ferrowind {

// The rows, found by symbol, so that the table stays the one place.
inline constexpr int kInputTrimRow = findParameter("input_trim");
inline constexpr int kOutputLevelRow = findParameter("output_level");
inline constexpr int kMixRow = findParameter("mix");
inline constexpr int kLevelMatchRow = findParameter("level_match");
inline constexpr int kBypassRow = findParameter("bypass");
inline constexpr int kControlCount = kParameterTableSize - kParameterCount;
static_assert(kInputTrimRow >= kParameterCount && kOutputLevelRow >= kParameterCount && kMixRow >= kParameterCount &&
                  kLevelMatchRow >= kParameterCount && kBypassRow >= kParameterCount && kControlCount == 5,
              "the controls are the rows after the band parameters");

constexpr bool isControlRow(int row) { return row >= kParameterCount && row < kParameterTableSize; }

// A value brought into its row's range as a restored state is (a NaN as the
// minimum); a switch is on from halfway up.
constexpr float limitControl(int row, float value) {
    const ParameterDefinition& p = kParameterTable[row];
    if (!(value >= p.minimum)) return p.minimum;
    if (p.display == DisplayKind::onOff) return value >= (p.minimum + p.maximum) * 0.5f ? p.maximum : p.minimum;
    return value <= p.maximum ? value : p.maximum;
}

// One block's view of the controls, by row.
class ControlValues {
public:
    constexpr float operator[](int row) const { return values_[row - kParameterCount]; }
    constexpr float& operator[](int row) { return values_[row - kParameterCount]; }

private:
    std::array<float, kControlCount> values_{};
};

constexpr ControlValues defaultControlValues() {
    ControlValues v;
    for (int row = kParameterCount; row < kParameterTableSize; ++row) v[row] = kParameterTable[row].defaultValue;
    return v;
}

// The controls' floats, crossing threads as single relaxed stores and loads
// like the band parameters. Values are stored as given and limited when a
// block reads them.
class ControlSet {
public:
    ControlSet() {
        for (int row = kParameterCount; row < kParameterTableSize; ++row) set(row, kParameterTable[row].defaultValue);
    }
    ControlSet(const ControlSet&) = delete;
    ControlSet& operator=(const ControlSet&) = delete;

    // [any thread] A control's row.
    float get(int row) const { return values_[row - kParameterCount].load(std::memory_order_relaxed); }
    // [any thread] A control's row.
    void set(int row, float value) { values_[row - kParameterCount].store(value, std::memory_order_relaxed); }

    // [audio thread] Each value read once, in row order, and limited.
    ControlValues snapshot() const {
        ControlValues out;
        for (int row = kParameterCount; row < kParameterTableSize; ++row) out[row] = limitControl(row, get(row));
        return out;
    }

private:
    std::array<std::atomic<float>, kControlCount> values_;
};

// [any thread] Any row of the parameter table, a band parameter's in the
// band store, a control's in the controls' store; stored as given.
inline void setRowValue(ParameterSet& bands, ControlSet& controls, int row, float value) {
    if (isControlRow(row))
        controls.set(row, value);
    else
        bands.set(row, value);
}
inline float rowValue(const ParameterSet& bands, const ControlSet& controls, int row) {
    return isControlRow(row) ? controls.get(row) : bands.get(row);
}

}  // namespace ferrowind

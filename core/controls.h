// The five controls around the signal core: input trim, output level, mix,
// level match and bypass. Their values are plain (decibels, per cent, 0 or
// 1), each a 32-bit float, so that every format rounds a host's value to the
// same number and gives the same bits for it.
#pragma once

#include <array>
#include <atomic>

namespace ferrowind {

enum ControlIndex { kInputTrim, kOutputLevel, kMix, kLevelMatch, kBypass, kControlCount };

// How a control's value reads.
enum class ControlUnit { Decibels, Percent, Toggle };

struct ControlRange {
    float minimum, maximum, defaultValue;
    ControlUnit unit;
};

inline constexpr std::array<ControlRange, kControlCount> kControlRanges = {{
    {-24.0f, 24.0f, 0.0f, ControlUnit::Decibels},  // input trim, dB
    {-24.0f, 24.0f, 0.0f, ControlUnit::Decibels},  // output level, dB
    {0.0f, 100.0f, 100.0f, ControlUnit::Percent},  // mix, per cent processed
    {0.0f, 1.0f, 0.0f, ControlUnit::Toggle},       // level match: 1 on
    {0.0f, 1.0f, 0.0f, ControlUnit::Toggle},       // bypass: 1 on
}};

// A value brought into its control's range; a NaN becomes the default, and
// a toggle is on from 0.5 up.
constexpr float limitControl(int index, float value) {
    const ControlRange& r = kControlRanges[index];
    if (value != value) return r.defaultValue;
    if (r.unit == ControlUnit::Toggle) return value >= 0.5f ? 1.0f : 0.0f;
    return value < r.minimum ? r.minimum : value > r.maximum ? r.maximum : value;
}

// Names as hosts show them, in index order; sessions and automation lanes
// are stored under them.
inline constexpr std::array<const char*, kControlCount> kControlNames = {"Input Trim", "Output Level", "Mix",
                                                                        "Level Match", "Bypass"};

using ControlValues = std::array<float, kControlCount>;

inline constexpr ControlValues defaultControlValues() {
    ControlValues v{};
    for (int i = 0; i < kControlCount; ++i) v[i] = kControlRanges[i].defaultValue;
    return v;
}

// Five floats that cross threads as single relaxed stores and loads, like
// the ten parameters. Values are stored as given and limited when a block
// reads them.
class ControlSet {
public:
    ControlSet() {
        for (int i = 0; i < kControlCount; ++i) values_[i].store(kControlRanges[i].defaultValue, std::memory_order_relaxed);
    }
    ControlSet(const ControlSet&) = delete;
    ControlSet& operator=(const ControlSet&) = delete;

    // [any thread] index must be 0..kControlCount-1.
    float get(int index) const { return values_[index].load(std::memory_order_relaxed); }
    // [any thread] index must be 0..kControlCount-1.
    void set(int index, float value) { values_[index].store(value, std::memory_order_relaxed); }

    // [audio thread] Each value read once, in index order, and limited.
    ControlValues snapshot() const {
        ControlValues out{};
        for (int i = 0; i < kControlCount; ++i) out[i] = limitControl(i, get(i));
        return out;
    }

private:
    std::array<std::atomic<float>, kControlCount> values_;
};

}  // namespace ferrowind

// The band parameters' values: the store that hosts write into and a
// block's view of it. What each parameter is comes from the parameter table.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/parameter_table.h"

namespace ferrowind {

inline constexpr float kParameterDefault = kParameterTable[0].defaultValue;

// The band parameters' names in index order, from the table.
inline constexpr std::array<const char*, kParameterCount> kParameterNames = [] {
    std::array<const char*, kParameterCount> names{};
    for (int i = 0; i < kParameterCount; ++i) names[i] = kParameterTable[i].name;
    return names;
}();

// One block's view of the values, index order.
using ParameterValues = std::array<float, kParameterCount>;

// Limits a value to 0..1; a NaN becomes 0. Values within 0..1 (-0 included)
// come back bit for bit.
constexpr float limitParameter(float value) {
    if (!(value >= 0.0f)) return 0.0f;  // negative or NaN
    return value <= 1.0f ? value : 1.0f;
}

// The values as 32-bit floats that cross threads as whole single stores and loads
// (relaxed atomics, no lock). Values are stored as given; the derivation
// limits them when a block reads them.
class ParameterSet {
public:
    ParameterSet() {
        for (auto& v : values_) v.store(kParameterDefault, std::memory_order_relaxed);
    }
    ParameterSet(const ParameterSet&) = delete;
    ParameterSet& operator=(const ParameterSet&) = delete;

    // [any thread] index must be below kParameterCount.
    float get(int index) const { return values_[index].load(std::memory_order_relaxed); }
    // [any thread] index must be below kParameterCount.
    void set(int index, float value) { values_[index].store(value, std::memory_order_relaxed); }

    // [audio thread] Reads each value exactly once, in index order.
    ParameterValues snapshot() const {
        ParameterValues out{};
        for (int i = 0; i < kParameterCount; ++i) out[i] = get(i);
        return out;
    }

private:
    std::array<std::atomic<float>, kParameterCount> values_;
};

static_assert(std::atomic<float>::is_always_lock_free, "parameters must cross threads without a lock");

}  // namespace ferrowind

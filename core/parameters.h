// The ten user parameters: their table and the store that hosts write into.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace ferrowind {

inline constexpr int kParameterCount = 10;
inline constexpr float kParameterDefault = 0.5f;

// Names as users see them, in index order 0..9 (parameters A..J); every
// format reads them from here. "Crtical" is spelled so on purpose: hosts show
// it and saved sessions and automation lanes are stored under it, so it never
// changes.
inline constexpr std::array<const char*, kParameterCount> kParameterNames = {
    "Hell", "Fizz", "Pick", "Satan", "Danger", "Crtical", "H Meat", "L Meat", "Swing", "Rarely"};

// One block's view of the ten values, index order.
using ParameterValues = std::array<float, kParameterCount>;

// Limits a value to 0..1; a NaN becomes 0. Values within 0..1 (-0 included)
// come back bit for bit.
constexpr float limitParameter(float value) {
    if (!(value >= 0.0f)) return 0.0f;  // negative or NaN
    return value <= 1.0f ? value : 1.0f;
}

// Ten 32-bit floats that cross threads as whole single stores and loads
// (relaxed atomics, no lock). Values are stored as given; the derivation
// limits them when a block reads them.
class ParameterSet {
public:
    ParameterSet() {
        for (auto& v : values_) v.store(kParameterDefault, std::memory_order_relaxed);
    }
    ParameterSet(const ParameterSet&) = delete;
    ParameterSet& operator=(const ParameterSet&) = delete;

    // [any thread] index must be 0..9.
    float get(int index) const { return values_[index].load(std::memory_order_relaxed); }
    // [any thread] index must be 0..9.
    void set(int index, float value) { values_[index].store(value, std::memory_order_relaxed); }

    // [audio thread] reads each value exactly once, in index order.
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

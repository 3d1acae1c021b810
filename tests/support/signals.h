// Deterministic test signals and bit views shared by the tests. Integer
// arithmetic only, so every target (64-bit, -m32, Windows) makes the same inputs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ferrowind::testing {

// A small LCG giving floats uniformly in [-amplitude, amplitude).
class NoiseSource {
public:
    explicit NoiseSource(std::uint32_t seed) : state_(seed) {}
    std::uint32_t nextWord() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_;
    }
    // 24 random bits mapped onto [-1, 1): exact in float and double.
    float nextFloat(float amplitude = 1.0f) {
        const auto bits = static_cast<std::int32_t>(nextWord() >> 8) - (1 << 23);
        return amplitude * (static_cast<float>(bits) / 8388608.0f);
    }

private:
    std::uint32_t state_;
};

inline std::vector<float> noiseBlock(std::uint32_t seed, std::size_t frames, float amplitude = 1.0f) {
    NoiseSource source(seed);
    std::vector<float> out(frames);
    for (auto& v : out) v = source.nextFloat(amplitude);
    return out;
}

inline std::uint32_t bitsOf(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}
inline std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
}

// A sample's bits as a failing test shows them: "0x3f000000", "0x3fe0000000000000".
template <class T>
std::string hexBits(T value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llx", int(2 * sizeof(T)), static_cast<unsigned long long>(bitsOf(value)));
    return text;
}

// FNV-1a over raw bytes.
inline std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t hash = 1469598103934665603ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

template <class T>
std::uint64_t hashOf(const std::vector<T>& values, std::uint64_t hash = 1469598103934665603ull) {
    return fnv1a(values.data(), values.size() * sizeof(T), hash);
}

template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace ferrowind::testing

// A fuzz input read a few bytes at a time, front to back. Past its end every
// read gives zeros (or nothing), so a target never has to count what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ferrowind::fuzzing {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool more() const { return at_ < size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Four bytes, the first the most significant.
    std::uint32_t bigEndianWord() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = (w << 8) | byte();
        return w;
    }
    // Four bytes, the first the least significant.
    std::uint32_t littleEndianWord() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= std::uint32_t(byte()) << (8 * i);
        return w;
    }
    // Any value of a trivially copyable type from the next bytes, in the
    // order the machine keeps it in memory (little-endian here).
    template <class T>
    T value() {
        std::uint8_t bytes[sizeof(T)];
        for (auto& b : bytes) b = byte();
        T v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    // Up to n bytes: fewer where the input ends first.
    std::vector<std::uint8_t> bytes(std::size_t n) {
        std::vector<std::uint8_t> out;
        while (n-- > 0 && at_ < size_) out.push_back(data_[at_++]);
        return out;
    }
    std::vector<std::uint8_t> rest() { return bytes(size_ - at_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace ferrowind::fuzzing

// A host text buffer with a canary: the plug-in may write positions 0..N
// (N characters at most and a terminator at N), never N + 1.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ferrowind::testing {

inline constexpr unsigned char kCanary = 0xA5;

// A value and the display text it must give, for tables of cases.
struct DisplayCase {
    float value;
    const char* text;
};

class TextBuffer {
public:
    explicit TextBuffer(std::size_t limit) : limit_(limit), bytes_(limit + 2, kCanary) {}
    char* data() { return reinterpret_cast<char*>(bytes_.data()); }
    bool untouched() const {
        for (unsigned char b : bytes_)
            if (b != kCanary) return false;
        return true;
    }

    // The text, zero-filled up to N, the terminator at N and the canary at
    // N + 1 untouched.
    ::testing::AssertionResult holds(const std::string& text) const {
        std::vector<unsigned char> expected(limit_ + 2, 0);
        std::memcpy(expected.data(), text.data(), text.size());
        expected[limit_ + 1] = kCanary;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (bytes_[i] != expected[i])
                return ::testing::AssertionFailure()
                       << "expected \"" << text << "\" in a buffer of " << limit_ << " + 1 bytes; byte " << i
                       << (i == limit_ + 1 ? " (the canary after the terminator)" : "") << " is 0x" << std::hex
                       << int(bytes_[i]) << ", expected 0x" << int(expected[i]) << "; the text reads \""
                       << std::string(reinterpret_cast<const char*>(bytes_.data()),
                                      strnlen(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()))
                       << '"';
        return ::testing::AssertionSuccess();
    }

private:
    std::size_t limit_;
    std::vector<unsigned char> bytes_;
};

}  // namespace ferrowind::testing

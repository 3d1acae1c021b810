// The numbers glibc's rand() gives after srand(seed), computed here rather
// than asked of the C library: a build on another C library (the WebAssembly
// module's) still seeds the noise words as a fresh process on Linux does.
// glibc's rand() is random() with its default 128-byte state: an additive
// feedback generator on 31 words, r[i] = r[i-31] + r[i-3] modulo 2^32, its
// words filled from the seed by the multiplier 16807 modulo 2^31 - 1 and
// then 310 results thrown away; each result is a word shifted right by one.
// A value type with no allocation. [any thread]
#pragma once

#include <cstdint>

namespace ferrowind {

class RandSequence {
public:
    // The process's own start is srand(1); glibc takes a seed of 0 as 1.
    explicit RandSequence(std::uint32_t seed = 1) {
        std::int32_t word = static_cast<std::int32_t>(seed == 0 ? 1 : seed);
        words_[0] = static_cast<std::uint32_t>(word);
        for (int i = 1; i < kDegree; ++i) {
            // 16807 * word modulo 2^31 - 1 without overflow (Schrage's
            // method), on the signed word glibc keeps.
            const std::int64_t high = word / 127773;
            const std::int64_t low = word % 127773;
            std::int64_t next = 16807 * low - 2836 * high;
            if (next < 0) next += 2147483647;
            word = static_cast<std::int32_t>(next);
            words_[i] = static_cast<std::uint32_t>(word);
        }
        front_ = kSeparation;
        rear_ = 0;
        for (int i = 0; i < kDegree * 10; ++i) next();
    }

    // The next number, 0 to 2^31 - 1, as rand() returns it.
    int next() {
        words_[front_] += words_[rear_];
        const int result = static_cast<int>(words_[front_] >> 1);
        front_ = front_ + 1 == kDegree ? 0 : front_ + 1;
        rear_ = rear_ + 1 == kDegree ? 0 : rear_ + 1;
        return result;
    }

    int operator()() { return next(); }

private:
    static constexpr int kDegree = 31;
    static constexpr int kSeparation = 3;
    std::uint32_t words_[kDegree];
    int front_;
    int rear_;
};

}  // namespace ferrowind

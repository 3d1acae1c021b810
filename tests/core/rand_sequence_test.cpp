// Our copy of glibc's rand() generator against glibc's own (random_r with
// the default 128-byte state, which rand() is), draw for draw, for seeds
// that reach the special cases: 0 (taken as 1), 1 (a fresh process), and
// seeds from 2^31 up, which glibc keeps as negative words.
#include <stdlib.h>  // initstate_r, random_r

#include <gtest/gtest.h>

#include <cstdint>

#include "core/rand_sequence.h"

namespace ferrowind {
namespace {

TEST(RandSequence, GivesGlibcsDrawsForEverySeedKind) {
    for (const std::uint32_t seed : {0u, 1u, 2u, 12345u, 16807u, 127773u, 2147483646u, 2147483647u, 2147483648u,
                                     3000000000u, 4294967295u}) {
        alignas(std::int32_t) char state[128];
        random_data data{};
        ASSERT_EQ(initstate_r(seed, state, sizeof state, &data), 0);
        RandSequence ours(seed);
        for (int draw = 0; draw < 100000; ++draw) {
            std::int32_t expected = 0;
            random_r(&data, &expected);
            const int got = ours.next();
            ASSERT_EQ(got, expected) << "seed " << seed << ", draw " << draw;
        }
    }
}

}  // namespace
}  // namespace ferrowind

// The parameter entries: defaults, bit-exact storage in 0..1, limiting of
// everything else, and indices outside 0..9.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/parameter_table.h"
#include "support/vst_test_host.h"

namespace ferrowind::testing {
namespace {

using Limits = std::numeric_limits<float>;

TEST(Parameters, StartAtOneHalf) {
    Instance plugin;
    for (VstInt32 i = 0; i < VstInt32(ferrowind::kParameterCount); ++i) EXPECT_EQ(bitsOf(plugin.get(i)), bitsOf(0.5f)) << "parameter " << i;
}

// One instance takes all the rows in turn, so each write has to replace what the row before it
// left.
TEST(Parameters, StoreValuesInRangeBitForBitAndLimitTheRest) {
    struct Case {
        float given, stored;
    };
    // A negative zero is not below 0, so it counts as in range and keeps its sign bit, while the
    // smallest negative denormal is limited to plus zero. A NaN of either sign, quiet or
    // signalling, is stored as plus zero, and the first float above 1 already becomes 1.
    const Case cases[] = {
        {0.25f, 0.25f},
        {0.7f, 0.7f},
        {0.0f, 0.0f},
        {-0.0f, -0.0f},
        {1.0f, 1.0f},
        {std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 0.0f)},
        {Limits::denorm_min(), Limits::denorm_min()},
        {0.59504133f, 0.59504133f},
        {1.7f, 1.0f},
        {std::nextafter(1.0f, 2.0f), 1.0f},
        {Limits::max(), 1.0f},
        {Limits::infinity(), 1.0f},
        {-0.2f, 0.0f},
        {-Limits::denorm_min(), 0.0f},
        {-Limits::infinity(), 0.0f},
        {Limits::quiet_NaN(), 0.0f},
        {-Limits::quiet_NaN(), 0.0f},
        {Limits::signaling_NaN(), 0.0f},
    };
    Instance plugin;
    for (VstInt32 index : {0, 4, 9})
        for (const Case& c : cases) {
            plugin.set(index, c.given);
            // Bits are compared because == would take -0.0f and 0.0f for the same value.
            EXPECT_EQ(bitsOf(plugin.get(index)), bitsOf(c.stored))
                << "parameter " << index << " set to " << c.given << " (" << hexBits(c.given) << ") reads back "
                << plugin.get(index) << ", expected " << c.stored;
        }
}

TEST(Parameters, EachIndexIsItsOwn) {
    Instance plugin;
    // All the writes come before the first read, so two indices sharing storage would show as a
    // later value read from an earlier index.
    for (VstInt32 i = 0; i < VstInt32(ferrowind::kParameterCount); ++i) plugin.set(i, 0.05f * static_cast<float>(i + 1));
    for (VstInt32 i = 0; i < VstInt32(ferrowind::kParameterCount); ++i) EXPECT_EQ(plugin.get(i), 0.05f * static_cast<float>(i + 1)) << i;
}

TEST(Parameters, IndicesOutsideZeroToNineAreIgnoredAndReadAsZero) {
    Instance plugin;
    for (VstInt32 index : {10, 11, -1, -10, 1000, std::numeric_limits<VstInt32>::min(),
                           std::numeric_limits<VstInt32>::max()}) {
        plugin.set(index, 0.9f);
        EXPECT_EQ(bitsOf(plugin.get(index)), bitsOf(0.0f)) << "index " << index;
    }
    // None of the refused writes may have landed elsewhere: an index reduced modulo ten would turn
    // 10, -10 and 1000 into 0, and 11 into 1.
    for (VstInt32 i = 0; i < VstInt32(ferrowind::kParameterCount); ++i) EXPECT_EQ(plugin.get(i), 0.5f) << "parameter " << i;
}

}  // namespace
}  // namespace ferrowind::testing

// The state chunk: ten little-endian 32-bit floats in index order, no header.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/parameter_table.h"
#include "support/vst_test_host.h"

namespace ferrowind::testing {
namespace {

using Values = ParameterArray;
using Chunk = Instance::Chunk;
using Limits = std::numeric_limits<float>;

// Builds chunks byte by byte and checks them, and the values read back, against what a plug-in
// instance saves and restores. chunkOf gives the bytes a set of values must have and sameValues
// compares two sets by bit pattern; the tests pass values through setChunk or set and look at the
// result through getChunk and values. Instances start with every parameter at 0.5, which the tests
// use as the mark of an untouched state.
std::vector<unsigned char> chunkOf(const Values& values, std::size_t size = 40) {
    // Bytes past the fortieth keep the 0xEE filler. The loop below writes forty bytes whatever the
    // size, so size must be at least 40.
    std::vector<unsigned char> bytes(size, 0xEE);
    // Shifting takes the lowest byte first whatever the machine's byte order: 0.5f has the bits
    // 0x3F000000 and becomes 00 00 00 3F.
    for (int i = 0; i < ferrowind::kParameterCount; ++i)
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(bitsOf(values[i]) >> (8 * b));
    return bytes;
}

::testing::AssertionResult sameValues(const Values& expected, const Values& got) {
    // Bits are compared because == would take -0.0 for 0.0.
    for (int i = 0; i < ferrowind::kParameterCount; ++i)
        if (bitsOf(expected[i]) != bitsOf(got[i]))
            return ::testing::AssertionFailure() << "parameter " << i << ": expected " << expected[i] << " ("
                                                 << hexBits(expected[i]) << "), got " << got[i] << " ("
                                                 << hexBits(got[i]) << ")";
    return ::testing::AssertionSuccess();
}

TEST(Chunk, AfterCreationHoldsTenHalves) {
    Instance plugin;
    for (VstInt32 isPreset : {0, 1}) {
        const Chunk c = plugin.getChunk(isPreset);
        ASSERT_EQ(c.size, 40);
        for (int i = 0; i < ferrowind::kParameterCount; ++i) {
            const unsigned char half[4] = {0x00, 0x00, 0x00, 0x3F};
            EXPECT_EQ(std::memcmp(&c.bytes[4 * i], half, 4), 0) << "bytes of parameter " << i;
        }
    }
}

TEST(Chunk, IsFilledAnewOnEachCallAndStaysUntilTheNext) {
    Instance plugin;
    void* first = nullptr;
    // Dispatched directly to get the plug-in's own block; the copy in before is what that block is
    // held against after the parameter change.
    ASSERT_EQ(plugin.dispatch(effGetChunk, 0, 0, &first), 40);
    const std::vector<unsigned char> before(static_cast<unsigned char*>(first), static_cast<unsigned char*>(first) + 40);
    plugin.set(3, 0.25f);
    EXPECT_EQ(std::memcmp(first, before.data(), 40), 0) << "the handed-out block changed before the next call";
    const Chunk next = plugin.getChunk();
    Values expected;
    expected.fill(0.5f);
    expected[3] = 0.25f;
    EXPECT_EQ(next.bytes, chunkOf(expected));
}

TEST(Chunk, RestoreLimitsEachValueIntoZeroToOne) {
    struct Case {
        Values given, stored;
    };
    // Below 0 gives 0 and above 1 gives 1, infinities included, and NaN gives 0. Values already in
    // range keep their bits: -0.0 keeps its sign because it is not below 0, and the smallest
    // denormal is not flushed, while its negative becomes 0.
    const Case cases[] = {
        {{-0.2f, 1.7f, 0.3f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f},
         {0.0f, 1.0f, 0.3f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f}},
        {{Limits::quiet_NaN(), Limits::infinity(), -Limits::infinity(), -0.0f, Limits::denorm_min(),
          -Limits::denorm_min(), Limits::max(), std::nextafter(1.0f, 2.0f), 0.7f, 0.0f},
         {0.0f, 1.0f, 0.0f, -0.0f, Limits::denorm_min(), 0.0f, 1.0f, 1.0f, 0.7f, 0.0f}},
    };
    for (const Case& c : cases) {
        Instance plugin;
        EXPECT_EQ(plugin.setChunk(chunkOf(c.given)), 0);
        EXPECT_TRUE(sameValues(c.stored, plugin.values()));
        // Saving again must give the limited values, not the bytes that were handed in.
        const Chunk saved = plugin.getChunk();
        EXPECT_EQ(saved.size, 40);
        EXPECT_EQ(saved.bytes, chunkOf(c.stored));
    }
}

TEST(Chunk, RoundTripIsBitExactWhateverIsPreset) {
    // All of these lie within 0 to 1, so the limiting on restore has nothing to alter and any
    // changed bit is a loss in the round trip.
    const Values values = {0.0f, -0.0f, 1.0f, 0.7f, Limits::denorm_min(), 0.99999994f, 0.123456789f, 0.5f,
                           0.59504133f, 0.3f};
    for (VstInt32 savedAs : {0, 1})
        for (VstInt32 restoredAs : {0, 1}) {
            Instance source;
            for (int i = 0; i < ferrowind::kParameterCount; ++i) source.set(i, values[i]);
            const Chunk saved = source.getChunk(savedAs);
            ASSERT_EQ(saved.size, 40);
            Instance target;
            EXPECT_EQ(target.setChunk(saved.bytes, restoredAs), 0);
            EXPECT_TRUE(sameValues(values, target.values())) << "saved as " << savedAs << ", restored as "
                                                                  << restoredAs;
        }
}

// A truncated preset must not half-restore the plug-in, nor be read past its
// end (the buffers are exactly the size given, so a sanitizer sees an overrun).
TEST(Chunk, ShortOrMissingChunksChangeNothing) {
    // 0.9 differs from the initial 0.5, so even one value taken from a refused chunk shows.
    Values given;
    given.fill(0.9f);
    Values unchanged;
    unchanged.fill(0.5f);
    Instance plugin;
    // 39 bytes is one short of whole; 36 holds nine complete floats, which a restore working value
    // by value would wrongly apply.
    for (std::size_t size : {39u, 36u, 4u, 1u, 0u}) {
        // Built whole and then cut, since chunkOf cannot build fewer than forty bytes.
        std::vector<unsigned char> bytes = chunkOf(given);
        bytes.resize(size);
        EXPECT_EQ(plugin.setChunk(bytes), 0) << size << " bytes";
        EXPECT_TRUE(sameValues(unchanged, plugin.values())) << size << " bytes";
    }
    auto bytes = chunkOf(given);
    // A negative length with good data, then a full length with no data: each must be refused on
    // its own.
    EXPECT_EQ(plugin.dispatch(effSetChunk, 0, -1, bytes.data()), 0);
    EXPECT_EQ(plugin.dispatch(effSetChunk, 0, 40, nullptr), 0);
    EXPECT_TRUE(sameValues(unchanged, plugin.values()));
}

TEST(Chunk, LongerChunksAreReadForTheirFirstFortyBytes) {
    // Ten different values, so one read from the wrong offset cannot pass unnoticed.
    Values given = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 0.0f};
    Instance plugin;
    EXPECT_EQ(plugin.setChunk(chunkOf(given, 44)), 0);
    EXPECT_TRUE(sameValues(given, plugin.values()));
    // Whatever follows the forty bytes, even what looks like the start of the
    // other formats' added values, cut short.
    for (std::size_t size : {44u, 47u, 48u, 58u}) {
        auto bytes = chunkOf(given, size);
        const unsigned char tag[] = {'F', 'w', 'x', 1, 3, 0, 0, 0};
        // The tag is cut to the room after the values: 44 bytes hold its first four, 47 seven, 48
        // all eight, and 58 all eight followed by ten filler bytes.
        std::copy(tag, tag + std::min<std::size_t>(8, size - 40), bytes.begin() + 40);
        Instance fresh;
        EXPECT_EQ(fresh.setChunk(bytes), 0);
        EXPECT_TRUE(sameValues(given, fresh.values())) << size << " bytes, tagged";
    }
}

TEST(Chunk, NullAddressPointerAnswersZero) {
    Instance plugin;
    EXPECT_EQ(plugin.dispatch(effGetChunk, 0, 0, nullptr), 0);
}

}  // namespace
}  // namespace ferrowind::testing

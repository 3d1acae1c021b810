// Pins the exact output bits of a few short runs, so that any change to the
// arithmetic (an operation reordered, fused or widened) is caught on every
// target. The inputs are integer-generated and the starting words fixed.
// The values were cross-checked against an independent model of the
// arithmetic written apart from this code.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/signal_core.h"
#include "support/signals.h"

namespace ferrowind {
namespace {

// Each case starts a new core, overwrites its two noise words and its parameters, and streams four
// blocks through the float or the double path. The outputs of all blocks are gathered per channel
// and hashed into one number, which is compared with the table together with the noise words left
// at the end. The core keeps its state from block to block, so the results depend on the block
// sizes and their order as well as on the inputs.
struct GoldenCase {
    const char* name;
    bool doublePath;
    double rate;
    float parameters[kParameterCount];
    float amplitude;
    std::uint64_t outputHash;  // FNV-1a of left then right outputs, all blocks
    std::uint32_t leftWord, rightWord;
};

// 252 frames in all, with a one-frame block between longer ones, so state must carry over
// correctly at uneven block edges.
constexpr int kBlocks[] = {37, 64, 1, 150};

// Every row expects the same two final noise words although path, rate, parameters and amplitude
// differ, so a change in only some rows means that the words have begun to depend on one of these.
const GoldenCase kCases[] = {
    {"defaults float 44100", false, 44100, {.5f, .5f, .5f, .5f, .5f, .5f, .5f, .5f, .5f, .5f}, 0.9f,
     0xa9fbe541586745d4ull, 2357252839u, 860802344u},
    {"hell up double 48000", true, 48000, {1.f, .5f, .5f, .5f, .5f, .5f, .5f, .5f, .5f, .5f}, 0.9f,
     0x184d120ad81d67caull, 2357252839u, 860802344u},
    {"mixed float 96000", false, 96000, {.7f, .2f, .9f, .45f, .6f, .33f, .8f, .1f, .55f, .95f}, 1.0f,
     0xf3fc266e025fbf3full, 2357252839u, 860802344u},
    {"mixed double 192000", true, 192000, {.7f, .2f, .9f, .45f, .6f, .33f, .8f, .1f, .55f, .95f}, 1.0f,
     0x6934bb6766660bcaull, 2357252839u, 860802344u},
    {"limited rate float 22050", false, 22050, {.5f, .9f, .5f, .5f, .5f, .5f, .5f, .5f, .5f, .5f}, 1.0f,
     0x74c6c28b1e12e50eull, 2357252839u, 860802344u},
    {"quiet float 44100", false, 44100, {.6f, .6f, .6f, .6f, .6f, .6f, .6f, .6f, .6f, .6f}, 1e-6f,
     0x9ae62be9e8310604ull, 2357252839u, 860802344u},
};

template <class T>
void run(SignalCore& core, const GoldenCase& c, std::vector<T>& outL, std::vector<T>& outR) {
    // Seeds restart at 1 for each case: left blocks take 1, 3, 5, 7 and right blocks 2, 4, 6, 8.
    std::uint32_t seed = 1;
    for (int frames : kBlocks) {
        std::vector<T> l, r;
        for (float v : testing::noiseBlock(seed++, frames, c.amplitude)) l.push_back(T(v));
        for (float v : testing::noiseBlock(seed++, frames, c.amplitude)) r.push_back(T(v));
        const T* in[2] = {l.data(), r.data()};
        // Outputs share the input arrays, so l and r hold the processed samples after the call.
        T* out[2] = {l.data(), r.data()};
        if constexpr (sizeof(T) == 4)
            core.processFloatBlock(in, out, frames, c.rate);
        else
            core.processDoubleBlock(in, out, frames, c.rate);
        outL.insert(outL.end(), l.begin(), l.end());
        outR.insert(outR.end(), r.begin(), r.end());
    }
}

TEST(Golden, OutputBitsArePinned) {
    for (const GoldenCase& c : kCases) {
        auto core = std::make_unique<SignalCore>();
        // 2^32 - 32767 here and 2^32 - 1 below, set before the first block because the words
        // decide the output bits.
        core->left.noise = 4294934529u;
        core->right.noise = 4294967295u;
        for (int i = 0; i < kParameterCount; ++i) core->parameters.set(i, c.parameters[i]);
        std::uint64_t hash;
        if (c.doublePath) {
            std::vector<double> l, r;
            run(*core, c, l, r);
            // The left hash is the starting value for the right one, so a single number covers
            // both channels in order.
            hash = testing::hashOf(r, testing::hashOf(l));
        } else {
            std::vector<float> l, r;
            run(*core, c, l, r);
            hash = testing::hashOf(r, testing::hashOf(l));
        }
        EXPECT_EQ(hash, c.outputHash) << c.name;
        EXPECT_EQ(core->left.noise, c.leftWord) << c.name;
        EXPECT_EQ(core->right.noise, c.rightWord) << c.name;
        // Prints the actual values in the table's own literal form, so an intended change can be
        // copied into the row.
        if (hash != c.outputHash || core->left.noise != c.leftWord || core->right.noise != c.rightWord)
            std::printf("  actual for \"%s\": 0x%016" PRIx64 "ull, %" PRIu32 "u, %" PRIu32 "u\n", c.name, hash,
                        core->left.noise, core->right.noise);
    }
}

}  // namespace
}  // namespace ferrowind

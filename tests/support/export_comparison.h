// How a test compares the file a host rendered through the plug-in with
// ferrowind-render's file of the same input: interleaved stereo floats, bit
// for bit, over a range of frames, with a count of one-step differences that
// may be let through.
//
// The range and the allowance are there for Ardour's export
// (tests/hosts/ardour). Ardour runs a plug-in on silence from its insertion
// until the export starts (a number of frames that differs from run to run),
// without deactivating or activating it. So at the export's frame 0 the
// plug-in's filters still answer the input guard's noise and its noise words
// are that many steps on: the first frames differ from a fresh render until
// the filters have forgotten that, and a comparison starts after a lead-in
// (each test says why its own is long enough). It ends before whatever Ardour
// does at the end (a region's fade-out). After the lead-in the words, still
// ahead of a fresh render's, meet the signal only in the float dither, which
// rounds a sample the other way where it lies within 2^-51 of a float
// boundary (about one sample in 10^8): a test over many samples may let a
// few such one-step differences through, and counts them. A host that renders
// a file from a fresh instance (lv2apply, lv2file) is compared from frame 0
// with no allowance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "support/signals.h"

namespace ferrowind::testing {

struct FramesCompared {
    std::string difference;  // empty when the frames agree; else the first that does not, in the audio's terms
    int oneStep = 0;         // one-step differences let through
};

// Frames from..to-1 of two interleaved stereo files (to at most either's
// length), bit for bit but for up to allowedOneStep samples that are one
// float step apart with the same sign. [any thread]
inline FramesCompared compareFrames(std::span<const float> expected, std::span<const float> got, std::size_t from,
                                    std::size_t to, int allowedOneStep = 0) {
    FramesCompared result;
    for (std::size_t f = from; f < to && 2 * f + 1 < expected.size() && 2 * f + 1 < got.size(); ++f)
        for (std::size_t c = 0; c < 2; ++c) {
            const float e = expected[2 * f + c], g = got[2 * f + c];
            const std::uint32_t eb = bitsOf(e), gb = bitsOf(g);
            if (eb == gb) continue;
            const bool oneStep = (eb >> 31) == (gb >> 31) && (eb - gb == 1 || gb - eb == 1);
            if (oneStep && result.oneStep < allowedOneStep) {
                ++result.oneStep;
                continue;
            }
            char text[200];
            std::snprintf(text, sizeof text, "frame %zu %s: expected 0x%08x (%.9g), got 0x%08x (%.9g)%s", f,
                          c == 0 ? "left" : "right", unsigned(eb), double(e), unsigned(gb), double(g),
                          oneStep && allowedOneStep > 0 ? ", one step apart, past the allowance" : "");
            result.difference = text;
            return result;
        }
    return result;
}

}  // namespace ferrowind::testing

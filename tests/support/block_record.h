// The record the block hosts keep of a fixed session of stereo blocks, so
// that one build's outputs can be checked against another's: each format's
// block host runs its session through the Linux binary and writes the
// record, then through the Windows binary under wine and compares:
//
//   HOST ... --write FILE     record the outputs
//   HOST ... --compare FILE   check against a record
//
// Double blocks must match the record bit for bit. Float blocks may differ by
// the dither alone, which moves a sample by at most one step of the float
// grid: the dither's noise words are seeded from the C library's rand(), which
// differs between platforms. No input sample is near zero (blockInput), so
// the words never enter the double path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrowind::testing {

// One block: its kind ('D' double, 'F' float), its length, and the left then
// the right output as raw little-endian samples of the block's width. In the
// file: the kind's byte, the length in 4 bytes, the samples.
struct BlockRecord {
    char kind;
    std::int32_t frames;
    std::vector<unsigned char> bytes;
};

// The record of one block's two output channels, of T's width.
template <class T>
BlockRecord recordBlock(const std::vector<T> (&outputs)[2]) {
    BlockRecord record{sizeof(T) == 8 ? 'D' : 'F', static_cast<std::int32_t>(outputs[0].size()), {}};
    for (const auto& channel : outputs) {
        const auto* p = reinterpret_cast<const unsigned char*>(channel.data());
        record.bytes.insert(record.bytes.end(), p, p + channel.size() * sizeof(T));
    }
    return record;
}

// Channel c (0 left, 1 right) of the input of the block whose seed is seed:
// the shared test noise at 0.9, kept at least 1/512 away from zero, far above
// the input guard.
std::vector<double> blockInput(std::uint32_t seed, int channel, std::size_t frames);

// One block's buffers of T: the inputs blockInput(seed), the outputs zero,
// and the channel pointer arrays a host passes. It stays where it was made,
// as the pointers point into it.
template <class T>
struct StereoBlock {
    std::vector<T> in[2], out[2];
    T* inputs[2];
    T* outputs[2];

    StereoBlock(std::uint32_t seed, std::size_t frames) {
        for (int c = 0; c < 2; ++c) {
            for (double v : blockInput(seed, c, frames)) in[c].push_back(static_cast<T>(v));
            out[c].assign(frames, T(0));
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }
    StereoBlock(const StereoBlock&) = delete;
    StereoBlock& operator=(const StereoBlock&) = delete;

    BlockRecord record() const { return recordBlock(out); }
};

// The parameter values every block host restores halfway through its
// session, as a 40-byte state or chunk.
inline constexpr float kRestoredValues[10] = {0.2f, 0.8f, 0.35f, 0.5f, 0.96f, 0.5f, 0.61f, 0.4f, 0.5f, 0.75f};

// True for the two actions a block host takes: "--write" and "--compare".
bool isRecordAction(const char* action);

// The end of a block host's run: with "--write", writes the records to path;
// with "--compare", reads the record at path and compares. Says what went
// wrong, or how much matched, on standard output; gives the exit code.
int finishRecords(const char* action, const char* path, const std::vector<BlockRecord>& records);

// Equal, or the next float up or down: the most the dither can move a sample.
bool withinDither(std::uint32_t expected, std::uint32_t got);

}  // namespace ferrowind::testing

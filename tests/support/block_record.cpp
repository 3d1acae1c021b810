/*
 * Makes the input of a block session, and at its end either saves the outputs to a file or checks
 * them against a saved one. finishRecords drives the second part: it writes the records it is
 * given, or reads the expected ones and hands both lists to compare, which stops at the first
 * mismatch. Float samples are judged by withinDither, double samples by equal bits.
 */
#include "support/block_record.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "support/signals.h"

namespace ferrowind::testing {

namespace {

bool writeRecords(const char* path, const std::vector<BlockRecord>& records) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    bool ok = true;
    // Once a write fails, ok stays false and the remaining writes are skipped. The file is still
    // closed below, and a failed close counts too, since buffered bytes may only reach the disk
    // then.
    for (const BlockRecord& r : records)
        ok = ok && std::fwrite(&r.kind, 1, 1, f) == 1 && std::fwrite(&r.frames, 4, 1, f) == 1 &&
             std::fwrite(r.bytes.data(), 1, r.bytes.size(), f) == r.bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool readRecords(const char* path, std::vector<BlockRecord>& records) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    BlockRecord r{};
    while (std::fread(&r.kind, 1, 1, f) == 1) {
        // The range check comes before the resize, so a damaged length cannot ask for a huge
        // buffer. A bad or cut-off record ends the reading, and compare then gets only the records
        // before it.
        if (std::fread(&r.frames, 4, 1, f) != 1 || r.frames < 0 || r.frames > (1 << 20)) break;
        // Two channels of 8 or 4 bytes a sample: 64 frames take 1024 bytes for kind 'D' and 512
        // otherwise.
        r.bytes.resize(std::size_t(r.frames) * 2 * (r.kind == 'D' ? 8 : 4));
        if (std::fread(r.bytes.data(), 1, r.bytes.size(), f) != r.bytes.size()) break;
        records.push_back(r);
    }
    std::fclose(f);
    return true;
}

int compare(const std::vector<BlockRecord>& expected, const std::vector<BlockRecord>& got) {
    if (expected.size() != got.size()) {
        std::printf("expected %zu blocks in the record, got %zu\n", expected.size(), got.size());
        return 1;
    }
    std::size_t samples = 0, ditherSteps = 0;
    for (std::size_t b = 0; b < got.size(); ++b) {
        const bool isDouble = got[b].kind == 'D';
        const std::size_t width = isDouble ? 8 : 4;
        // Blocks from recordBlock or readRecords with equal kind and length hold equally many
        // bytes, so one offset serves both below.
        if (expected[b].kind != got[b].kind || expected[b].frames != got[b].frames) {
            std::printf("block %zu: the record has another kind or length\n", b);
            return 1;
        }
        const auto frames = std::size_t(got[b].frames);
        for (std::size_t i = 0; i < got[b].bytes.size() / width; ++i) {
            // Both start at zero because a float fills only four of the eight bytes, and the
            // comparison and the printout use the whole word.
            std::uint64_t e = 0, g = 0;
            std::memcpy(&e, &expected[b].bytes[i * width], width);
            std::memcpy(&g, &got[b].bytes[i * width], width);
            const bool same = isDouble ? e == g : withinDither(std::uint32_t(e), std::uint32_t(g));
            if (!same) {
                // i runs through the left channel and then the right: with 64 frames, i = 70 is
                // frame 6 of the right.
                std::printf("block %zu (%s, %zu frames), frame %zu, %s channel: expected bits 0x%0*" PRIx64
                            ", got 0x%0*" PRIx64 "%s\n",
                            b, isDouble ? "double" : "float", frames, i % frames, i < frames ? "left" : "right",
                            int(width * 2), e, int(width * 2), g, isDouble ? "" : " (more than the dither allows)");
                return 1;
            }
            ditherSteps += e != g;
            ++samples;
        }
    }
    std::printf("%zu blocks, %zu samples match the record (%zu float samples one dither step apart)\n", got.size(),
                samples, ditherSteps);
    return 0;
}

}  // namespace

std::vector<double> blockInput(std::uint32_t seed, int channel, std::size_t frames) {
    std::vector<double> out;
    for (float v : noiseBlock(seed + 7919u * std::uint32_t(channel), frames, 0.9f)) {
        // Values near zero move outwards by 1/256 and keep their sign, so 0.001 becomes about
        // 0.0049; zero itself goes up.
        if (v > -1.0f / 512 && v < 1.0f / 512) v += v < 0 ? -1.0f / 256 : 1.0f / 256;
        out.push_back(v);
    }
    return out;
}

bool isRecordAction(const char* action) {
    return std::strcmp(action, "--write") == 0 || std::strcmp(action, "--compare") == 0;
}

// Any action but "--write" is treated as a comparison, so it should have passed isRecordAction
// first.
int finishRecords(const char* action, const char* path, const std::vector<BlockRecord>& records) {
    if (std::strcmp(action, "--write") == 0) {
        if (writeRecords(path, records)) return 0;
        std::printf("cannot write %s\n", path);
        return 1;
    }
    std::vector<BlockRecord> expected;
    if (!readRecords(path, expected)) {
        std::printf("cannot read %s\n", path);
        return 1;
    }
    return compare(expected, records);
}

bool withinDither(std::uint32_t expected, std::uint32_t got) {
    if (expected == got) return true;
    if ((expected ^ got) >> 31) return false;  // signs differ
    const std::uint32_t a = expected & 0x7fffffffu, b = got & 0x7fffffffu;
    // Neighbouring floats of one sign have neighbouring bit patterns, even across a power of two:
    // 0x3f7fffff and 0x3f800000 pass. The unsigned subtraction wraps, so both directions are
    // tried.
    return a - b == 1u || b - a == 1u;
}

}  // namespace ferrowind::testing

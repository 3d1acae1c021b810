#include "tools/render/declared_length.h"

#include <cstring>

namespace ferrowind::render {

namespace {

// Far more chunks than any header holds before its audio.
constexpr int kMostChunks = 4096;
// The length sox gives the audio of a stream it cannot seek back into (arecord
// and others give 0x7fffffff or 0xffffffff).
constexpr std::uint32_t kSoxUnknown = 0x7ffff000u;

std::uint32_t wordAt(const std::uint8_t* bytes, bool bigEndian) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(bytes[i]) << (bigEndian ? 8 * (3 - i) : 8 * i);
    return v;
}

}  // namespace

std::optional<DeclaredAudio> declaredAudio(const ReadAt& read) {
    std::uint8_t head[12];
    if (read(0, head, sizeof head) != sizeof head) return std::nullopt;
    bool bigEndian = false;
    const char* audio = nullptr;
    if ((std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0) &&
        std::memcmp(head + 8, "WAVE", 4) == 0) {
        bigEndian = head[3] == 'X';
        audio = "data";
    } else if (std::memcmp(head, "FORM", 4) == 0 &&
               (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0)) {
        bigEndian = true;
        audio = "SSND";
    } else {
        return std::nullopt;
    }
    std::uint64_t at = 12;
    for (int n = 0; n < kMostChunks; ++n) {
        std::uint8_t chunk[16];
        if (read(at, chunk, 8) != 8) return std::nullopt;
        const std::uint32_t size = wordAt(chunk + 4, bigEndian);
        if (std::memcmp(chunk, audio, 4) == 0) {
            if (size == 0 || size == 0xffffffffu || size == 0x7fffffffu || size == kSoxUnknown) return std::nullopt;
            if (audio[0] == 'd') return DeclaredAudio{at + 8, size};
            // SSND: an offset to the first sample and a block size come first.
            if (size < 8 || read(at + 8, chunk + 8, 4) != 4) return std::nullopt;
            const std::uint32_t skip = wordAt(chunk + 8, true);
            if (skip > size - 8) return std::nullopt;
            return DeclaredAudio{at + 16 + skip, std::uint64_t{size} - 8 - skip};
        }
        at += 8 + std::uint64_t{size} + (size & 1);
    }
    return std::nullopt;
}

}  // namespace ferrowind::render

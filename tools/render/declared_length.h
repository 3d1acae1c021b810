// What a WAV or AIFF header says about the audio that follows it: where it
// starts and how many bytes it holds, read from the chunks themselves, so
// that a file cut short of that (a copy that stopped, a download that broke)
// can be told from a whole one. libsndfile reads such a file silently as the
// shorter one it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace ferrowind::render {

struct DeclaredAudio {
    std::uint64_t offset = 0;  // of the first sample, from the file's start
    std::uint64_t bytes = 0;   // of samples, as the header gives them
};

// Reads up to 'size' bytes at 'offset' into 'to' and returns how many came.
using ReadAt = std::function<std::size_t(std::uint64_t offset, void* to, std::size_t size)>;

// The audio chunk ('data' of RIFF/RIFX WAVE, 'SSND' of FORM AIFF/AIFC) of
// the file 'read' gives. Unset for another format, for a length written as
// unknown (0, 0xFFFFFFFF, 0x7FFFFFFF, or sox's 0x7FFFF000, as stream writers leave it;
// RF64 gives it elsewhere) and where the chunks cannot be walked.
std::optional<DeclaredAudio> declaredAudio(const ReadAt& read);

}  // namespace ferrowind::render

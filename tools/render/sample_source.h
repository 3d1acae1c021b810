// Where the samples a render processes come from: an audio file or the
// built-in demo signal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ferrowind::render {

class SampleSource {
public:
    virtual ~SampleSource() = default;
    virtual const std::string& name() const = 0;
    virtual int channels() const = 0;      // 1 or 2
    virtual int sampleRate() const = 0;    // frames per second
    virtual std::int64_t frames() const = 0;
    // Reads up to 'frames' frames into 'interleaved' (frames * channels()
    // values, each full scale at 1.0); returns how many it read, 0 at the
    // end. Throws RenderError.
    virtual std::size_t read(double* interleaved, std::size_t frames) = 0;
};

}  // namespace ferrowind::render

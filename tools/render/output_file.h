// The rendered audio file: its format chosen from the name's extension and
// --bits, written through libsndfile into an AtomicFile so that it appears
// only once it is complete.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/atomic_file.h"
#include "tools/render/command_line.h"

namespace ferrowind::render {

struct OutputFormat {
    int container = SF_FORMAT_WAV;  // libsndfile's major format
    SampleFormat samples = SampleFormat::Float32;
    std::string description;        // e.g. "32-bit float WAV"
};

// .wav, .aif/.aiff/.aifc or .flac (any letter case); 32-bit float unless
// 'bits' says otherwise, 24-bit for FLAC, which holds no floats. Throws
// RenderError for another extension or a sample format the container lacks.
OutputFormat outputFormatFor(const std::string& path, std::optional<SampleFormat> bits);

// Integer samples are the value times 2^(bits-1), rounded to nearest (ties
// to even) and limited to the format's range; a NaN becomes 0. This is the
// exact inverse of how integer files are read, so an unchanged 16- or 24-bit
// signal comes back bit for bit. Floats are stored as they are.
class OutputFile {
public:
    // Throws RenderError (see AtomicFile).
    OutputFile(const std::string& path, const OutputFormat& format, int channels, int sampleRate);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // channels()[c][0..frames-1] for each channel. Throws RenderError.
    void write(const float* const* channels, std::size_t frames);
    void write(const double* const* channels, std::size_t frames);
    // Completes the file and puts it in place. Throws RenderError.
    void commit();

private:
    template <class T>
    void writeFrames(const T* const* channels, std::size_t frames);
    void check(sf_count_t written, std::size_t frames);

    AtomicFile file_;
    OutputFormat format_;
    int channels_;
    SNDFILE* sound_ = nullptr;
    std::vector<float> floats_;
    std::vector<double> doubles_;
    std::vector<int> integers_;
};

}  // namespace ferrowind::render

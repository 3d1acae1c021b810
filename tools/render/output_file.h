// The rendered audio file: its format chosen from the name's extension (or
// --type) and --bits, written through libsndfile into an AtomicFile so that
// it appears only once it is complete. "-" writes standard output instead:
// in place when it is a file, as a stream when it is a pipe, which only
// FLAC and raw samples can be (WAV and AIFF give their length in the header).
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/atomic_file.h"
#include "tools/render/command_line.h"
#include "tools/render/file_writer.h"
#include "tools/render/pipe_streams.h"

namespace ferrowind::render {

struct OutputFormat {
    int container = SF_FORMAT_WAV;  // libsndfile's major format
    SampleFormat samples = SampleFormat::Float32;
    std::string description;        // e.g. "32-bit float WAV"
};

// .wav, .aif/.aiff/.aifc, .flac or .raw (any letter case), or 'type' over
// the extension; 32-bit float unless 'bits' says otherwise, 24-bit for FLAC,
// which holds no floats. Raw samples are little-endian. Throws RenderError
// for another extension (or "-" without a type) or a sample format the
// container lacks.
OutputFormat outputFormatFor(const std::string& path, std::optional<SampleFormat> bits,
                             std::optional<FileType> type = std::nullopt);

// Integer samples are the value times 2^(bits-1), rounded to nearest (ties
// to even) and limited to the format's range; a NaN becomes 0. This is the
// exact inverse of how integer files are read, so an unchanged 16- or 24-bit
// signal comes back bit for bit. Floats are stored as they are.
// ".wav", ".aiff", ".flac" or ".raw".
const char* extensionOf(FileType type);

class OutputFile {
public:
    // Throws RenderError (see AtomicFile; 'force' replaces a write-protected
    // file), also for a rate the format cannot carry (WAV's bytes a second
    // must fit 32 bits), for a format that cannot go into a pipe and for a
    // standard output that is closed. [one thread at a time]
    OutputFile(const std::string& path, const OutputFormat& format, int channels, int sampleRate, bool force);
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
    void checkRateFits(const OutputFormat& format, int channels, int sampleRate) const;
    int ioError() const;
    bool peakKept() const;
    int descriptor() const;
    void clearPeakTime();

    std::string name_;  // for messages
    std::optional<AtomicFile> file_;  // unset for standard output
    std::unique_ptr<PipeWriter> pipe_;
    std::unique_ptr<FileWriter> writer_;  // a file, or standard output that seeks
    std::int64_t written_ = 0;          // frames
    OutputFormat format_;
    int channels_;
    SNDFILE* sound_ = nullptr;
    std::vector<float> floats_;
    std::vector<double> doubles_;
    std::vector<int> integers_;
};

}  // namespace ferrowind::render

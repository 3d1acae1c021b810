// An audio file to render, read through libsndfile: WAV, AIFF, FLAC and the
// other formats it recognises by their contents, or raw samples described
// on the command line. "-" is standard input, a file or a pipe; a pipe is
// read as it comes, so its length is not known beforehand.
#pragma once

#include <sndfile.h>

#include <memory>
#include <optional>

#include "tools/render/command_line.h"
#include "tools/render/pipe_streams.h"
#include "tools/render/sample_source.h"

namespace ferrowind::render {

// A file that holds less audio than its header gives (WAV, AIFF, FLAC) is
// cut short: it fails when it is opened, unless 'allowTruncated', when it is
// read as far as it goes and a warning says so on standard error once the
// end is reached. A pipe short enough to be read whole before libsndfile
// sees it is a file in this; a longer one that ends early gets the warning
// and renders, since a stream's writer may not know the length it puts in
// the header. (A FLAC stream cut mid-frame fails in its decoder either way,
// unless allowed.)
class InputFile final : public SampleSource {
public:
    // Throws RenderError for a file that is missing, unreadable, not audio,
    // has more than two channels or is cut short. [one thread at a time]
    explicit InputFile(const std::string& path, const std::optional<RawInput>& raw = std::nullopt,
                       bool allowTruncated = false);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& name() const override { return path_; }
    int channels() const override { return info_.channels; }
    int sampleRate() const override { return info_.samplerate; }
    // -1 when not known (a pipe, or a stream that does not say).
    std::int64_t frames() const override { return known_ ? info_.frames : -1; }
    std::size_t read(double* interleaved, std::size_t frames) override;

private:
    void open(const std::string& what, bool pipe);
    void readDeclaredLength(const std::string& what, bool pipe);
    // At the end of the audio: fails or warns when it came short.
    void reachedEnd();
    std::string shortBy() const;

    std::string path_;
    int fd_ = -1;
    bool ownsFd_ = true;
    bool known_ = true;
    std::unique_ptr<PipeReader> pipe_;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    std::string what_;  // "input 'x'" or "standard input"
    bool allowTruncated_ = false;
    std::optional<std::int64_t> declared_;  // frames the header gives, where it gives them
    std::int64_t present_ = -1;             // frames a cut-off file holds, known when it is opened
    std::int64_t done_ = 0;                 // frames read
    bool ended_ = false;
};

// libsndfile's last error text without its closing full stop.
std::string soundFileError(SNDFILE* file);

}  // namespace ferrowind::render

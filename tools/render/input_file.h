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

class InputFile final : public SampleSource {
public:
    // Throws RenderError for a file that is missing, unreadable, not audio,
    // or has more than two channels. [one thread at a time]
    explicit InputFile(const std::string& path, const std::optional<RawInput>& raw = std::nullopt);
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

    std::string path_;
    int fd_ = -1;
    bool ownsFd_ = true;
    bool known_ = true;
    std::unique_ptr<PipeReader> pipe_;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
};

// libsndfile's last error text without its closing full stop.
std::string soundFileError(SNDFILE* file);

}  // namespace ferrowind::render

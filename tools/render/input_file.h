// An audio file to render, read through libsndfile: WAV, AIFF, FLAC and the
// other formats it recognises by their contents.
#pragma once

#include <sndfile.h>

#include "tools/render/sample_source.h"

namespace ferrowind::render {

class InputFile final : public SampleSource {
public:
    // Throws RenderError for a file that is missing, unreadable, not audio,
    // or has more than two channels.
    explicit InputFile(const std::string& path);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& name() const override { return path_; }
    int channels() const override { return info_.channels; }
    int sampleRate() const override { return info_.samplerate; }
    std::int64_t frames() const override { return info_.frames; }
    std::size_t read(double* interleaved, std::size_t frames) override;

private:
    std::string path_;
    int fd_ = -1;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
};

// libsndfile's last error text without its closing full stop.
std::string soundFileError(SNDFILE* file);

}  // namespace ferrowind::render

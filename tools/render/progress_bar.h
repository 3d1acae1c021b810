// A one-line progress bar on standard error, drawn only when standard error
// is a terminal, the audio is longer than kMinimumSeconds and --quiet is
// not given. It redraws only when the whole percentage changes and clears
// its line when it ends, so that what follows starts on a clean line.
#pragma once

#include <cstdint>

namespace ferrowind::render {

class ProgressBar {
public:
    static constexpr double kMinimumSeconds = 5.0;

    ProgressBar(std::int64_t totalFrames, int sampleRate, bool quiet);
    ~ProgressBar() { clear(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    bool shown() const { return shown_; }
    void update(std::int64_t framesDone);
    void clear();

private:
    std::int64_t total_;
    bool shown_;
    bool drawn_ = false;
    int percent_ = -1;
};

}  // namespace ferrowind::render

// A one-line progress bar on standard error, drawn only when standard error
// is a terminal, the audio is longer than kMinimumSeconds, its length is
// known and --quiet is not given. It redraws only when the whole percentage
// changes and clears its line when it ends, so that what follows starts on a
// clean line. A batch shares one bar among the threads rendering its files.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace ferrowind::render {

class ProgressBar {
public:
    static constexpr double kMinimumSeconds = 5.0;

    // 'totalFrames' below 1: the length is not known, and nothing is drawn.
    ProgressBar(std::int64_t totalFrames, int sampleRate, bool quiet);
    // For a batch: the frames of all its files, lasting 'seconds' in all.
    ProgressBar(std::int64_t totalFrames, double seconds, bool quiet);
    ~ProgressBar() { clear(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    bool shown() const { return shown_; }
    // [any thread] 'frames' more are done.
    void advance(std::int64_t frames);
    // [any thread] 'framesDone' in all are done.
    void update(std::int64_t framesDone);
    // [any thread] One line on standard error, on a line of its own.
    void message(const std::string& line);
    // [any thread]
    void clear();

private:
    void show(std::int64_t framesDone);
    void clearLocked();

    std::int64_t total_;
    bool shown_;
    std::atomic<std::int64_t> done_{0};
    std::mutex mutex_;  // over what is drawn
    bool drawn_ = false;
    int percent_ = -1;
};

}  // namespace ferrowind::render

/*
 * Turns frame counts from several threads into one redrawn terminal line. Both advance and update
 * feed show, which draws under the mutex and only for a percentage above the last one drawn, so a
 * thread arriving late with an older count changes nothing.
 */
#include "tools/render/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace ferrowind::render {

namespace {
constexpr int kWidth = 40;
}

ProgressBar::ProgressBar(std::int64_t totalFrames, int sampleRate, bool quiet)
    : ProgressBar(totalFrames, sampleRate > 0 ? static_cast<double>(totalFrames) / sampleRate : 0.0, quiet) {}

ProgressBar::ProgressBar(std::int64_t totalFrames, double seconds, bool quiet)
    : total_(totalFrames),
      shown_(!quiet && totalFrames > 0 && isatty(STDERR_FILENO) == 1 && seconds > kMinimumSeconds) {}

void ProgressBar::advance(std::int64_t frames) { show(done_.fetch_add(frames) + frames); }

void ProgressBar::update(std::int64_t framesDone) {
    done_.store(framesDone);
    show(framesDone);
}

void ProgressBar::show(std::int64_t framesDone) {
    if (!shown_) return;
    // total_ is above 0 whenever shown_ is true, so the division is defined; min caps the result
    // at 100.
    const int percent = static_cast<int>(std::min(framesDone, total_) * 100 / total_);
    const std::lock_guard lock(mutex_);
    if (percent <= percent_) return;
    percent_ = percent;
    char bar[kWidth + 1];
    // 50 percent fills 20 of the 40 cells.
    const int filled = percent * kWidth / 100;
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\rrendering [%s] %3d%%", bar, percent);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::message(const std::string& line) {
    const std::lock_guard lock(mutex_);
    clearLocked();
    std::fprintf(stderr, "%s\n", line.c_str());
    // Drawn again at the next whole percent.
    if (percent_ >= 0) --percent_;
}

void ProgressBar::clear() {
    const std::lock_guard lock(mutex_);
    clearLocked();
}

// The caller must hold mutex_, which cannot be locked twice.
void ProgressBar::clearLocked() {
    if (!drawn_) return;
    // The drawn line is 57 characters long, so 60 spaces cover it.
    std::fprintf(stderr, "\r%*s\r", kWidth + 20, "");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace ferrowind::render

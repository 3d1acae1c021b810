#include "tools/render/progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace ferrowind::render {

namespace {
constexpr int kWidth = 40;
}

ProgressBar::ProgressBar(std::int64_t totalFrames, int sampleRate, bool quiet)
    : total_(totalFrames),
      shown_(!quiet && sampleRate > 0 && isatty(STDERR_FILENO) == 1 &&
             static_cast<double>(totalFrames) / sampleRate > kMinimumSeconds) {}

void ProgressBar::update(std::int64_t framesDone) {
    if (!shown_) return;
    const int percent = static_cast<int>(framesDone * 100 / total_);
    if (percent == percent_) return;
    percent_ = percent;
    char bar[kWidth + 1];
    const int filled = percent * kWidth / 100;
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\rrendering [%s] %3d%%", bar, percent);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::clear() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r%*s\r", kWidth + 20, "");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace ferrowind::render

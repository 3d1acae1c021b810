/*
 * Blends, scales and writes a render block by block. Without loudness matching, process() sends
 * each block straight to the output. With it, process() only meters and spools the blocks, because
 * the gain depends on the whole file; finish() then works out that gain, replays the spool and
 * writes everything. Both ways end in scaleAndWrite(), so finish() must come once, after the last
 * block.
 */
#include "tools/render/level_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/render/render_error.h"

namespace ferrowind::render {

std::string describeMatch(const LoudnessMatch& match) {
    char text[128];
    std::snprintf(text, sizeof text, "loudness: input %.2f LUFS, render %.2f LUFS, gain applied %+.2f dB",
                  match.inputLufs, match.renderedLufs, match.gainDb);
    return text;
}

LevelTools::LevelTools(const LevelSettings& settings, int channels, int sampleRate, int latency, int blockSize)
    : channels_(channels), sampleRate_(sampleRate), matching_(settings.matchLoudness) {
    // Settings that change nothing stay unset, so active() can be false and no arithmetic touches
    // the samples. A gain of 6 dB becomes a factor of about 1.995.
    if (settings.mixPercent && *settings.mixPercent != 100.0) mix_ = *settings.mixPercent / 100.0;
    if (settings.gainDb && *settings.gainDb != 0.0) gain_ = std::pow(10.0, *settings.gainDb / 20.0);
    // The buffers below stay empty when nothing is active, so process() must not be called then.
    if (!active()) return;
    if (mix_ && latency > 0) delayLine_.assign(static_cast<std::size_t>(latency) * channels, 0.0);
    const auto block = static_cast<std::size_t>(blockSize);
    planar_.assign(static_cast<std::size_t>(channels), std::vector<double>(block));
    // These pointers stay valid because the channel vectors are never resized afterwards.
    for (const auto& channel : planar_) pointers_.push_back(channel.data());
    interleaved_.resize(block * channels);
    if (matching_) {
        inputMeter_ = std::make_unique<LoudnessMeter>(channels, sampleRate);
        renderedMeter_ = std::make_unique<LoudnessMeter>(channels, sampleRate);
        spool_ = std::make_unique<SampleSpool>();
    }
}

// 'frames' must not exceed the constructor's blockSize, which sizes interleaved_ and planar_.
template <class T>
void LevelTools::process(const T* const* wet, const double* dry, std::size_t frames, OutputFile& output) {
    const auto channels = static_cast<std::size_t>(channels_);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < channels; ++c) {
            double y = static_cast<double>(wet[c][i]);
            if (mix_) {
                double d = dry[i * channels + c];
                if (!delayLine_.empty()) {
                    // The swap takes out the sample stored 'latency' frames ago and leaves the
                    // current one in its place. With a latency of 3 in stereo the line holds 6
                    // values and delayAt_ runs 0, 2, 4, 0; the first 3 frames come out as silence.
                    std::swap(d, delayLine_[delayAt_ + c]);
                    if (c + 1 == channels) delayAt_ = (delayAt_ + channels) % delayLine_.size();
                }
                // At 0 the dry input alone, so that it comes through exactly
                // whatever the plug-in made (even infinities).
                y = *mix_ == 0.0 ? d : y * *mix_ + d * (1.0 - *mix_);
            }
            interleaved_[i * channels + c] = y;
        }
    if (matching_) {
        // The input is metered as read, without the delay or the mix, while the render is metered
        // after the mix.
        inputMeter_->add(dry, frames);
        measured_ += static_cast<std::int64_t>(frames);
        renderedMeter_->add(interleaved_.data(), frames);
        spool_->write(interleaved_.data(), frames * channels);
        return;
    }
    // The factor is ignored here, since scaleAndWrite() applies it only when matching.
    scaleAndWrite(interleaved_, frames, 1.0, output);
}

void LevelTools::scaleAndWrite(std::vector<double>& interleaved, std::size_t frames, double factor,
                               OutputFile& output) {
    const auto channels = static_cast<std::size_t>(channels_);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < channels; ++c) {
            double y = interleaved[i * channels + c];
            if (matching_) y = y * factor;
            if (gain_) y = y * *gain_;
            planar_[c][i] = y;
        }
    // planar_ is reused by the next block, through the same pointers.
    output.write(pointers_.data(), frames);
}

std::optional<LoudnessMatch> LevelTools::finish(OutputFile& output) {
    if (!matching_) return std::nullopt;
    LoudnessMatch match;
    match.inputLufs = inputMeter_->integrated();
    match.renderedLufs = renderedMeter_->integrated();
    // Integrated loudness is measured over blocks of 400 ms: a shorter input has none.
    if (static_cast<double>(measured_) < 0.4 * sampleRate_) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "cannot match loudness: the input is too short to measure (%.1f s; loudness needs 0.4 s)",
                      static_cast<double>(measured_) / sampleRate_);
        throw RenderError(text);
    }
    // A loudness that is not finite would make the gain infinite or NaN, and with it the samples.
    if (!std::isfinite(match.inputLufs))
        throw RenderError("cannot match loudness: the input is too quiet to measure (below -70 LUFS)");
    if (!std::isfinite(match.renderedLufs))
        throw RenderError("cannot match loudness: the render is too quiet to measure (below -70 LUFS)");
    // An input at -23 LUFS and a render at -20 give -3 dB, a factor of about 0.708. The --gain
    // setting is not part of this figure.
    match.gainDb = match.inputLufs - match.renderedLufs;
    const double factor = std::pow(10.0, match.gainDb / 20.0);
    spool_->rewind();
    const std::size_t block = planar_[0].size();
    const auto channels = static_cast<std::size_t>(channels_);
    // The spool holds interleaved values, so the count is divided by the channels to get frames; a
    // read of 0 ends the loop.
    while (const std::size_t values = spool_->read(interleaved_.data(), block * channels))
        scaleAndWrite(interleaved_, values / channels, factor, output);
    return match;
}

// The template's body is in this source file, so other sources can link only against the sample
// types instantiated here.
template void LevelTools::process<float>(const float* const*, const double*, std::size_t, OutputFile&);
template void LevelTools::process<double>(const double* const*, const double*, std::size_t, OutputFile&);

}  // namespace ferrowind::render

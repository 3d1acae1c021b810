// The levels an editor shows: the peak and RMS of the input and the output
// of a plug-in, both channels together, over the time since the editor last
// read them.
//
// The audio thread measures every block and publishes the running figures
// under a sequence count (odd while it writes); it allocates nothing, takes
// no lock and never waits. The reader (the editor's thread) takes the
// figures between two reads of the count and keeps them only when the count
// is even and unchanged, so a reading is always one block's whole set, never
// a mix of two; then it acknowledges them, and on its next block the audio
// thread sees the acknowledgement and starts a fresh interval. An interval
// may overlap the previous one by one block: harmless for a meter. Until a
// reader acknowledges, the interval simply runs on.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

namespace ferrowind {

// Levels as linear amplitudes (1 is full scale).
struct LevelReading {
    float inputPeak = 0.0f;
    float inputRms = 0.0f;
    float outputPeak = 0.0f;
    float outputRms = 0.0f;
    std::uint32_t frames = 0;  // measured in the interval; 0: nothing played

    // The output's RMS over the input's in dB; 0 when either is silent.
    double gainChangeDecibels() const {
        if (!(inputRms > 0.0f) || !(outputRms > 0.0f)) return 0.0;
        return 20.0 * std::log10(static_cast<double>(outputRms) / static_cast<double>(inputRms));
    }
};

// The level of an amplitude in dBFS, with a floor for silence.
inline double levelDecibels(float amplitude, double floor) {
    const double d = amplitude > 0.0f ? 20.0 * std::log10(static_cast<double>(amplitude)) : floor;
    return d > floor ? d : floor;
}

class LevelMeter {
public:
    LevelMeter() = default;
    LevelMeter(const LevelMeter&) = delete;
    LevelMeter& operator=(const LevelMeter&) = delete;

    // [audio thread] The block's input, before processing (which may write
    // over it in place): 'channels' arrays of 'frames' samples.
    template <class Sample>
    void measureInput(const Sample* const* channels, int channelCount, std::int32_t frames) {
        restartIfAcknowledged();
        if (frames <= 0) return;
        // With no reader an interval runs on; restart it long before the
        // count could wrap (about 6 hours at 48 kHz).
        if (frames_ > (1u << 30)) restart();
        accumulate(channels, channelCount, frames, inputPeak_, inputSquares_);
        frames_ += static_cast<std::uint32_t>(frames);
    }

    // [audio thread] The block's output, after processing; publishes the
    // interval's figures.
    template <class Sample>
    void measureOutput(const Sample* const* channels, int channelCount, std::int32_t frames) {
        if (frames > 0) accumulate(channels, channelCount, frames, outputPeak_, outputSquares_);
        publish(channelCount);
    }

    // [reader's thread] The figures of the interval so far; acknowledges
    // them, so that the next block starts a new interval. One reader at a
    // time. Should the audio thread publish during every attempt, the
    // reading says nothing was played (frames 0) and acknowledges nothing:
    // the next reading covers the time.
    LevelReading read() {
        constexpr auto acquire = std::memory_order_acquire;
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::uint32_t before = published_.sequence.load(acquire);
            if (before & 1u) continue;
            // Acquire loads of figures stored with release: a figure from a
            // later write shows that write's odd count to the check below.
            LevelReading r;
            r.inputPeak = published_.inputPeak.load(acquire);
            r.inputRms = published_.inputRms.load(acquire);
            r.outputPeak = published_.outputPeak.load(acquire);
            r.outputRms = published_.outputRms.load(acquire);
            r.frames = published_.frames.load(acquire);
            if (published_.sequence.load(std::memory_order_relaxed) != before) continue;
            acknowledged_.store(acknowledged_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return r;
        }
        return LevelReading{};
    }

private:
    template <class Sample>
    static void accumulate(const Sample* const* channels, int channelCount, std::int32_t frames, double& peak,
                           double& squares) {
        // Four running sums and peaks, so that the loop vectorises; a meter
        // needs no particular order of additions.
        for (int c = 0; c < channelCount; ++c) {
            const Sample* x = channels[c];
            double p[4] = {peak, peak, peak, peak}, s[4] = {0.0, 0.0, 0.0, 0.0};
            const std::int32_t body = frames > 0 ? frames - frames % 4 : 0;
            for (std::int32_t i = 0; i < body; i += 4)
                for (int k = 0; k < 4; ++k) {
                    const double v = static_cast<double>(x[i + k]);
                    const double a = std::fabs(v);
                    p[k] = a > p[k] ? a : p[k];  // a NaN leaves the peak alone
                    s[k] += v * v;
                }
            for (const Sample* t = x + body; t < x + (frames > body ? frames : body); ++t) {
                const double v = static_cast<double>(*t);
                const double a = std::fabs(v);
                p[0] = a > p[0] ? a : p[0];
                s[0] += v * v;
            }
            const double p01 = p[0] > p[1] ? p[0] : p[1], p23 = p[2] > p[3] ? p[2] : p[3];
            peak = p01 > p23 ? p01 : p23;
            squares += (s[0] + s[1]) + (s[2] + s[3]);
        }
    }

    void restartIfAcknowledged() {
        const std::uint32_t seen = acknowledged_.load(std::memory_order_relaxed);
        if (seen == interval_) return;
        interval_ = seen;
        restart();
    }

    void restart() {
        inputPeak_ = outputPeak_ = inputSquares_ = outputSquares_ = 0.0;
        frames_ = 0;
    }

    void publish(int channelCount) {
        const double samples = static_cast<double>(frames_) * (channelCount > 0 ? channelCount : 1);
        const auto rms = [samples](double squares) {
            return samples > 0.0 ? static_cast<float>(std::sqrt(squares / samples)) : 0.0f;
        };
        // Plain stores on x86; the count odd while the set is incomplete.
        constexpr auto release = std::memory_order_release;
        const std::uint32_t sequence = published_.sequence.load(std::memory_order_relaxed);
        published_.sequence.store(sequence + 1, std::memory_order_relaxed);
        published_.inputPeak.store(static_cast<float>(inputPeak_), release);
        published_.inputRms.store(rms(inputSquares_), release);
        published_.outputPeak.store(static_cast<float>(outputPeak_), release);
        published_.outputRms.store(rms(outputSquares_), release);
        published_.frames.store(frames_, release);
        published_.sequence.store(sequence + 2, release);
    }

    // The audio thread's own running figures.
    double inputPeak_ = 0.0, outputPeak_ = 0.0;
    double inputSquares_ = 0.0, outputSquares_ = 0.0;
    std::uint32_t frames_ = 0;
    std::uint32_t interval_ = 0;

    struct Published {
        std::atomic<float> inputPeak{0.0f}, inputRms{0.0f}, outputPeak{0.0f}, outputRms{0.0f};
        std::atomic<std::uint32_t> frames{0};
        std::atomic<std::uint32_t> sequence{0};
    };
    Published published_;
    std::atomic<std::uint32_t> acknowledged_{0};
};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "meters must cross threads without a lock");

}  // namespace ferrowind

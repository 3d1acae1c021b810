// What a strict CLAP validator does to a plug-in, as our own tests: its
// library checks, and its processing scenarios (sample sizes, in place and
// not, denormals, rates, block sizes, resets, parameter fuzzing, transport)
// with the checks it applies to every process call. Outputs are filled with
// a marked NaN first; every sample of the block must be overwritten with a
// finite, normal or zero value, nothing past the block written, the inputs
// and the buffer records left as they were, and no event sent back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "clap_test_host.h"
#include "core/parameter_table.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

// ---- library

TEST(ClapValidatorLibrary, NonexistentFactoriesAreNull) {
    // The seed is fixed, so a failing run draws the same ids again.
    std::mt19937_64 rng(1);
    const clap_plugin_entry* entry = clapModule().entry();
    for (int i = 0; i < ferrowind::kParameterCount; ++i) {
        const std::string id = "foo-factory-" + std::to_string(rng());
        EXPECT_EQ(entry->get_factory(id.c_str()), nullptr) << id;
    }
}

// The real id stays intact as a prefix, followed by x1 to x100, so a lookup that compared only the
// first characters would create a plug-in here and fail the test.
TEST(ClapValidatorLibrary, IdentifierWithTrailingGarbageCreatesNothing) {
    const clap_plugin_factory* f = clapFactory();
    const std::string id = f->get_plugin_descriptor(f, 0)->id;
    for (int n = 1; n <= 100; ++n) {
        const std::string garbage = id + "x" + std::to_string(n);
        EXPECT_EQ(f->create_plugin(f, testHost(), garbage.c_str()), nullptr) << garbage;
    }
}

// ---- processing

constexpr std::uint32_t kMarkedNaN32 = 0x7FC01234u;
// Both patterns are quiet NaNs with a recognisable payload. A NaN is unequal even to itself, so
// the mark has to be looked for by its bits, through bitsOfSample.
constexpr std::uint64_t kMarkedNaN64 = 0x7FF8123456781234ull;
// CheckedBlocks adds this to its capacity, so even a block of full size has samples behind it that
// show an overrun.
constexpr std::size_t kGuard = 16;  // samples past the largest block, which must stay as they were

enum class Input { Noise, Subnormal };

// The unsigned integer as wide as the sample, so a float or a double can be compared bit by bit.
template <class T>
using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

// Copies the pattern for the width of T into a value with memcpy, as a numeric conversion from the
// integer would give a large number and not the NaN.
template <class T>
T marked() {
    T v;
    if constexpr (sizeof(T) == 4)
        std::memcpy(&v, &kMarkedNaN32, 4);
    else
        std::memcpy(&v, &kMarkedNaN64, 8);
    return v;
}

// Comparing the result differs from comparing samples in two ways: a NaN equals another with the
// same payload, and 0.0 differs from -0.0.
template <class T>
Bits<T> bitsOfSample(T v) {
    Bits<T> b;
    std::memcpy(&b, &v, sizeof v);
    return b;
}

// Two channels of input and output with room for the largest block and a
// guard; in place, the outputs are the inputs.
template <class T>
class CheckedBlocks {
public:
    // Buffers are sized here once and never resized, so the channel pointers taken below stay
    // valid. A copied object would still point into the buffers of the one it was copied from,
    // hence forEachLayout hands it on by reference.
    CheckedBlocks(std::uint32_t capacity, bool inPlace) : capacity_(capacity), inPlace_(inPlace) {
        for (int c = 0; c < 2; ++c) {
            in_[c].assign(capacity + kGuard, T(0));
            out_[c].assign(capacity + kGuard, T(0));
        }
        for (int c = 0; c < 2; ++c) {
            inPointers_[c] = in_[c].data();
            // In place, both records lead to the same samples, and out_ is allocated but not used.
            outPointers_[c] = inPlace ? in_[c].data() : out_[c].data();
        }
    }

    // One process call on fresh input; empty when every check passes,
    // otherwise the first failure in audio terms.
    std::string run(ClapInstance& plugin, std::uint32_t frames, Input kind, std::mt19937& rng,
                    const EventList& events = noEvents(), const clap_event_transport* transport = nullptr) {
        // The caller must keep frames within the capacity: the marking and the checks below count
        // on the guard lying behind the block.
        std::uniform_real_distribution<double> full(-1.0, 1.0);
        for (int c = 0; c < 2; ++c) {
            for (std::size_t i = 0; i < in_[c].size(); ++i) {
                // One to 1000 times the smallest subnormal is still subnormal in both sample
                // types, as the smallest normal float is 2^23 times that step and the smallest
                // normal double 2^52 times.
                const T subnormal = std::numeric_limits<T>::denorm_min() * T(1 + rng() % 1000);
                in_[c][i] = kind == Input::Noise ? T(full(rng)) : (rng() % 2 ? subnormal : -subnormal);
            }
            // Out of place the whole output can be marked. In place the first samples are the
            // input that the plug-in has yet to read, so the mark goes only behind them.
            if (!inPlace_) std::fill(out_[c].begin(), out_[c].end(), marked<T>());
            else std::fill(in_[c].begin() + frames, in_[c].end(), marked<T>());
        }
        // Both copies are taken after the marking, so they hold exactly what the plug-in is
        // handed. They must be copies, as process writes into the originals.
        const std::vector<T> inBefore[2] = {in_[0], in_[1]};
        const std::vector<T> outBefore[2] = {outputs(0), outputs(1)};

        const clap_audio_buffer input = stereoBuffer(inPointers_);
        clap_audio_buffer output = stereoBuffer(outPointers_);
        const clap_audio_buffer inputBefore = input, outputBefore = output;
        // The records lead to these pointer arrays, so a plug-in could swap a channel pointer
        // while leaving the record itself unchanged. That is why the arrays are kept separately.
        T* const inPointersBefore[2] = {inPointers_[0], inPointers_[1]};
        T* const outPointersBefore[2] = {outPointers_[0], outPointers_[1]};

        clap_process p = processRecord(frames, input, output, events);
        // The time runs on from call to call, also across a reset or a new activation: after five
        // blocks of 512 the sixth starts at 2560.
        p.steady_time = steadyTime_;
        p.transport = transport;
        // The counter is shared and keeps counting, so only its difference across the call tells
        // whether this block sent anything.
        const int pushedBefore = OutputEvents::pushed();
        const clap_process_status status = plugin.plugin->process(plugin.plugin, &p);
        steadyTime_ += frames;

        std::ostringstream fault;
        // 17 significant digits are enough to tell any two doubles apart in the message.
        fault.precision(17);
        // CLAP_PROCESS_ERROR lies below CLAP_PROCESS_CONTINUE, so a plug-in that reports an error
        // fails here as well as one that returns an unknown status. The input record is compared
        // whole, but the output only by some fields, because the plug-in may set constant_mask
        // there.
        if (status < CLAP_PROCESS_CONTINUE || status > CLAP_PROCESS_SLEEP) fault << "process answered " << status;
        else if (OutputEvents::pushed() != pushedBefore) fault << "the plug-in sent events";
        else if (std::memcmp(&input, &inputBefore, sizeof input) != 0) fault << "the input buffer record changed";
        else if (output.data32 != outputBefore.data32 || output.data64 != outputBefore.data64 ||
                 output.channel_count != outputBefore.channel_count)
            fault << "the output buffer record changed";
        else if (inPointers_[0] != inPointersBefore[0] || inPointers_[1] != inPointersBefore[1] ||
                 outPointers_[0] != outPointersBefore[0] || outPointers_[1] != outPointersBefore[1])
            fault << "a channel pointer changed";
        if (!fault.str().empty()) return fault.str();
        for (int c = 0; c < 2; ++c) {
            const char* channel = c == 0 ? "left" : "right";
            const std::vector<T>& out = outputs(c);
            // The walk covers the whole buffer and not just the block: with a capacity of 512 and
            // 128 frames, samples 0 to 127 are judged as output and 128 to 527 must be unchanged.
            for (std::size_t i = 0; i < out.size(); ++i) {
                const T v = out[i];
                if (i >= frames) {
                    // These samples usually hold the marked NaN, for which a plain comparison
                    // would report a difference every time.
                    if (bitsOfSample(v) != bitsOfSample(outBefore[c][i]))
                        fault << channel << " frame " << i << " past the block of " << frames << " was written";
                } else if (bitsOfSample(v) == bitsOfSample(marked<T>())) {
                    // Tested before the check for finite values, so that a sample left alone is
                    // told apart from a NaN the plug-in computed.
                    fault << channel << " frame " << i << " was not written";
                } else if (!std::isfinite(v) || std::fpclassify(v) == FP_SUBNORMAL) {
                    // Zero passes, since fpclassify gives it a class of its own, apart from the
                    // subnormals.
                    fault << channel << " frame " << i << " is " << double(v);
                } else if (!inPlace_ && bitsOfSample(in_[c][i]) != bitsOfSample(inBefore[c][i])) {
                    // Only out of place, because in place the output rightly replaces the input.
                    fault << channel << " input frame " << i << " changed";
                }
                if (!fault.str().empty()) return fault.str();
            }
            // Bit c of the mask stands for channel c. A set bit promises the host that the whole
            // block equals its first sample, so a wrong flag is a failure even when the samples
            // themselves are fine.
            if ((output.constant_mask >> c & 1) != 0)
                for (std::uint32_t i = 1; i < frames; ++i)
                    if (bitsOfSample(out[i]) != bitsOfSample(out[0]))
                        return std::string(channel) + " is flagged constant but frame " + std::to_string(i) + " differs";
        }
        return {};
    }

    std::uint32_t capacity() const { return capacity_; }

private:
    // The samples the plug-in writes to, whichever buffer that is, so the checks in run need no
    // case for the placement.
    const std::vector<T>& outputs(int c) const { return inPlace_ ? in_[c] : out_[c]; }

    std::uint32_t capacity_;
    bool inPlace_;
    std::vector<T> in_[2], out_[2];
    T* inPointers_[2] = {};
    T* outPointers_[2] = {};
    std::int64_t steadyTime_ = 0;
};

struct Layout {
    bool isDouble, inPlace;
};
constexpr Layout kLayouts[] = {{false, false}, {false, true}, {true, false}, {true, true}};

std::string layoutName(const Layout& l) {
    return std::string(l.isDouble ? "64-bit" : "32-bit") + (l.inPlace ? " in place" : " out of place");
}

// Runs body(blocks, plugin) for each sample size and placement.
template <class Body>
void forEachLayout(std::uint32_t capacity, Body body) {
    // An ASSERT inside the body returns from the body alone, so the remaining layouts still run
    // after one has failed.
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(layoutName(l));
        // Each layout gets a new plug-in, so no state carries over from the one before. The body
        // is generic, as the blocks differ in type between 32 and 64 bits.
        ClapInstance plugin;
        if (l.isDouble) {
            CheckedBlocks<double> blocks(capacity, l.inPlace);
            body(blocks, plugin);
        } else {
            CheckedBlocks<float> blocks(capacity, l.inPlace);
            body(blocks, plugin);
        }
    }
}

TEST(ClapValidatorProcess, BasicBlocks) {
    forEachLayout(512, [](auto& blocks, ClapInstance& plugin) {
        std::mt19937 rng(2);
        ASSERT_TRUE(plugin.activate(44100, 1, 512));
        for (int block = 0; block < 5; ++block) ASSERT_EQ(blocks.run(plugin, 512, Input::Noise, rng), "") << "block " << block;
    });
}

TEST(ClapValidatorProcess, Denormals) {
    forEachLayout(512, [](auto& blocks, ClapInstance& plugin) {
        std::mt19937 rng(3);
        ASSERT_TRUE(plugin.activate(44100, 1, 512));
        // Fifty blocks of noise come first, so the subnormal input meets a plug-in with signal in
        // its state, and the decay from there must not give subnormal output either.
        for (int block = 0; block < 100; ++block)
            ASSERT_EQ(blocks.run(plugin, 512, block < 50 ? Input::Noise : Input::Subnormal, rng), "") << "block " << block;
    });
}

TEST(ClapValidatorProcess, VaryingSampleRates) {
    forEachLayout(512, [](auto& blocks, ClapInstance& plugin) {
        std::mt19937 rng(4);
        for (double rate : {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0, 768000.0,
                            1234.5678, 12345.678, 45678.901, 123456.78}) {
            ASSERT_TRUE(plugin.activate(rate, 1, 512)) << rate << " Hz";
            for (int block = 0; block < 5; ++block)
                ASSERT_EQ(blocks.run(plugin, 512, Input::Noise, rng), "") << rate << " Hz, block " << block;
            // CLAP allows activate only on an inactive plug-in, so each rate has to end with this
            // before the next begins.
            plugin.deactivate();
        }
    });
}

TEST(ClapValidatorProcess, VaryingBlockSizes) {
    forEachLayout(16384, [](auto& blocks, ClapInstance& plugin) {
        std::mt19937 rng(5);
        for (std::uint32_t size : {1u, 256u, 1024u, 4096u, 16384u, 1536u, 10u, 17u, 2027u}) {
            ASSERT_TRUE(plugin.activate(44100, 1, size));
            // Large sizes get fewer blocks: one of 16384, four of 4096, and five of sizes up to
            // 2027. No size exceeds 16384, so the quotient is at least 1.
            for (std::uint32_t block = 0; block < std::min(16384u / size, 5u); ++block)
                ASSERT_EQ(blocks.run(plugin, size, Input::Noise, rng), "") << "blocks of " << size;
            plugin.deactivate();
        }
    });
}

TEST(ClapValidatorProcess, RandomBlockSizes) {
    forEachLayout(2048, [](auto& blocks, ClapInstance& plugin) {
        std::mt19937 rng(6);
        ASSERT_TRUE(plugin.activate(44100, 1, 2048));
        for (int call = 0; call < 20; ++call) {
            // About one call in five has a single frame. The others have 2 + (0 to 2046), so 2 to
            // 2048, which just fills the buffers.
            const std::uint32_t frames = rng() % 5 == 0 ? 1 : 2 + rng() % 2047;
            ASSERT_EQ(blocks.run(plugin, frames, Input::Noise, rng), "") << "call " << call << ", " << frames << " frames";
        }
    });
}

TEST(ClapValidatorProcess, ResetAndReactivate) {
    forEachLayout(512, [](auto& blocks, ClapInstance& plugin) {
        std::mt19937 rng(7);
        ASSERT_TRUE(plugin.activate(44100, 1, 512));
        for (int block = 0; block < 5; ++block) ASSERT_EQ(blocks.run(plugin, 512, Input::Noise, rng), "");
        plugin.deactivate();
        ASSERT_TRUE(plugin.activate(44100, 1, 512));
        for (int block = 0; block < 5; ++block) ASSERT_EQ(blocks.run(plugin, 512, Input::Noise, rng), "") << "reactivated";
        // The plug-in is still active here: reset is tried by itself, without the deactivate and
        // activate of the step before.
        plugin.plugin->reset(plugin.plugin);
        for (int block = 0; block < 5; ++block) ASSERT_EQ(blocks.run(plugin, 512, Input::Noise, rng), "") << "after reset";
    });
}

// Random values for every parameter at time 0, then five blocks; the same
// snapped to the ends of the range; and values modulation-sized beyond the
// range, which the plug-in limits.
TEST(ClapValidatorProcess, ParameterFuzzing) {
    enum class Mode { Basic, Bounds, BeyondTheRange };
    for (Mode mode : {Mode::Basic, Mode::Bounds, Mode::BeyondTheRange}) {
        SCOPED_TRACE(mode == Mode::Basic ? "random values" : mode == Mode::Bounds ? "bounds" : "beyond the range");
        forEachLayout(512, [mode](auto& blocks, ClapInstance& plugin) {
            // The same seed in every mode makes the bounds run draw the same numbers as the basic
            // run, then snap them: 0.49 becomes 0 and 0.5 becomes 1.
            std::mt19937 rng(8);
            std::uniform_real_distribution<double> unit(0.0, 1.0), wide(-0.5, 1.5);
            ASSERT_TRUE(plugin.activate(44100, 1, 512));
            for (int set = 0; set < 50; ++set) {
                EventList events;
                for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) {
                    double v = mode == Mode::BeyondTheRange ? wide(rng) : unit(rng);
                    if (mode == Mode::Bounds) v = v < 0.5 ? 0.0 : 1.0;
                    events.parameter(0, id, v);
                }
                ASSERT_EQ(blocks.run(plugin, 512, Input::Noise, rng, events), "") << "set " << set;
                // Read only after a block has run, as the values travel as events with that
                // process call. A NaN would fail the comparison too.
                for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) {
                    const double v = plugin.value(id);
                    ASSERT_TRUE(v >= 0.0 && v <= 1.0) << "parameter " << id << " holds " << v;
                }
                // Starts at 1 because the block with the events was the first of the five.
                for (int block = 1; block < 5; ++block)
                    ASSERT_EQ(blocks.run(plugin, 512, Input::Noise, rng), "") << "set " << set << ", block " << block;
            }
        });
    }
}

// New random values every 1000, 100 and 10 samples, inside blocks.
TEST(ClapValidatorProcess, SampleAccurateParameterFuzzing) {
    forEachLayout(2048, [](auto& blocks, ClapInstance& plugin) {
        std::mt19937 rng(9);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        ASSERT_TRUE(plugin.activate(44100, 1, 2048));
        for (std::uint32_t interval : {1000u, 100u, 10u}) {
            std::uint32_t next = 0;
            for (int block = 0; block < 5; ++block) {
                EventList events;
                for (; next < 2048; next += interval) events.parameter(next, rng() % 10, unit(rng));
                // Carries the spacing over the block's edge. At 1000 samples the first block has
                // events at 0, 1000 and 2000, next becomes 3000 and then 952, and the second block
                // has them at 952 and 1952. The loop above ends with next at 2048 or more, so the
                // unsigned subtraction cannot wrap.
                next -= 2048;
                ASSERT_EQ(blocks.run(plugin, 2048, Input::Noise, rng, events), "")
                    << "every " << interval << " samples, block " << block;
            }
        }
    });
}

// No transport at all, a transport record that changes at random every
// block, and transport events inside blocks every 1000, 100 and 1 samples.
TEST(ClapValidatorProcess, Transport) {
    forEachLayout(512, [](auto& blocks, ClapInstance& plugin) {
        std::mt19937 rng(10);
        ASSERT_TRUE(plugin.activate(44100, 1, 512));
        // Only 128 of the 512 samples are used, so the rest of the buffer acts as a long guard.
        for (int block = 0; block < 5; ++block)
            ASSERT_EQ(blocks.run(plugin, 128, Input::Noise, rng), "") << "no transport, block " << block;
        clap_event_transport transport{};
        transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
        for (int block = 0; block < 20; ++block) {
            // Flags are flipped and not drawn anew, so each state lasts for some blocks, about
            // five on average. The tempo below changes every block, whether or not its flag is
            // set.
            if (rng() % 5 == 0) transport.flags ^= CLAP_TRANSPORT_IS_PLAYING;
            if (rng() % 5 == 0) transport.flags ^= CLAP_TRANSPORT_IS_RECORDING;
            if (rng() % 5 == 0) transport.flags ^= CLAP_TRANSPORT_IS_LOOP_ACTIVE | CLAP_TRANSPORT_HAS_TEMPO;
            transport.tempo = 20.0 + rng() % 300;
            // Song positions are fixed point with 2^31 to the beat, so a 32-bit draw shifted by 8
            // gives 0 to just under 512 beats. Widening before the shift keeps the upper bits.
            transport.song_pos_beats = std::int64_t(rng()) << 8;
            transport.tsig_num = std::uint16_t(1 + rng() % 16);
            // A power of two from 1 to 16, as in written time signatures.
            transport.tsig_denom = std::uint16_t(1u << (rng() % 5));
            ASSERT_EQ(blocks.run(plugin, 512, Input::Noise, rng, noEvents(), &transport), "") << "block " << block;
        }
        for (std::uint32_t interval : {1000u, 100u, 1u}) {
            EventList events;
            // An interval of 1000 gives one event, at 0, as the block has only 512 samples. 100
            // gives six, from 0 to 500, and 1 gives one for each sample.
            for (std::uint32_t t = 0; t < 512; t += interval) {
                transport.header.time = t;
                events.add(transport);
            }
            // The same record also serves as the block's transport, with its header still holding
            // the time of the last event.
            ASSERT_EQ(blocks.run(plugin, 512, Input::Noise, rng, events, &transport), "")
                << "transport events every " << interval << " samples";
        }
    });
}

}  // namespace
}  // namespace ferrowind::testing

// The validator battery, Audio Unit half: the effect opened through
// FerrowindEntry by the Component Manager and driven with the Audio Unit
// calls a host makes. The render loop here uses its own fixed buffers and
// input callback, so that the heap seen during a render is the unit's alone.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "au_host.h"
#include "battery.h"
#include "core/parameter_table.h"
#include "effect_component.h"
#include "support/signals.h"
#if FERROWIND_COUNT_HEAP
#include "support/heap_counter.h"
#endif

namespace ferrowind::testing {
namespace {

constexpr UInt32 kMaxFrames = 8192;

// A host's render side for a stereo, non-interleaved unit: the input it
// supplies through the render callback and the output buffers it renders into.
class RenderSide {
public:
    explicit RenderSide(AudioUnit unit) : unit_(unit), list_(2) {
        for (auto& c : input_) c.assign(kMaxFrames, 0.0f);
        for (auto& c : output_) c.assign(kMaxFrames, 0.0f);
    }
    OSStatus connect() {
        const AURenderCallbackStruct callback{&RenderSide::pull, this};
        return AudioUnitSetProperty(unit_, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback,
                                    sizeof callback);
    }
    // A meter's notifications before and after every render, as hosts have them.
    OSStatus meter() { return AudioUnitAddRenderNotify(unit_, &RenderSide::notified, this); }
    long notifications() const { return notifications_; }
    void fill(InputKind kind, std::mt19937& rng, UInt32 frames) {
        for (auto& c : input_) {
            c.resize(frames);
            fillInput(c, kind, rng);
        }
    }
    OSStatus render(UInt32 frames) {
        for (UInt32 b = 0; b < 2; ++b) {
            list_[b].mNumberChannels = 1;
            list_[b].mDataByteSize = frames * 4;
            list_[b].mData = output_[b].data();
        }
        AudioTimeStamp stamp{};
        stamp.mSampleTime = time_;
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        const OSStatus result = AudioUnitRender(unit_, &flags, &stamp, 0, frames, list_.get());
        time_ += frames;
        return result;
    }
    std::string badOutput(UInt32 frames) {
        for (UInt32 b = 0; b < 2; ++b) {
            const std::span<const float> samples(static_cast<const float*>(list_[b].mData), frames);
            const std::string bad = badSample(samples, b == 0 ? "left" : "right");
            if (!bad.empty()) return bad;
        }
        return {};
    }

private:
    static OSStatus pull(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                         AudioBufferList* data) {
        auto* side = static_cast<RenderSide*>(refCon);
        for (UInt32 b = 0; b < data->mNumberBuffers && b < 2; ++b)
            std::memcpy(data->mBuffers[b].mData, side->input_[b].data(), frames * 4);
        return noErr;
    }

    static OSStatus notified(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                             AudioBufferList*) {
        ++static_cast<RenderSide*>(refCon)->notifications_;
        return noErr;
    }

    AudioUnit unit_;
    long notifications_ = 0;
    std::array<std::vector<float>, 2> input_;
    std::array<std::vector<float>, 2> output_;
    BufferList list_;
    double time_ = 0.0;
};

// Uninitialized, a format at `rate`, room for the largest block, initialized.
void prepare(Host& host, double rate) {
    host.uninitialize();
    ASSERT_EQ(host.setFormats(Format{rate, 2, false}), noErr) << rate << " Hz";
    ASSERT_EQ(host.setMaxFrames(kMaxFrames), noErr);
    ASSERT_EQ(host.initialize(), noErr) << rate << " Hz";
}

CFPropertyListRef saveState(Host& host) {
    CFPropertyListRef state = nullptr;
    EXPECT_EQ(host.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
    return state;
}

TEST(AuBattery, OpensAndClosesAThousandInstances) {
    std::mt19937 rng(1);
    for (int i = 0; i < 1000; ++i) {
        Host host(effectComponent());
        ASSERT_EQ(host.openResult, noErr) << "instance " << i;
        RenderSide side(host.unit);
        ASSERT_EQ(side.connect(), noErr);
        ASSERT_NO_FATAL_FAILURE(prepare(host, kRates[i % 10]));
        side.fill(InputKind::Noise, rng, 32);
        ASSERT_EQ(side.render(32), noErr) << "instance " << i;
        ASSERT_EQ(side.badOutput(32), "") << "instance " << i;
        ASSERT_EQ(host.uninitialize(), noErr);
    }
}

TEST(AuBattery, WhiteNoiseAtCommonRatesAndBlockSizes) {
    std::mt19937 rng(2);
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (UInt32 block : {64u, 128u, 256u, 512u, 1024u}) {
            Host host(effectComponent());
            RenderSide side(host.unit);
            ASSERT_EQ(side.connect(), noErr);
            ASSERT_NO_FATAL_FAILURE(prepare(host, rate));
            for (UInt32 done = 0; done < UInt32(rate) / 2; done += block) {
                side.fill(InputKind::Noise, rng, block);
                ASSERT_EQ(side.render(block), noErr);
                ASSERT_EQ(side.badOutput(block), "") << rate << " Hz, blocks of " << block << ", at " << done;
            }
        }
    }
}

// The hostile session of the VST half, with the unit's own ways of doing the
// same things: the rate changed through the stream formats (uninitialize,
// format, initialize), automation through AudioUnitSetParameter and scheduled
// events, state through the class-info property, and resets; a meter's render
// notifications run around every render.
void hostileSession(InputKind kind, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
#if FERROWIND_COUNT_HEAP
    {
        HeapWindow window;
        Host probe(effectComponent());
        ASSERT_GT(window.allocations(), 0) << "opening an instance took no counted block: the counting is blind";
    }
#endif
    Host host(effectComponent());
    ASSERT_EQ(host.openResult, noErr);
    RenderSide side(host.unit);
    ASSERT_EQ(side.connect(), noErr);
    ASSERT_EQ(side.meter(), noErr);
    long renders = 0;
    double rate = 44100.0;
    ASSERT_NO_FATAL_FAILURE(prepare(host, rate));
    CFPropertyListRef saved = saveState(host);
    std::array<float, 10> savedValues;
    for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id) savedValues[id] = host.parameter(id);
#if FERROWIND_COUNT_HEAP
    long renderAllocations = 0;
#endif
    for (int frames : batteryBlockSizes()) {
        const auto n = UInt32(frames);
        const std::string where = "render of " + std::to_string(frames) + " at " + std::to_string(int(rate)) + " Hz";
        if (rng() % 6 == 0) {
            rate = kRates[rng() % std::size(kRates)];
            ASSERT_NO_FATAL_FAILURE(prepare(host, rate));
        }
        for (unsigned c = rng() % 4; c > 0; --c) {
            const unsigned pick = rng() % 6;
            ASSERT_EQ(host.setParameter(rng() % 10, pick == 0 ? 0.0f : pick == 1 ? 1.0f : unit(rng)), noErr);
        }
        if (n > 1 && rng() % 3 == 0) {
            AudioUnitParameterEvent event{};
            event.scope = kAudioUnitScope_Global;
            event.parameter = rng() % 10;
            event.eventType = kParameterEvent_Immediate;
            event.eventValues.immediate.bufferOffset = UInt32(rng() % n);
            event.eventValues.immediate.value = unit(rng);
            ASSERT_EQ(AudioUnitScheduleParameters(host.unit, &event, 1), noErr) << where;
        }
        if (rng() % 8 == 0) {
            CFRelease(saved);
            saved = saveState(host);
            for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id) savedValues[id] = host.parameter(id);
        }
        if (rng() % 8 == 0) {
            ASSERT_EQ(host.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, saved), noErr);
            for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id)
                ASSERT_EQ(bitsOf(host.parameter(id)), bitsOf(savedValues[id])) << where << ", parameter " << id;
        }
        if (rng() % 10 == 0) {
            ASSERT_EQ(host.reset(), noErr);
        }
        side.fill(kind, rng, n);
#if FERROWIND_COUNT_HEAP
        HeapWindow window;
#endif
        const OSStatus rendered = side.render(n);
#if FERROWIND_COUNT_HEAP
        renderAllocations += window.allocations();
#endif
        ASSERT_EQ(rendered, noErr) << where;
        ASSERT_EQ(side.badOutput(n), "") << where << ", " << nameOf(kind);
        ++renders;
    }
    EXPECT_EQ(side.notifications(), 2 * renders) << "one notification before and one after each render";
#if FERROWIND_COUNT_HEAP
    EXPECT_EQ(renderAllocations, 0) << "blocks allocated while rendering";
#endif
    CFRelease(saved);
}

class AuHostileSession : public ::testing::TestWithParam<InputKind> {};

TEST_P(AuHostileSession, Render) { hostileSession(GetParam(), 30u + unsigned(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Inputs, AuHostileSession, ::testing::ValuesIn(kInputKinds), kindName);

}  // namespace
}  // namespace ferrowind::testing

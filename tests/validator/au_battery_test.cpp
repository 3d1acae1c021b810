// The validator battery's Audio Unit driver (battery_suite.h): the effect opened
// through FerrowindEntry by the Component Manager and driven with the Audio
// Unit calls a host makes. The render side uses its own fixed buffers and
// input callback, so that the heap seen during a render is the unit's alone.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "au_host.h"
#include "battery_suite.h"
#include "core/parameter_table.h"
#include "effect_component.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

// Drives one Audio Unit through the suite's scenarios, chosen by the constructor's tag.
// Constructors only record what failed, because gtest's fatal assertions cannot be used in them;
// expectOpen() reports it and has to come before any render. Then either process() runs alone, or
// disturb() and processHostile() alternate until finish() compares the notification count.
class AuDriver {
public:
    // With doublePath false the suite skips its 64-bit blocks. Each input kind adds its number to
    // the first seed, so the float sessions use 30 to 35.
    static constexpr DriverFacts kFacts = {"Au", false, {30u, 30u}, "while rendering"};

    AuDriver(Thousandth, int i) : side_(host_.unit) { open(kRates[i % 10]); }
    void closeThousandth(int i) { ASSERT_EQ(host_.uninitialize(), noErr) << "instance " << i; }
    // The block size is ignored because prepare() makes room for kMaxFrames whatever the scenario.
    AuDriver(WhiteNoise, double rate, int) : side_(host_.unit) { open(rate); }
    template <class T>
    explicit AuDriver(Hostile<T>) : side_(host_.unit) {
        // The notification is added before the first render, so that finish() can expect exactly
        // two calls for each one.
        metered_ = side_.meter();
        open(44100.0);
        // saved_ and savedValues_ form a pair: the values are what restoring the state must give
        // back. Whoever replaces one must replace the other before a parameter changes.
        saved_ = saveState();
        for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id)
            savedValues_[id] = host_.parameter(id);
    }
    ~AuDriver() {
        // saved_ is an owned reference, set only by the hostile constructor and null in the other
        // scenarios.
        if (saved_ != nullptr) CFRelease(saved_);
    }
    // A copy would release saved_ a second time, and the unit holds the address of this object's
    // side_ for its callbacks.
    AuDriver(const AuDriver&) = delete;
    AuDriver& operator=(const AuDriver&) = delete;

    void expectOpen() {
        // This check has to be first: when opening failed, open() returns early and leaves
        // connected_ and prepared_ at their success values.
        ASSERT_EQ(host_.openResult, noErr);
        ASSERT_EQ(connected_, noErr);
        ASSERT_EQ(metered_, noErr);
        ASSERT_EQ(prepared_, "");
    }

    // One render from fresh input, checked.
    template <class T>
    void process(int frames, InputKind kind, std::mt19937& rng, const std::string& where, int = 0) {
        static_assert(sizeof(T) == 4, "the unit renders 32-bit samples");
        const auto n = UInt32(frames);
        side_.fill(kind, rng, n);
        ASSERT_EQ(side_.render(n), noErr) << where;
        ASSERT_EQ(side_.badOutput(n), "") << where << ", " << nameOf(kind);
    }

    static void probe() { Host probe(effectComponent()); }

    // The rate changed through the stream formats (uninitialize, format,
    // initialize), automation through AudioUnitSetParameter and scheduled
    // events, state through the class-info property, and resets; a meter's
    // render notifications run around every render.
    template <class T>
    void disturb(int frames, InputKind kind, std::mt19937& rng, std::string& where) {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const auto n = UInt32(frames);
        where = "render of " + std::to_string(frames) + " at " + std::to_string(int(rate_)) + " Hz";
        if (rng() % 6 == 0) {
            // prepare() uninitializes the unit and brings it back at the new rate, so this has to
            // happen between renders.
            rate_ = kRates[rng() % std::size(kRates)];
            ASSERT_EQ(prepare(rate_), "");
        }
        for (unsigned c = rng() % 4; c > 0; --c) {
            const unsigned pick = rng() % 6;
            ASSERT_EQ(host_.setParameter(rng() % kParameterCount, pick == 0 ? 0.0f : pick == 1 ? 1.0f : unit(rng)),
                      noErr);
        }
        // The offset must lie inside the coming block: for 64 frames rng() % n gives 0 to 63. The
        // size test comes first, so an empty block never reaches the modulo by zero.
        if (n > 1 && rng() % 3 == 0) {
            AudioUnitParameterEvent event{};
            event.scope = kAudioUnitScope_Global;
            event.parameter = rng() % kParameterCount;
            event.eventType = kParameterEvent_Immediate;
            event.eventValues.immediate.bufferOffset = UInt32(rng() % n);
            event.eventValues.immediate.value = unit(rng);
            ASSERT_EQ(AudioUnitScheduleParameters(host_.unit, &event, 1), noErr) << where;
        }
        if (rng() % 8 == 0) {
            // The old reference is released before it is overwritten. No render runs between
            // saving and reading the values, so both describe the same moment.
            CFRelease(saved_);
            saved_ = saveState();
            for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id)
                savedValues_[id] = host_.parameter(id);
        }
        if (rng() % 8 == 0) {
            // The state may date from many blocks ago, with other values set since. Comparing bits
            // demands that each value survives the property list without rounding.
            ASSERT_EQ(host_.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, saved_), noErr);
            for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id)
                ASSERT_EQ(bitsOf(host_.parameter(id)), bitsOf(savedValues_[id])) << where << ", parameter " << id;
        }
        if (rng() % 10 == 0) {
            ASSERT_EQ(host_.reset(), noErr);
        }
        // Filled last and with the same frame count that processHostile() renders, which keeps
        // this work out of the counted heap window.
        side_.fill(kind, rng, n);
    }
    template <class T>
    void processHostile(int frames, InputKind kind, std::mt19937&, const std::string& where) {
        // The input was filled before the heap is watched.
        const auto n = UInt32(frames);
        // The suite counts heap allocations around this call, so the path uses buffers allocated
        // beforehand; messages are only put together when a check fails.
        const OSStatus rendered = side_.render(n);
        ASSERT_EQ(rendered, noErr) << where;
        ASSERT_EQ(side_.badOutput(n), "") << where << ", " << nameOf(kind);
        ++renders_;
    }
    void finish() {
        // A session renders 72 blocks, sizes 0 to 64 and then seven powers of two, so 144
        // notifications are expected; the empty block counts as well.
        EXPECT_EQ(side_.notifications(), 2 * renders_) << "one notification before and one after each render";
    }

private:
    // Matches the largest of batteryBlockSizes(). The buffers and the unit's maximum both depend
    // on it, so a larger block size needs a larger value here.
    static constexpr UInt32 kMaxFrames = 8192;

    // A host's render side for a stereo, non-interleaved unit: the input it
    // supplies through the render callback and the output buffers it renders into.
    class RenderSide {
    public:
        explicit RenderSide(AudioUnit unit) : unit_(unit), list_(2) {
            // Allocates the full capacity once. Later resizes to at most kMaxFrames stay within it
            // and take no memory.
            for (auto& c : input_) c.assign(kMaxFrames, 0.0f);
            for (auto& c : output_) c.assign(kMaxFrames, 0.0f);
        }
        OSStatus connect() {
            // The unit keeps this object's address as the callback's context, so the object must
            // not move while the unit can render.
            const AURenderCallbackStruct callback{&RenderSide::pull, this};
            return AudioUnitSetProperty(unit_, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                        &callback, sizeof callback);
        }
        // A meter's notifications before and after every render, as hosts have them.
        OSStatus meter() { return AudioUnitAddRenderNotify(unit_, &RenderSide::notified, this); }
        long notifications() const { return notifications_; }
        // Sizes the input to exactly `frames`, and pull() copies from it without checking the
        // length, so a render must ask for no more than was last filled.
        void fill(InputKind kind, std::mt19937& rng, UInt32 frames) {
            for (auto& c : input_) {
                c.resize(frames);
                fillInput(c, kind, rng);
            }
        }
        OSStatus render(UInt32 frames) {
            // The list is set up again for every render, since a unit may change the sizes and
            // data pointers in it.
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
            // The next render starts where this one ended: after blocks of 64 and 128 frames the
            // sample time is 192.
            time_ += frames;
            return result;
        }
        std::string badOutput(UInt32 frames) {
            for (UInt32 b = 0; b < 2; ++b) {
                // Reads through the list and not output_, so the samples are found even if the
                // unit put its own buffer there.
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
            // input_ holds two channels, so the second condition keeps a longer buffer list from
            // indexing past them.
            for (UInt32 b = 0; b < data->mNumberBuffers && b < 2; ++b)
                std::memcpy(data->mBuffers[b].mData, side->input_[b].data(), frames * 4);
            return noErr;
        }
        static OSStatus notified(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                                 AudioBufferList*) {
            // Calls before and after a render are counted alike, hence the factor of two in
            // finish().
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

    void open(double rate) {
        rate_ = rate;
        if (host_.openResult != noErr) return;
        connected_ = side_.connect();
        prepared_ = prepare(rate);
    }
    // Uninitialized, a format at `rate`, room for the largest block,
    // initialized; what failed, or nothing.
    std::string prepare(double rate) {
        // The result is ignored because on first use the unit is not initialized yet. The steps
        // after it need an uninitialized unit, and the first that fails is named in the returned
        // text.
        host_.uninitialize();
        if (host_.setFormats(Format{rate, 2, false}) != noErr) return "formats at " + std::to_string(rate) + " Hz";
        if (host_.setMaxFrames(kMaxFrames) != noErr) return "the largest block";
        if (host_.initialize() != noErr) return "initialize at " + std::to_string(rate) + " Hz";
        return "";
    }
    // The caller owns the returned reference, which is null if the property could not be read.
    // EXPECT is used because a fatal assertion cannot return from a function that gives a value.
    CFPropertyListRef saveState() {
        CFPropertyListRef state = nullptr;
        EXPECT_EQ(host_.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
        return state;
    }

    // Must stay declared before side_, whose constructor takes host_.unit; members are initialized
    // in the order of declaration.
    Host host_{effectComponent()};
    RenderSide side_;
    OSStatus connected_ = noErr;
    OSStatus metered_ = noErr;
    std::string prepared_;
    double rate_ = 44100.0;
    CFPropertyListRef saved_ = nullptr;
    std::array<float, std::size_t(ferrowind::kParameterCount)> savedValues_{};
    // Counts only the renders of processHostile() that passed their checks; process() leaves it
    // alone.
    long renders_ = 0;
};

}  // namespace

// Only the Battery suite is instantiated: StateAndDoubleBattery needs a 64-bit path and a state of
// bytes, which this driver does not offer.
INSTANTIATE_TYPED_TEST_SUITE_P(AuBattery, Battery, AuDriver);

}  // namespace ferrowind::testing

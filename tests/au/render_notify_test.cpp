// Render notifications as a host's meter uses them on the built bundle: one
// call before and one after each render, with the pre and post flags, the
// render's bus, frame count, time stamp and buffers, and (outside the
// sanitizer builds, which own the heap functions) no heap block taken by a
// render that notifies. Everything a render touches here is allocated before it.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "loaded_bundle.h"
#include "support/signals.h"
#if FERROWIND_COUNT_HEAP
#include "support/heap_counter.h"
#endif

namespace ferrowind::testing {
namespace {

// Equals the unit's default maximum frames per slice, so the largest render here is exactly at the
// limit and one frame more is refused.
constexpr UInt32 kMaxFrames = 1156;

// What one call saw, and where it came among the calls of the render.
struct Call {
    int order;
    int who;  // 0, 1: the notifications; 2: the input
    AudioUnitRenderActionFlags flags;
    // Kept to compare addresses, not to read through later.
    const AudioTimeStamp* stamp;
    UInt32 bus;
    UInt32 frames;
    const AudioBufferList* data;
    const void* firstBuffer;
    // Copied at the time of the call, because the render changes the buffer between the first
    // notification and the last.
    float firstSample;
};

// A stereo host's render side with fixed memory: the input callback, the
// output buffers and the log of calls.
class Meter {
public:
    explicit Meter(AudioUnit unit) : unit_(unit), list_(2) {
        for (auto& c : input_) c = noiseBlock(5, kMaxFrames, 0.5f);
        for (auto& c : output_) c.assign(kMaxFrames, 0.0f);
    }
    OSStatus connect() {
        // The unit gets a raw pointer to this object, so the meter must stay at the same address
        // and outlive the last render that pulls input.
        const AURenderCallbackStruct callback{&Meter::pull, this};
        return AudioUnitSetProperty(unit_, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback,
                                    sizeof callback);
    }
    static OSStatus notify(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* stamp, UInt32 bus,
                           UInt32 frames, AudioBufferList* data) {
        // The data pointer names both the meter and the number to log, so one routine can serve as
        // several distinguishable notifications. The pair must stay alive while it is registered.
        auto* side = static_cast<std::pair<Meter*, int>*>(refCon);
        side->first->log(side->second, *flags, stamp, bus, frames, data);
        // A notification's flags are its own copy: changing them changes nothing for the others.
        *flags = 0xFFFFFFFFu;
        // An error code on purpose: the renders in these tests must still succeed.
        return -1;  // and its result is ignored
    }
    OSStatus render(UInt32 frames, AudioUnitRenderActionFlags flags = 0) {
        // The log covers one render only, so calls() and call() describe the latest.
        calls_ = 0;
        // Set up anew each time, since the byte size follows the frame count and a render may
        // alter the list it is given.
        for (UInt32 b = 0; b < 2; ++b) list_[b] = AudioBuffer{1, frames * 4, output_[b].data()};
        stamp_ = AudioTimeStamp{};
        stamp_.mSampleTime = time_;
        stamp_.mFlags = kAudioTimeStampSampleTimeValid;
        // A member rather than a local, so the flags the unit writes back can be read after the
        // render.
        flags_ = flags;
        const OSStatus result = AudioUnitRender(unit_, &flags_, &stamp_, 0, frames, list_.get());
        // Moves on even when the render fails, so successive renders do not share a sample time.
        time_ += frames;
        return result;
    }
    int calls() const { return calls_; }
    const Call& call(int i) const { return log_[static_cast<std::size_t>(i)]; }
    AudioUnitRenderActionFlags hostFlags() const { return flags_; }
    const AudioTimeStamp* stamp() const { return &stamp_; }
    const AudioBufferList* list() { return list_.get(); }
    const float* output(int b) const { return output_[static_cast<std::size_t>(b)].data(); }
    bool silentInput = false;

private:
    void log(int who, AudioUnitRenderActionFlags flags, const AudioTimeStamp* stamp, UInt32 bus, UInt32 frames,
             const AudioBufferList* data) {
        // The log has eight fixed entries and drops what does not fit, because growing it would
        // allocate during a render and upset the heap count.
        if (calls_ >= static_cast<int>(log_.size())) return;
        const void* first = data->mNumberBuffers > 0 ? data->mBuffers[0].mData : nullptr;
        // With zero frames there is no sample to read, even if the buffer pointer is set.
        const float sample = first && frames ? *static_cast<const float*>(first) : 0.0f;
        log_[static_cast<std::size_t>(calls_)] = Call{calls_, who, flags, stamp, bus, frames, data, first, sample};
        ++calls_;
    }
    static OSStatus pull(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* stamp, UInt32 bus,
                         UInt32 frames, AudioBufferList* data) {
        auto* side = static_cast<Meter*>(refCon);
        for (UInt32 b = 0; b < data->mNumberBuffers && b < 2; ++b)
            std::memcpy(data->mBuffers[b].mData, side->input_[b].data(), frames * 4);
        // Set before logging, so that the logged flags include it.
        if (side->silentInput) *flags |= kAudioUnitRenderAction_OutputIsSilence;
        side->log(2, *flags, stamp, bus, frames, data);
        return noErr;
    }

    AudioUnit unit_;
    std::array<std::vector<float>, 2> input_;
    std::array<std::vector<float>, 2> output_;
    BufferList list_;
    AudioTimeStamp stamp_{};
    AudioUnitRenderActionFlags flags_ = 0;
    double time_ = 0.0;
    std::array<Call, 8> log_{};
    int calls_ = 0;
};

class RenderNotifications : public LoadedBundle {
protected:
    void SetUp() override {
        LoadedBundle::SetUp();
        // Needs the component that the base class has just found.
        host = std::make_unique<Host>(component);
        ASSERT_EQ(host->openResult, noErr);
        meter = std::make_unique<Meter>(host->unit);
        ASSERT_EQ(meter->connect(), noErr);
        ASSERT_EQ(host->initialize(), noErr);
        // These pairs are fixture members because the unit keeps their addresses for as long as
        // the notifications are registered.
        first = {meter.get(), 0};
        second = {meter.get(), 1};
    }
    void TearDown() override {
        meter.reset();
        // Closes the instance before the base class unregisters the component, which expects no
        // instance to be open.
        host.reset();
        LoadedBundle::TearDown();
    }
    // The routine and the data pointer together identify an entry. Both pairs use the same
    // routine, so only their addresses set them apart.
    OSStatus add(std::pair<Meter*, int>& who) { return AudioUnitAddRenderNotify(host->unit, &Meter::notify, &who); }
    OSStatus remove(std::pair<Meter*, int>& who) {
        return AudioUnitRemoveRenderNotify(host->unit, &Meter::notify, &who);
    }

    std::unique_ptr<Host> host;
    std::unique_ptr<Meter> meter;
    std::pair<Meter*, int> first, second;
};

TEST_F(RenderNotifications, EachRenderIsNotifiedBeforeAndAfterWithItsFlagsAndFrames) {
    ASSERT_EQ(add(first), noErr);
    struct Case {
        UInt32 frames;
        AudioUnitRenderActionFlags hostFlags;
        bool silentInput;
    };
    // Covers the usual size, the smallest, the limit and an empty render, which is notified like
    // the others. The last two raise the silence flag from the host's side and from the input's
    // side.
    const Case cases[] = {{512, 0, false}, {1, 0, false}, {1156, 0, false}, {0, 0, false},
                          {64, kAudioUnitRenderAction_OutputIsSilence, false}, {64, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frames << " frames, host flags " << c.hostFlags
                                          << (c.silentInput ? ", input flagged silent" : ""));
        meter->silentInput = c.silentInput;
        ASSERT_EQ(meter->render(c.frames, c.hostFlags), noErr);
        ASSERT_EQ(meter->calls(), 3);
        const Call& pre = meter->call(0);
        const Call& pulled = meter->call(1);
        const Call& post = meter->call(2);
        EXPECT_EQ(pre.who, 0);
        EXPECT_EQ(pulled.who, 2) << "the input is pulled between the two";
        EXPECT_EQ(post.who, 0);
        // With the silence flag passed in, 16, the first notification sees 16 | 4 = 20.
        EXPECT_EQ(pre.flags, c.hostFlags | kAudioUnitRenderAction_PreRender);
        EXPECT_EQ(post.flags, meter->hostFlags() | kAudioUnitRenderAction_PostRender)
            << "after the render, the flags the host gets back";
        // Each notification wrote all ones to its flags, so any bit other than silence here would
        // have leaked from one of them.
        EXPECT_EQ(meter->hostFlags() & ~kAudioUnitRenderAction_OutputIsSilence, 0u)
            << "the notifications' changes to their copies reach nobody";
        for (const Call* n : {&pre, &post}) {
            EXPECT_EQ(n->frames, c.frames);
            EXPECT_EQ(n->bus, 0u);
            EXPECT_EQ(n->stamp, meter->stamp());
            EXPECT_EQ(n->data, meter->list()) << "the host's own buffer list";
            EXPECT_EQ(n->firstBuffer, meter->output(0));
        }
        if (c.frames > 0) {
            EXPECT_EQ(bitsOf(post.firstSample), bitsOf(meter->output(0)[0])) << "after: the output";
        }
    }
}

TEST_F(RenderNotifications, SeveralAreCalledInTheOrderAddedAndARemovedOneNoMore) {
    ASSERT_EQ(add(first), noErr);
    ASSERT_EQ(add(second), noErr);
    ASSERT_EQ(add(first), noErr) << "adding again keeps one";
    ASSERT_EQ(meter->render(32), noErr);
    ASSERT_EQ(meter->calls(), 5);
    // Two before, the input, two after. The second pair comes in the same order as the first and
    // is not reversed, and the repeated add has not made a third entry.
    const int expected[] = {0, 1, 2, 0, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(meter->call(i).who, expected[i]) << "call " << i;
    EXPECT_EQ(meter->call(1).flags, kAudioUnitRenderAction_PreRender) << "not what the first did to its copy";

    ASSERT_EQ(remove(first), noErr);
    EXPECT_EQ(remove(first), noErr) << "removing what is not there is no error";
    ASSERT_EQ(meter->render(32), noErr);
    ASSERT_EQ(meter->calls(), 3);
    EXPECT_EQ(meter->call(0).who, 1);
    EXPECT_EQ(meter->call(2).who, 1);
    ASSERT_EQ(remove(second), noErr);
    ASSERT_EQ(meter->render(32), noErr);
    EXPECT_EQ(meter->calls(), 1) << "only the input";
}

TEST_F(RenderNotifications, AFailedRenderIsNotifiedWithThePostRenderErrorFlag) {
    ASSERT_EQ(add(first), noErr);
    // Null with size 0 takes the input callback away, which makes the next render fail after it
    // has begun.
    ASSERT_EQ(AudioUnitSetProperty(host->unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, nullptr,
                                   0),
              noErr);
    EXPECT_EQ(meter->render(64), kAudioUnitErr_NoConnection);
    // Nothing is left to pull, so only the two notifications are logged.
    ASSERT_EQ(meter->calls(), 2);
    EXPECT_EQ(meter->call(0).flags, kAudioUnitRenderAction_PreRender);
    EXPECT_EQ(meter->call(1).flags, kAudioUnitRenderAction_PostRender | kAudioUnitRenderAction_PostRenderError);
    // A call the unit refuses before rendering is not a render.
    EXPECT_EQ(meter->render(kMaxFrames + 1), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(meter->calls(), 0);
    ASSERT_EQ(host->uninitialize(), noErr);
    EXPECT_EQ(meter->render(64), kAudioUnitErr_Uninitialized);
    EXPECT_EQ(meter->calls(), 0);
}

TEST_F(RenderNotifications, TheTableIsFixedAndRefusesWhatItCannotHold) {
    EXPECT_EQ(AudioUnitAddRenderNotify(host->unit, nullptr, nullptr), kAudio_ParamError);
    // One more than the sixteen entries the table holds. Each element has its own address, so all
    // count as different entries although they share a routine and a number.
    std::array<std::pair<Meter*, int>, 17> many;
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i] = {meter.get(), 0};
        EXPECT_EQ(add(many[i]), i < 16 ? noErr : kAudio_MemFullError) << "notification " << i;
    }
    ASSERT_EQ(remove(many[3]), noErr);
    EXPECT_EQ(add(many[16]), noErr) << "a freed slot takes a new one";
}

// Each routine checks that it was called with its own data: a table that
// paired one entry's routine with another's data would show here.
struct Tagged {
    int tag;
    // Atomic because the render thread counts while the test thread owns the totals.
    std::atomic<long>* wrong;
    std::atomic<long>* calls;
};
// Each Tag makes a separate function with its expected number built in, so a routine that gets the
// other's data is found out by the data itself.
template <int Tag>
OSStatus checkTag(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                  AudioBufferList*) {
    const auto* t = static_cast<const Tagged*>(refCon);
    if (t->tag != Tag) t->wrong->fetch_add(1, std::memory_order_relaxed);
    // Used only in the failure message; how many notifications land depends on timing, so no
    // number is required.
    t->calls->fetch_add(1, std::memory_order_relaxed);
    return noErr;
}

TEST_F(RenderNotifications, AddingAndRemovingWhileRenderingNeverMixesTwoEntries) {
    std::atomic<long> wrong{0}, calls{0};
    Tagged a{1, &wrong, &calls}, b{2, &wrong, &calls};
    std::atomic<bool> rendering{true};
    // Renders run on their own thread, as in a host, while this thread edits the table.
    std::thread render([&] {
        for (int i = 0; i < 3000; ++i) EXPECT_EQ(meter->render(16), noErr);
        rendering = false;
    });
    // Both routines go in and out of the same few slots while the renders walk them.
    while (rendering) {
        // Each pass ends with both entries removed, so the last one leaves nothing registered that
        // points to the locals of this test. Taking a out and putting it back while b is present
        // changes the table from a state that still has an entry.
        EXPECT_EQ(AudioUnitAddRenderNotify(host->unit, &checkTag<1>, &a), noErr);
        EXPECT_EQ(AudioUnitAddRenderNotify(host->unit, &checkTag<2>, &b), noErr);
        EXPECT_EQ(AudioUnitRemoveRenderNotify(host->unit, &checkTag<1>, &a), noErr);
        EXPECT_EQ(AudioUnitAddRenderNotify(host->unit, &checkTag<1>, &a), noErr);
        EXPECT_EQ(AudioUnitRemoveRenderNotify(host->unit, &checkTag<2>, &b), noErr);
        EXPECT_EQ(AudioUnitRemoveRenderNotify(host->unit, &checkTag<1>, &a), noErr);
    }
    // The totals are final only after the render thread has ended.
    render.join();
    EXPECT_EQ(wrong.load(), 0) << "of " << calls.load() << " notifications";
}

#if FERROWIND_COUNT_HEAP
TEST_F(RenderNotifications, RendersThatNotifyTakeNoHeapBlock) {
    ASSERT_EQ(add(first), noErr);
    ASSERT_EQ(add(second), noErr);
    int errorsHeard = 0;
    // Captures nothing, so it converts to the plain function pointer the call takes; the counter
    // comes in through the data pointer.
    const AudioUnitPropertyListenerProc count = [](void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope,
                                                   AudioUnitElement) { ++*static_cast<int*>(refCon); };
    ASSERT_EQ(AudioUnitAddPropertyListener(host->unit, kAudioUnitProperty_LastRenderError, count, &errorsHeard), noErr);
    ASSERT_EQ(meter->render(64), noErr);  // the first render may settle anything lazy
    // Counting starts here, after the setup and the warm-up render.
    HeapWindow window;
    long notified = 0;
    for (UInt32 frames : {1u, 64u, 512u, 1156u, 7u}) {
        ASSERT_EQ(meter->render(frames), noErr);
        // Five calls are logged per render, and the one for the input is left out.
        notified += meter->calls() - 1;
    }
    // A failed render notifies too, and tells the last-render-error listeners.
    ASSERT_EQ(AudioUnitSetProperty(host->unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, nullptr,
                                   0),
              noErr);
    // Taken separately so that blocks from the failed render are not mixed with those from the
    // good ones.
    const long beforeFailure = window.allocations();
    EXPECT_EQ(meter->render(64), kAudioUnitErr_NoConnection);
    // No input was pulled this time, so all four calls are notifications.
    notified += meter->calls();
    EXPECT_EQ(window.allocations() - beforeFailure, 0) << "blocks taken by a failed render";
    EXPECT_EQ(errorsHeard, 1);
    // Five good renders with two notifications before and two after, then the failed one with
    // four: 24. This shows that the heap counts were taken while notifications really ran.
    EXPECT_EQ(notified, 5 * 4 + 4);
    EXPECT_EQ(beforeFailure, 0) << "blocks taken while rendering with notifications";
}
#endif

}  // namespace
}  // namespace ferrowind::testing

// The VST 3 module's whole host-facing interface: sequences of calls to the
// module's entries, its factory and every interface the plug-in object
// answers (component, processor, controller, context requirements), with
// any arguments (raw bits, or values that mean something: interface and
// class identifiers, speaker arrangements, sample sizes and rates, value
// texts), null pointers where the interface allows them, state streams that
// start anywhere, move any number of bytes a call, fail, leave their counts
// alone or over-report them, parameter changes of any queues and points
// (failing points, changes that claim more queues than they hold), and
// process calls of any buffer layout: no buses or extra ones, any channel
// count, null channel arrays or channels, in place, crossed, 32 or 64 bits or
// a size that is neither, any length, none or a negative one; set-up,
// activation and processing in any order.
//
// What must hold, whatever the sequence: the processor's values are what
// the host sent (a taken state's values limited, a refused one changing
// nothing; after a block, each value one its queues gave, limited, and the
// same as a twin instance took), the controller's likewise, as getState and
// getParamNormalized say; every answer is the documented one; processed
// audio equals, bit for bit, what the twin (same noise words, same calls)
// gives for the same input in separate buffers of the plain layout (a mono
// block: the left of a stereo one fed the signal on both channels), it is
// sound, and nothing else the host owns is written; texts fit their fields
// and read back as the same digits; reference counts add up; nothing leaks.
//
// Input: operations until the input ends, each led by a byte whose value
// modulo 20 picks the call (see the switch), the bytes after it its
// arguments; past the input's end every byte reads 0.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/parameter_state.h"
#include "core/parameters.h"
#include "platform/vst3/plug_view.h"
#include "fuzz_input.h"
#include "fuzz_values.h"
#include "vst3_fuzz_host.h"

using namespace ferrowind::fuzzing;
using namespace ferrowind::vst3;
using ferrowind::testing::MemoryStream;
using ferrowind::testing::ParameterChanges;
using ferrowind::testing::Plugin;

namespace {

constexpr int kParameters = ferrowind::kParameterCount;

// This target's model is the band parameters'; the identifiers of the
// controls after them become unknown ones, kept unknown past the table's end
// (the controls' own tests and the CLAP events fuzzer drive them).
ParamID outsideTheControls(ParamID id) {
    return id >= ParamID(kParameters) && id < ParamID(ferrowind::kParameterTableSize)
               ? id + ParamID(ferrowind::kParameterTableSize)
               : id;
}
constexpr int32 kMaxFrames = 1100;  // the longest block the buffers hold: two mono pieces and more
constexpr std::size_t kGuard = 8;

// Identifiers that neither list below contains, so answers() expects them to be refused. Should
// the plug-in or the factory come to answer one, it has to move to that list, as the expected
// result is worked out from the lists alone.
constexpr Uid kOtherIids[] = {
    {0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038},  // IEditController2
    {0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1},  // IConnectionPoint
    {0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1},  // IUnitInfo
    {0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5},  // IMidiMapping
    {0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29},  // IPlugView
    {0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B},  // IBStream
};

// What the plug-in object answers, then the factory's own, then others.
constexpr Uid kPluginIids[] = {FUnknown::kIid,        IPluginBase::kIid,     IComponent::kIid,
                               IAudioProcessor::kIid, IEditController::kIid, IProcessContextRequirements::kIid};
constexpr Uid kFactoryIids[] = {FUnknown::kIid, IPluginFactory::kIid, IPluginFactory2::kIid, IPluginFactory3::kIid};

// arrangements() expects success for the first two alone, and then only with one bus each way and
// the same arrangement on both; the rest are there to be refused.
constexpr SpeakerArrangement kArrangements[] = {kStereo, kMono, kEmpty, k51, k30Cine, kSpeakerL, kSpeakerM | kSpeakerL};

// Lengths on both sides of 512, the empty block, the longest one the buffers hold, and a negative
// length that process() must answer with kInvalidArgument.
constexpr int32 kFrameCounts[] = {0, 1, 2, 16, 64, 100, 511, 512, 513, 1024, 1100, -1};

// createView must give null for each of these, the exact name "editor" included.
constexpr const char* kViewNames[] = {"editor", "", "Editor", "editor "};

// Small signed values, or raw words (0xF0 and up).
int32 wordOf(FuzzInput& in) {
    const std::uint8_t b = in.byte();
    return b >= 0xF0 ? in.value<int32>() : int32(std::int8_t(b)) % 4;
}
int32 signedOf(FuzzInput& in) {
    const std::uint8_t b = in.byte();
    return b >= 0xF0 ? in.value<int32>() : int32(std::int8_t(b));
}
ParamID idOf(FuzzInput& in) {
    const std::uint8_t b = in.byte();
    return outsideTheControls(b >= 0xF0 ? in.value<ParamID>() : ParamID(std::int8_t(b)));
}

// An identifier's 16 bytes: one the plug-in answers, one it does not, raw
// bytes, or null (0xFF).
struct Iid {
    // Kept apart from the bytes, because sixteen zero bytes are an identifier like another while a
    // null pointer is an error with an answer of its own.
    bool null = false;
    UidBytes bytes{};
    // The pointer leads into this object, so the Iid must outlive the call it is passed to; the
    // callers hold it in a local variable for that reason.
    const char* tuid() const { return null ? nullptr : reinterpret_cast<const char*>(bytes.data()); }
};
// The first byte picks the kind: 0xFF null, 0xF0 to 0xFE sixteen raw bytes, other even bytes an
// entry of the list given, odd ones an entry of the joined lists. The joined lists hold answered
// identifiers as well, so a caller must ask answers() what to expect and not infer it from the
// byte.
Iid iidOf(FuzzInput& in, std::span<const Uid> answered) {
    Iid iid;
    const std::uint8_t b = in.byte();
    if (b == 0xFF) {
        iid.null = true;
    } else if (b >= 0xF0) {
        for (auto& x : iid.bytes) x = in.byte();
    } else if (b % 2 == 0) {
        iid.bytes = tuidBytes(answered[(b / 2) % answered.size()]);
    } else {
        const std::size_t others = std::size(kOtherIids) + std::size(kPluginIids) + std::size(kFactoryIids) + 1;
        // The joined lists have 6 + 6 + 4 + 1 = 17 places. Byte 0x01 gives place 0, the first of
        // kOtherIids; 0x0D gives place 6, the first of kPluginIids; 0x21 gives place 16, the class
        // identifier, which is no interface at all.
        const std::size_t k = (b / 2) % others;
        if (k < std::size(kOtherIids))
            iid.bytes = tuidBytes(kOtherIids[k]);
        else if (k < std::size(kOtherIids) + std::size(kPluginIids))
            iid.bytes = tuidBytes(kPluginIids[k - std::size(kOtherIids)]);
        else if (k < others - 1)
            iid.bytes = tuidBytes(kFactoryIids[k - std::size(kOtherIids) - std::size(kPluginIids)]);
        else
            iid.bytes = tuidBytes(kClassId);
    }
    return iid;
}
// Compares by content, so raw bytes that happen to spell a listed identifier count as answered
// too. Null returns before the comparison, which would otherwise be handed a null pointer; callers
// test for null first, as it calls for kInvalidArgument and not kNoInterface.
bool answers(const Iid& iid, std::span<const Uid> answered) {
    if (iid.null) return false;
    for (const Uid& u : answered)
        if (sameUid(iid.tuid(), u)) return true;
    return false;
}

using Values = std::array<float, kParameters>;

// Copies the bits as they are, so a NaN in the bytes stays the same NaN. The caller must make sure
// that a whole set of values lies in the vector; setState() does so by calling this only after a
// whole state was taken.
Values valuesOfState(const std::vector<unsigned char>& bytes, std::size_t at = 0) {
    Values v;
    std::memcpy(v.data(), bytes.data() + at, sizeof v);
    return v;
}

// Parameter changes that may claim more queues than they hold: the ones
// beyond give null.
class Changes final : public ferrowind::testing::HostObject<IParameterChanges> {
public:
    ParameterChanges held{256};
    int32 extra = 0;

    int32 PLUGIN_API getParameterCount() override { return held.getParameterCount() + extra; }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override { return held.getParameterData(index); }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID* id, int32* index) override {
        return held.addParameterData(id, index);
    }
};

// Queues from the input: a count, then per queue an identifier, a byte of
// point count (top bit: its points fail) and per point an offset and a
// value; then a byte of queues claimed beyond those held.
void readChanges(FuzzInput& in, Changes& changes) {
    const int queues = in.byte() % 48;
    for (int q = 0; q < queues && in.more(); ++q) {
        const std::uint8_t b = in.byte();
        auto& queue = changes.held.addQueue(outsideTheControls(b >= 0xF0 ? in.value<ParamID>() : ParamID(b % 12)));
        const std::uint8_t count = in.byte();
        queue.failPoints = (count & 0x80) != 0;
        for (int p = 0; p < (count & 0x0F); ++p) {
            const std::uint8_t o = in.byte();
            const int32 offset = o >= 0xF0 ? in.value<int32>() : int32(o) * 5 - 20;
            queue.points.emplace_back(offset, valueOf(in));
        }
    }
    const std::uint8_t extra = in.byte();
    changes.extra = extra % 8 == 7 ? 1 + (extra >> 3) % 3 : 0;
}

// A stream's behaviour: a byte of piece size (bits 0-2: 0 all at once, k
// at most 2^(k-1) bytes a call) and flags (3: it fails; 4: it leaves its
// counts alone; 5: it reports one byte more than it moved; 6 alone: it
// reports negative counts; 7 alone: one byte less; both: no stream at
// all), then a byte of bytes before the state.
struct Behaviour {
    // What the checks need to know about the stream in order to predict the answer. A count off by
    // one sets lies, and the outcome is then left open; a negative count sets negative, and a
    // failure is then expected.
    bool failReads, failWrites, countsAlone, lies, negative, noStream;
    std::size_t start;
};
// Sets the stream up and returns the same choices for the checks. It moves the position to the
// start offset without adding bytes, so the caller has to put that many bytes in front before it
// uses the stream.
Behaviour behaviourOf(FuzzInput& in, MemoryStream& stream) {
    const std::uint8_t mode = in.byte(), start = in.byte();
    const int piece = mode & 7;
    // A piece of 3 allows 1 << 2 = 4 bytes a call, so a state of 40 bytes takes ten calls and the
    // plug-in has to loop; the largest piece, 7, allows 64 and moves the state in one.
    stream.pieceSize = piece == 0 ? 0 : 1 << (piece - 1);
    const int kind = mode >> 6;
    const bool over = (mode & 0x20) != 0;
    // Bit 5 wins over the top two bits where the count is concerned: mode 0x60 reports one byte
    // too many and counts as a lie, while 0x40 alone reports 1000 too few and counts as negative.
    // With both top bits set there is no stream, whatever else was chosen.
    Behaviour b{(mode & 0x08) != 0, (mode & 0x08) != 0, (mode & 0x10) != 0, over || kind == 2,
                !over && kind == 1, kind == 3, std::size_t(start % 49)};
    stream.failReads = b.failReads;
    stream.failWrites = b.failWrites;
    stream.leaveCountsAlone = b.countsAlone;
    stream.overReport = over ? 1 : kind == 1 ? -1000 : kind == 2 ? -1 : 0;
    stream.position = b.start;
    return b;
}

// A host's component handler, which the plug-in never calls.
class Handler final : public ferrowind::testing::HostObject<IComponentHandler> {
public:
    // Counts all four callbacks together; lifeCycle() demands that it is still 0 after the handler
    // was handed over.
    int calls = 0;
    tresult PLUGIN_API beginEdit(ParamID) override { return ++calls, kResultOk; }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return ++calls, kResultOk; }
    tresult PLUGIN_API endEdit(ParamID) override { return ++calls, kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return ++calls, kResultOk; }
};

class Session {
public:
    explicit Session(unsigned seed) {
        // The same seed is set before each instance is made, so what std::rand gives to the first
        // it gives again to the second. With one seeding the twin would draw later numbers, its
        // noise words would differ, and the comparison bit for bit could not hold.
        std::srand(seed);
        plugin_ = std::make_unique<Plugin>();
        std::srand(seed);
        twin_ = std::make_unique<Plugin>();
        check(plugin_->ready() && twin_->ready(), "no instance");
        // A new instance holds 0.5 in each parameter, the same default that parameterInfo()
        // demands. The first checkValues() tests this assumption unless the first step itself sets
        // values.
        processor_.fill(0.5f);
        controller_.fill(0.5f);
    }

    void step(FuzzInput& in) {
        // Two of the twenty values lead to process(), which doubles its share. The numbers are the
        // format of the stored inputs: a new case in the middle or another modulus gives existing
        // corpus files a different meaning.
        const std::uint8_t what = in.byte();
        switch (what % 20) {
            case 0: setup(in); break;
            case 1: activation(in); break;
            case 2:
            case 3: process(in); break;
            case 4: arrangements(in); break;
            case 5: arrangement(in); break;
            case 6: buses(in); break;
            case 7: queries(in); break;
            case 8: setState(in, false); break;
            case 9: getState(in); break;
            case 10: setState(in, true); break;
            case 11: controllerState(in); break;
            case 12: parameterInfo(in); break;
            case 13: stringOfValue(in); break;
            case 14: valueOfString(in); break;
            case 15: plainValues(in); break;
            case 16: normalized(in); break;
            case 17: interfaces(in); break;
            case 18: lifeCycle(in); break;
            default: factory(in); break;
        }
        // Runs after refused calls as well, which is how the operations prove that a refusal
        // changed nothing: they leave the model alone and let this comparison speak.
        checkValues();
    }

private:
    IComponent* component() const { return plugin_->component; }
    IAudioProcessor* processor() const { return plugin_->processor; }
    IEditController* controller() const { return plugin_->controller; }

    // Saves through a plain stream with no faults set. Since this happens after each step, saving
    // must itself leave the values as they are and work in whatever state of set-up or activation
    // the instance is.
    static Values stateOf(Plugin& p) {
        MemoryStream out;
        check(p.component->getState(&out) == kResultOk && out.bytes.size() == 40, "getState did not give 40 bytes");
        return valuesOfState(out.bytes);
    }

    void checkValues() {
        // The processor and the controller are held against separate models, so a value that leaks
        // from one half of the object into the other is found. Comparing bits tells -0.0 from 0.0,
        // and the controller's double must be exactly the widened float.
        const Values now = stateOf(*plugin_);
        for (int i = 0; i < kParameters; ++i) {
            check(sameBits(now[std::size_t(i)], processor_[std::size_t(i)]),
                  "a processor value is not the one its host sent", i);
            check(sameBits(controller()->getParamNormalized(ParamID(i)), double(controller_[std::size_t(i)])),
                  "a controller value is not the one its host sent", i);
        }
        // The model followed the plug-in itself in process(), where several points may be
        // acceptable. This comparison closes that gap: the twin took the same changes and must
        // have ended on the same point.
        const Values twin = stateOf(*twin_);
        check(std::memcmp(twin.data(), now.data(), sizeof now) == 0, "the twin's values differ");
    }

    // ---- set-up and activation

    void setup(FuzzInput& in) {
        const std::uint8_t b = in.byte();
        if (b == 0xFF) {
            check(processor()->setupProcessing(nullptr) == kInvalidArgument, "setupProcessing took null");
            return;
        }
        // Remainders 0 and 1 are used as the size directly; the others read a raw word, which may
        // still turn out to be a valid size. That is why the expected answer is worked out from
        // the size and not from the byte.
        const int32 size = b % 4 < 2 ? int32(b % 4) : in.value<int32>();
        const std::uint8_t r = in.byte();
        const double rate = r >= 0xF0 ? in.value<double>() : kSampleRates[r % std::size(kSampleRates)];
        // Braced initialisers are evaluated from left to right, so the mode's bytes are read
        // before the raw third field. The input format depends on that order.
        ProcessSetup setup{wordOf(in), size, in.value<int32>(), rate};
        const tresult answer = processor()->setupProcessing(&setup);
        // The sample size alone decides. Each mode, block length and rate must be accepted, even a
        // rate that raw bits make negative, infinite or NaN, and later blocks must still give
        // sound audio.
        const bool valid = size == kSample32 || size == kSample64;
        check(answer == (valid ? kResultOk : kInvalidArgument), "setupProcessing answered wrongly", answer);
        // The twin gets exactly the set-ups the plug-in accepted. A refused one must therefore
        // leave the plug-in's rate as it was, or its later output would part from the twin's.
        if (valid) check(twin_->processor->setupProcessing(&setup) == kResultOk, "the twin refused a setup");
    }

    void activation(FuzzInput& in) {
        // Bit 0 picks the call and the other seven bits are the flag, so values beyond 0 and 1
        // occur: 0x05 calls setActive(2). The twin is told nothing, so the later comparisons also
        // demand that these calls, in whatever order, change neither values nor sound.
        const std::uint8_t b = in.byte();
        if ((b & 1) != 0)
            check(component()->setActive(TBool(b >> 1)) == kResultOk, "setActive failed");
        else
            check(processor()->setProcessing(TBool(b >> 1)) == kResultOk, "setProcessing failed");
    }

    void arrangements(FuzzInput& in) {
        const std::uint8_t b = in.byte();
        // The low three bits give -1 to 3 buses directly, or read a raw word whose remainder lies
        // in -7 to 7; the next three bits do the same for the outputs. Byte 0x12 gives one bus
        // each way with no nulls, and two zero bytes after it choose stereo for both.
        const int32 ins = b % 8 < 5 ? int32(b % 8) - 1 : in.value<int32>() % 8;
        const int32 outs = (b / 8) % 8 < 5 ? int32((b / 8) % 8) - 1 : in.value<int32>() % 8;
        const bool nullIns = (b & 0x40) != 0, nullOuts = (b & 0x80) != 0;
        auto arrangementsOf = [&](int32 n) {
            // A negative count yields an empty list, yet the negative number itself is what goes
            // to the plug-in.
            std::vector<SpeakerArrangement> a(std::size_t(std::max(n, 0)));
            for (auto& x : a) {
                const std::uint8_t k = in.byte();
                x = k >= 0xF0 ? in.value<SpeakerArrangement>() : kArrangements[k % std::size(kArrangements)];
            }
            return a;
        };
        std::vector<SpeakerArrangement> i = arrangementsOf(ins), o = arrangementsOf(outs);
        // An empty list is passed as null. That is no error while the count is zero or less: the
        // expected answer is then a plain kResultFalse.
        SpeakerArrangement* ip = nullIns || i.empty() ? nullptr : i.data();
        SpeakerArrangement* op = nullOuts || o.empty() ? nullptr : o.data();
        const tresult answer = processor()->setBusArrangements(ip, ins, op, outs);
        tresult expected = kResultFalse;
        int32 channels = 0;
        // The null test has to come first, as a missing list for a positive count is an invalid
        // argument whatever the other side holds. The later branches read the first element only
        // after they have seen a count of 1, so the list is not empty there.
        if ((ins > 0 && ip == nullptr) || (outs > 0 && op == nullptr))
            expected = kInvalidArgument;
        else if (ins == 1 && outs == 1 && i[0] == kStereo && o[0] == kStereo)
            expected = kResultTrue, channels = 2;
        else if (ins == 1 && outs == 1 && i[0] == kMono && o[0] == kMono)
            expected = kResultTrue, channels = 1;
        // On any answer but success channels_ keeps its value, and getBusArrangement, getBusInfo
        // and process() go on being checked against the arrangement in force before.
        check(answer == expected, "setBusArrangements answered wrongly", answer);
        // The twin stays stereo: a mono block must equal the left of a stereo
        // one fed the same signal on both channels.
        if (channels != 0) channels_ = channels;
    }

    void arrangement(FuzzInput& in) {
        const BusDirection dir = wordOf(in);
        const int32 index = wordOf(in);
        const bool null = (in.byte() & 1) != 0;
        // A value that is neither of the two arrangements in use, so that the check below sees
        // both a missing write on success and a stray write on refusal.
        SpeakerArrangement a = 0x5A5A;
        const tresult answer = processor()->getBusArrangement(dir, index, null ? nullptr : &a);
        const bool valid = !null && (dir == kInput || dir == kOutput) && index == 0;
        check(answer == (valid ? kResultOk : kInvalidArgument), "getBusArrangement answered wrongly", answer);
        check(a == (valid ? (channels_ == 1 ? kMono : kStereo) : 0x5A5A), "getBusArrangement gave another arrangement");
    }

    void buses(FuzzInput& in) {
        const MediaType type = wordOf(in);
        const BusDirection dir = wordOf(in);
        const int32 index = wordOf(in);
        const std::uint8_t b = in.byte();
        const bool audio = type == kAudio && (dir == kInput || dir == kOutput);
        check(component()->getBusCount(type, dir) == (audio ? 1 : 0), "getBusCount answered wrongly");
        const bool main = audio && index == 0;
        auto info = std::make_unique<BusInfo>();
        // Filled with a pattern so that fields the plug-in forgets to set do not pass by being
        // zero already. The record sits on the heap, where a memory checker can notice a write
        // past its end.
        std::memset(info.get(), 0x5A, sizeof *info);
        const bool null = (b & 1) != 0;
        const tresult answer = component()->getBusInfo(type, dir, index, null ? nullptr : info.get());
        check(answer == (main && !null ? kResultOk : kInvalidArgument), "getBusInfo answered wrongly", answer);
        if (answer == kResultOk) {
            check(info->mediaType == kAudio && info->direction == dir && info->channelCount == channels_ &&
                      info->busType == kMain && info->flags == BusInfo::kDefaultActive,
                  "a bus's info is wrong");
            check(ferrowind::testing::asciiOf(info->name) == (dir == kInput ? "Input" : "Output") &&
                      info->name[127] == 0,
                  "a bus's name is wrong");
        }
        // Any flag value is accepted for the two main buses. process() takes no account of the
        // flag when it predicts the output, so a bus switched off here must go on being processed
        // like one switched on.
        check(component()->activateBus(type, dir, index, TBool(b >> 1)) == (main ? kResultOk : kInvalidArgument),
              "activateBus answered wrongly");
    }

    void queries(FuzzInput& in) {
        const int32 size = wordOf(in);
        check(processor()->canProcessSampleSize(size) ==
                  (size == kSample32 || size == kSample64 ? kResultTrue : kResultFalse),
              "canProcessSampleSize answered wrongly", size);
        check(processor()->getLatencySamples() == 0 && processor()->getTailSamples() == kNoTail, "latency or tail");
        auto* requirements = ferrowind::testing::query<IProcessContextRequirements>(component());
        check(requirements != nullptr && requirements->getProcessContextRequirements() == 0, "context requirements");
        // Gives back the reference the query took. Without it the counts in interfaces() would no
        // longer come out at kReferences.
        requirements->release();
        RoutingInfo a{}, b{};
        const std::uint8_t r = in.byte();
        check(component()->getRoutingInfo((r & 1) != 0 ? &a : nullptr, (r & 2) != 0 ? &b : nullptr) == kNotImplemented,
              "getRoutingInfo answered");
        check(component()->setIoMode(wordOf(in)) == kNotImplemented, "setIoMode answered");
        TUID cid;
        // The pattern shows whether the call left the field alone; being refused, it must not
        // write to it.
        std::memset(cid, 0x5A, sizeof cid);
        check(component()->getControllerClassId(cid) == kNotImplemented && std::uint8_t(cid[0]) == 0x5A,
              "getControllerClassId answered");
    }

    // ---- processing

    template <class T>
    struct Layout {
        std::vector<T> storage[2][2][3];  // [direction][bus][channel]
        // Kept beside the storage and not derived from it, because fill() may set a pointer to
        // null or let an output point into an input's storage.
        T* pointers[2][2][3] = {};
        AudioBusBuffers buses[2][2] = {};
    };

    void process(FuzzInput& in) {
        // Six bytes in fixed roles, read before the changes: length, sample size and mode, bus
        // counts and null flags, channel layout, sharing, and the signal.
        const std::uint8_t n = in.byte(), s = in.byte(), busBits = in.byte(), shape = in.byte(), alias = in.byte(),
                           signal = in.byte();
        int32 numSamples = n >= 0xF0 ? in.value<int32>() : kFrameCounts[n % std::size(kFrameCounts)];
        // Brings long raw lengths back within the buffers, 1101 to 0 and 2000 to 899. Negative
        // lengths pass unchanged, since the plug-in has to refuse them itself.
        if (numSamples > kMaxFrames) numSamples %= kMaxFrames + 1;
        const int32 size = s % 4 < 2 ? int32(s % 4) : (s % 4 == 2 ? 2 : in.value<int32>());
        Changes changes;
        readChanges(in, changes);
        ParameterChanges output(4);

        // A null record must be refused without any effect. Neither the twin nor the model is
        // touched here, so checkValues() confirms it.
        if ((alias & 0xF0) == 0xF0) {
            check(processor()->process(nullptr) == kInvalidArgument, "process took a null record");
            return;
        }
        // At least the guard remains when the length is zero or negative, so even then there are
        // samples in which a stray write can be seen.
        const std::size_t length = std::size_t(std::max(numSamples, 0)) + kGuard;
        Layout<float> single;
        Layout<double> wide;
        fill(single, shape, alias, signal, length);
        fill(wide, shape, alias, signal, length);

        ProcessData data{};
        data.processMode = (s >> 2) % 3;
        data.symbolicSampleSize = size;
        data.numSamples = numSamples;
        data.numInputs = int32(busBits % 4) - (busBits % 4 == 3 ? 4 : 0);  // 0, 1, 2 or -1
        data.numOutputs = int32((busBits / 4) % 4) - ((busBits / 4) % 4 == 3 ? 4 : 0);
        const bool wideSize = size == kSample64;
        // The bus counts and the null flags are independent, so a positive count with a null array
        // occurs: busBits 0x15 claims one bus each way and gives no input array, which must be
        // heard as silence. A sample size that is neither of the two known gets the float buses.
        data.inputs = (busBits & 0x10) != 0 ? nullptr : (wideSize ? wide.buses[0] : single.buses[0]);
        data.outputs = (busBits & 0x20) != 0 ? nullptr : (wideSize ? wide.buses[1] : single.buses[1]);
        data.inputParameterChanges = (busBits & 0x40) != 0 ? nullptr : &changes;
        data.outputParameterChanges = (busBits & 0x80) != 0 ? nullptr : &output;

        const Values before = processor_;
        // The vectors are copied, but the pointers in the copy still lead into the live buffers.
        // Of the copy, only storage may therefore be used as the earlier content.
        const auto singleBefore = single;
        const auto wideBefore = wide;
        const bool validSize = size == kSample32 || size == kSample64;

        // The twin's block, from the same input in separate buffers.
        std::vector<float> twinSingle[2];
        std::vector<double> twinWide[2];
        int32 frames = 0;
        if (validSize) {
            frames = wideSize ? runTwin(wide, wideBefore, data, twinWide) : runTwin(single, singleBefore, data, twinSingle);
        }

        const tresult answer = processor()->process(&data);
        // A negative length is refused, yet its parameter changes still count: runTwin() flushes
        // the twin with them, and the values must agree afterwards. An unknown sample size is
        // refused outright, with the twin left alone and the old values expected.
        const tresult expected = !validSize || numSamples < 0 ? kInvalidArgument : kResultOk;
        check(answer == expected, "process answered wrongly", answer);
        check(output.queues.empty(), "the plug-in wrote output parameter changes");

        // Runs for refused blocks too. There frames is 0, so each sample and each silence flag
        // must be as it was before the call.
        if (wideSize)
            compare(wide, wideBefore, data, frames, twinWide);
        else
            compare(single, singleBefore, data, frames, twinSingle);
        // Leaves the model at its old values, so that checkValues() fails if a block of unknown
        // sample size took its parameter changes.
        if (!validSize) return;

        // Each value is the one it was or one its queues gave, limited.
        const Values now = stateOf(*plugin_);
        for (int i = 0; i < kParameters; ++i) {
            // This accepts any point of any working queue for the parameter, at whatever offset,
            // since which one wins is not modelled here. The twin's values settle that in
            // checkValues().
            bool known = sameBits(now[std::size_t(i)], before[std::size_t(i)]);
            if (data.inputParameterChanges != nullptr)
                for (const auto& q : changes.held.queues)
                    if (q.id == ParamID(i) && !q.failPoints)
                        for (const auto& point : q.points) known = known || sameBits(now[std::size_t(i)], storedValue(point.second));
            check(known, "a value that no point gave", i);
        }
        // The model adopts what the plug-in now holds, which is sound only because each value has
        // just been traced to its old self or to a point.
        processor_ = now;
    }

    template <class T>
    void fill(Layout<T>& layout, std::uint8_t shape, std::uint8_t alias, std::uint8_t signal,
              std::size_t length) {
        for (int d = 0; d < 2; ++d) {
            for (int bus = 0; bus < 2; ++bus) {
                for (int c = 0; c < 3; ++c) {
                    auto& v = layout.storage[d][bus][c];
                    // All resizing happens before the pointers are taken two lines on. The storage
                    // must not change its size afterwards, or pointers and bus records would lead
                    // to freed memory.
                    v.resize(length);
                    // Outputs start at 7, so a frame the plug-in skips stands out against the
                    // twin's audio. Each input channel of both buses gets a channel number of its
                    // own, 0 to 5, so that reading the wrong buffer can be heard.
                    for (std::size_t i = 0; i < length; ++i)
                        v[i] = d == 1 ? T(7) : T(testSample(signal, c + 3 * bus, i));
                    layout.pointers[d][bus][c] = v.data();
                }
                AudioBusBuffers& b = layout.buses[d][bus];
                // The low four bits of shape describe the first input bus, the high four the first
                // output bus; second buses are plain. Shape 0x20 gives a normal input and an
                // output of one channel, which for a stereo arrangement is too few to process.
                const int bits = bus == 0 ? (shape >> (4 * d)) & 15 : 0;
                static constexpr int32 kCounts[] = {-1, 2, 1, 0, 3, -1, -1, -1};
                const int32 count = kCounts[bits & 7];
                // A table entry of -1 means the count the arrangement asks for, so most shapes fit
                // whether the plug-in is stereo or mono.
                b.numChannels = count < 0 ? channels_ : count;
                // Inputs get 0x5A and outputs 0x5B. compare() expects these back unless the bus
                // was written, in which case the flags must be 0.
                b.silenceFlags = 0x5A + std::uint64_t(d);
                if constexpr (sizeof(T) == 4)
                    b.channelBuffers32 = (bits & 8) != 0 ? nullptr : layout.pointers[d][bus];
                else
                    b.channelBuffers64 = (bits & 8) != 0 ? nullptr : layout.pointers[d][bus];
            }
        }
        // The nulls are set before the sharing, and the sharing copies whatever pointer it finds.
        // Alias 0x11 makes the left input null and then the left output too, so nothing can be
        // processed; alias 0x31 makes the left output null but then points it at the left input
        // again.
        const int missing = (alias >> 4) % 4;  // 1: input left null, 2: output right null, 3: output left null
        if (missing == 1) layout.pointers[0][0][0] = nullptr;
        if (missing == 2) layout.pointers[1][0][1] = nullptr;
        if (missing == 3) layout.pointers[1][0][0] = nullptr;
        const int sharing = alias % 4;  // in place, crossed, the left only
        for (int c = 0; c < 2 && sharing != 0; ++c) {
            if (sharing == 3 && c == 1) break;
            // Crossed sharing puts the left output in the right input's buffer and the other way
            // round, so a plug-in that writes one channel before it has read the other would
            // destroy its own input.
            layout.pointers[1][0][c] = layout.pointers[0][0][sharing == 2 ? 1 - c : c];
        }
    }

    // The channel pointers of a bus when it has all the channels the
    // arrangement asks for.
    template <class T>
    T* const* channelsOf(AudioBusBuffers* buses, int32 count) const {
        // The fuzzer's rule for a usable bus: extra channels do no harm, while too few, or a null
        // among those needed, make the whole bus unusable. For an output that means that no frames
        // are processed, for an input that it counts as silence. Second buses are not looked at.
        if (buses == nullptr || count < 1 || buses[0].numChannels < channels_) return nullptr;
        T* const* p;
        if constexpr (sizeof(T) == 4)
            p = buses[0].channelBuffers32;
        else
            p = buses[0].channelBuffers64;
        if (p == nullptr) return nullptr;
        for (int c = 0; c < channels_; ++c)
            if (p[c] == nullptr) return nullptr;
        return p;
    }

    // Runs the twin on the block the plug-in is about to process; the frames it processes.
    template <class T>
    int32 runTwin(const Layout<T>& layout, const Layout<T>& before, ProcessData& data, std::vector<T> (&out)[2]) {
        T* const* outputs = channelsOf<T>(data.outputs, data.numOutputs);
        // Zero when the output is unusable or the length is zero or negative. The changes must
        // still take effect then, which is why the twin is flushed and not skipped.
        const int32 frames = outputs != nullptr && data.numSamples > 0 ? data.numSamples : 0;
        if (frames == 0) {
            check(twin_->flush(data.inputParameterChanges) == kResultOk, "the twin's flush failed");
            return 0;
        }
        T* const* inputs = channelsOf<T>(data.inputs, data.numInputs);
        std::vector<T> in[2];
        for (int c = 0; c < 2; ++c) {
            // Silence stays in place when the plug-in's input bus is unusable, so the plug-in has
            // to treat such an input as zeros and still produce its output.
            in[c].assign(std::size_t(frames), T(0));
            const int from = channels_ == 1 ? 0 : c;  // mono: the one channel on both
            if (inputs != nullptr)
                for (int s = 0; s < 3; ++s)
                    if (inputs[from] == layout.storage[0][0][s].data())
                        std::copy_n(before.storage[0][0][s].begin(), frames, in[c].begin());
            out[c].assign(std::size_t(frames), T(7));
        }
        T* i[2] = {in[0].data(), in[1].data()};
        T* o[2] = {out[0].data(), out[1].data()};
        // The twin runs with separate buffers and two channels whatever the host's layout is. It
        // thus gives a reference that in-place, crossed or mono handling in the plug-in must
        // match.
        check(twin_->process(i, o, frames, 2, data.inputParameterChanges) == kResultOk, "the twin's block failed");
        return frames;
    }

    // Every sample the host owns: the processed outputs as the twin's, all
    // else as it was; the output's silence flags cleared where it was written.
    template <class T>
    void compare(const Layout<T>& layout, const Layout<T>& before, ProcessData& data, int32 frames,
                 std::vector<T> (&twin)[2]) {
        T* const* outputs = frames > 0 ? channelsOf<T>(data.outputs, data.numOutputs) : nullptr;
        for (int d = 0; d < 2; ++d) {
            for (int bus = 0; bus < 2; ++bus) {
                for (int s = 0; s < 3; ++s) {
                    const std::vector<T>& now = layout.storage[d][bus][s];
                    for (std::size_t i = 0; i < now.size(); ++i) {
                        T want = before.storage[d][bus][s][i];
                        for (int c = 0; outputs != nullptr && c < channels_; ++c)
                            if (outputs[c] == now.data() && i < std::size_t(frames)) want = twin[c][i];
                        if (std::memcmp(&now[i], &want, sizeof(T)) != 0) {
                            std::fprintf(stderr, "direction %d bus %d channel %d frame %zu of %d: %.17g, expected %.17g\n",
                                         d, bus, s, i, frames, double(now[i]), double(want));
                            fail("a sample differs from the twin's, or was written where it must not be");
                        }
                    }
                }
                const AudioBusBuffers& b = layout.buses[d][bus];
                const bool written = outputs != nullptr && d == 1 && bus == 0;
                check(b.silenceFlags == (written ? 0 : 0x5A + std::uint64_t(d)), "silence flags changed wrongly");
            }
        }
        for (int c = 0; outputs != nullptr && c < channels_; ++c)
            // A state may raise the trim and the output level to +24 dB each.
            checkOutput(std::span<const T>(twin[c].data(), std::size_t(frames)), c == 0 ? "left" : "right",
                        ferrowind::testing::kControlledOutputBound);
    }

    // ---- state

    // The content: the values held (the processor's or the controller's)
    // with some bytes replaced, or any bytes; behind the bytes a host keeps
    // before it.
    std::vector<unsigned char> contentOf(FuzzInput& in, const Values& values) {
        std::vector<unsigned char> content(40);
        const std::uint8_t source = in.byte();
        if (source < 0x80) {
            std::memcpy(content.data(), values.data(), 40);
            // The right side of an assignment is evaluated first, so the new byte is read before
            // its position: input bytes 0x7F, 0x03 set byte 3 to 0x7F. Up to seven such edits turn
            // held values into out-of-range ones or NaN while the length stays right.
            for (int n = source % 8; n > 0; --n) content[in.byte() % 40] = in.byte();
            if ((source & 0x40) != 0) content.push_back(in.byte());
            // Applied last, so it overrides an added byte and leaves 39 down to 36 bytes, each of
            // them too short. With the added byte alone there are 41, still a whole state, since
            // what follows the first 40 is not part of it.
            if ((source & 0x20) != 0) content.resize(39 - (source & 0x18) / 8);
        } else {
            // Between 0 and 127 unrelated bytes, so both short and whole states of arbitrary
            // content occur.
            const std::vector<std::uint8_t> raw = in.bytes(source - 0x80);
            content.assign(raw.begin(), raw.end());
        }
        return content;
    }

    void setState(FuzzInput& in, bool toController) {
        Values& model = toController ? controller_ : processor_;
        const std::vector<unsigned char> content = contentOf(in, model);
        MemoryStream stream;
        const Behaviour b = behaviourOf(in, stream);
        stream.bytes.assign(b.start, 0xEE);
        stream.bytes.insert(stream.bytes.end(), content.begin(), content.end());
        IBStream* s = b.noStream ? nullptr : &stream;
        const tresult answer = toController ? controller()->setComponentState(s) : component()->setState(s);
        if (b.noStream) {
            check(answer == kInvalidArgument, "a null stream was not refused");
            return;
        }
        // A count of less than nothing is an error; a count one off either
        // way is a lie the plug-in cannot always see.
        // The state rule's own answer for these bytes: a tail that starts as
        // the added values' extension and is cut short refuses the whole.
        ferrowind::StateValues parsed;
        const bool loads = ferrowind::loadState(std::span<const unsigned char>(content.data(), content.size()),
                                                parsed) == ferrowind::StateLoad::loaded;
        const bool extended = content.size() >= 44 && std::memcmp(content.data() + 40, ferrowind::kStateTag, 3) == 0 &&
                              content[43] >= 1;
        const bool whole = loads && !b.countsAlone && !b.lies && !b.negative && !b.failReads;
        if (!b.lies) {
            check((answer == kResultOk) == whole, whole ? "a whole state was refused" : "a short state was taken", answer);
            check(answer == kResultOk || answer == kResultFalse, "setState gave an answer of neither kind", answer);
        }
        // (A stream that reports fewer bytes than it moved is asked for more.)
        if (!b.lies)
            check(stream.position <= b.start + (extended ? content.size() : 40), "setState read past its state",
                  double(stream.position));
        if (answer != kResultOk) return;
        if (b.lies) {
            // What the plug-in took from a stream that lied is unknown; only the limits hold.
            const Values now = toController ? controllerValues() : stateOf(*plugin_);
            for (float v : now) check(v >= 0.0f && v <= 1.0f, "a value outside 0..1", v);
            model = now;
        } else {
            model = valuesOfState(content);
            for (float& v : model) v = limitedValue(v);
        }
        if (toController) return;
        // The twin takes the same state, the added controls' values with it
        // (only the band values of a stream that lied).
        MemoryStream clean;
        if (b.lies) {
            clean.bytes.resize(40);
            std::memcpy(clean.bytes.data(), model.data(), 40);
        } else {
            clean.bytes.assign(content.begin(), content.end());
        }
        check(twin_->component->setState(&clean) == kResultOk, "the twin refused a state");
    }

    Values controllerValues() const {
        Values v;
        // Narrowing to float loses nothing a correct controller holds. If it did, checkValues()
        // would find the widened float different from the double returned.
        for (int i = 0; i < kParameters; ++i) v[std::size_t(i)] = float(controller()->getParamNormalized(ParamID(i)));
        return v;
    }

    void getState(FuzzInput& in) {
        MemoryStream stream;
        const Behaviour b = behaviourOf(in, stream);
        stream.bytes.assign(b.start, 0xEE);
        const tresult answer = component()->getState(b.noStream ? nullptr : &stream);
        if (b.noStream) {
            check(answer == kInvalidArgument, "a null stream was not refused");
            return;
        }
        // Tested before the lying streams are let go, since whatever counts a stream reports, the
        // host's bytes before the position are not the plug-in's to change.
        for (std::size_t i = 0; i < b.start; ++i) check(stream.bytes[i] == 0xEE, "getState wrote before its position", i);
        if (b.lies) return;  // the plug-in cannot see every lie
        // Counts left alone or negative must be taken as a failed write, even though the stream
        // itself may have stored the bytes. Small pieces are no failure; the plug-in has to go on
        // until everything is written.
        const bool expected = !b.failWrites && !b.countsAlone && !b.negative;
        check((answer == kResultOk) == expected, expected ? "a save through a sound stream failed" : "a save through a failing stream succeeded", answer);
        if (answer != kResultOk) return;
        // The exact size matters as much as the content: one byte more would run into whatever the
        // host stores behind the state.
        check(stream.bytes.size() == b.start + 40 && std::memcmp(stream.bytes.data() + b.start, processor_.data(), 40) == 0,
              "the state saved is not the values held");
    }

    void controllerState(FuzzInput& in) {
        // The controller keeps no state of its own, so both calls succeed without touching the
        // stream. That also makes null acceptable here, in contrast to the component's state
        // calls.
        MemoryStream stream(std::vector<unsigned char>(in.byte() % 48, 0x33));
        const std::uint8_t b = in.byte();
        IBStream* s = (b & 2) != 0 ? nullptr : &stream;
        const tresult answer = (b & 1) != 0 ? controller()->setState(s) : controller()->getState(s);
        check(answer == kResultOk && stream.reads == 0 && stream.writes == 0, "the controller's empty state");
    }

    // ---- parameters

    void parameterInfo(FuzzInput& in) {
        const int32 count = ferrowind::parameterCountIn(ferrowind::kVst3);
        check(controller()->getParameterCount() == count, "not the table's count of parameters");
        const int32 index = signedOf(in);
        const bool null = (in.byte() & 1) != 0;
        auto info = std::make_unique<ParameterInfo>();
        std::memset(info.get(), 0x5A, sizeof *info);
        const tresult answer = controller()->getParameterInfo(index, null ? nullptr : info.get());
        const bool valid = !null && index >= 0 && index < count;
        check(answer == (valid ? kResultOk : kInvalidArgument), "getParameterInfo answered wrongly", index);
        if (!valid) return;
        if (index >= kParameters) {
            const ferrowind::ParameterDefinition& row = ferrowind::kParameterTable[index];
            check(info->id == row.id && ferrowind::testing::asciiOf(info->title) == row.name,
                  "a control's info is not its row's", index);
            return;
        }
        check(info->id == ParamID(index) && info->stepCount == 0 && info->defaultNormalizedValue == 0.5 &&
                  info->unitId == kRootUnitId && info->flags == ParameterInfo::kCanAutomate,
              "a parameter's info is wrong", index);
        check(ferrowind::testing::asciiOf(info->title) == ferrowind::kParameterNames[index] &&
                  ferrowind::testing::asciiOf(info->shortTitle) == ferrowind::kParameterNames[index] &&
                  info->units[0] == 0 && info->title[127] == 0 && info->units[127] == 0,
              "a parameter's texts are wrong", index);
    }

    // The text of a value, or empty when refused.
    std::string textOf(ParamID id, double value) const {
        std::vector<char16> text(128, char16(0x5A));  // on the heap, so that a write past it is seen
        // An empty string can stand for refusal because a text that was accepted may not be empty,
        // as checked below. The field was filled beforehand, so its last unit is 0 only if the
        // plug-in wrote it.
        if (controller()->getParamStringByValue(id, value, text.data()) != kResultOk) return {};
        check(text[127] == 0, "a text fills its field without a terminator");
        const std::string ascii = ferrowind::testing::asciiOf(text.data());
        check(!ascii.empty() && ascii.size() <= 8 && ascii.find('?') == std::string::npos, "a value's text is not 1 to 8 ASCII characters");
        return ascii;
    }

    void checkDigitsReadBack(ParamID id, const std::string& digits) const {
        std::vector<char16> string(digits.begin(), digits.end());
        string.push_back(0);
        // Starts outside 0..1, so a call that reports success without writing fails the range
        // check that follows.
        ParamValue v = -1.0;
        check(controller()->getParamValueByString(id, string.data(), &v) == kResultOk, "a value's own text was refused");
        // The value must survive a trip through float unchanged, since that is how parameters are
        // stored; otherwise storing it could shift it away from the text the user typed.
        check(v >= 0.0 && v <= 1.0 && double(float(v)) == v, "a text read as no parameter value", v);
        // Digits are compared, not values: a short text stands for a range of values, so the value
        // read may differ from the one first shown. What must hold is that showing it again gives
        // the same text.
        if (textOf(id, v) != digits) {
            std::fprintf(stderr, "text \"%s\" read as %.9g, which shows \"%s\"\n", digits.c_str(), v, textOf(id, v).c_str());
            fail("a text does not read back as the same digits");
        }
    }

    void stringOfValue(FuzzInput& in) {
        const ParamID id = idOf(in);
        const double value = valueOf(in);
        if ((in.byte() & 1) != 0) {
            check(controller()->getParamStringByValue(id, value, nullptr) == kInvalidArgument, "a null field was taken");
            return;
        }
        const std::string text = textOf(id, value);
        // The identifier alone decides whether there is a text. Each value must have one,
        // out-of-range and non-finite ones included.
        check(text.empty() == (id >= ParamID(kParameters)), "getParamStringByValue answered wrongly", id);
        if (!text.empty()) checkDigitsReadBack(id, text);
    }

    void valueOfString(FuzzInput& in) {
        const ParamID id = idOf(in);
        const std::uint8_t kind = in.byte();
        std::vector<char16> string;
        bool ascii = true, terminated = true;
        if (kind >= 0xE0) {
            // Any units, terminated or not within the field.
            const int units = kind == 0xFF ? 128 : kind - 0xE0;
            for (int i = 0; i < units; ++i) {
                string.push_back(in.value<char16>());
                if (string.back() == 0) break;
                ascii = ascii && string.back() < 0x80;
            }
            terminated = !string.empty() && string.back() == 0;
            // A shorter buffer must be terminated, because the plug-in may rightly read on to the
            // 128th unit and would leave the buffer. With 128 units it has to stop at the field's
            // end by itself.
            if (!terminated && units < 128) string.push_back(0), terminated = true;
        } else {
            const char* text = kValueTexts[kind % std::size(kValueTexts)];
            string.assign(text, text + std::strlen(text));
            // Kinds 0xC0 to 0xDF put one character outside ASCII in the middle of an otherwise
            // ordinary text, so a reader that stops at the number's first digits and ignores the
            // rest is found out.
            if (kind >= 0xC0) string.insert(string.begin() + std::ptrdiff_t(string.size() / 2), char16(0xE9)), ascii = false;
            string.push_back(0);
        }
        const std::uint8_t nulls = in.byte();
        ParamValue v = -7.0;
        TChar* s = (nulls & 1) != 0 ? nullptr : string.data();
        const tresult answer = controller()->getParamValueByString(id, s, (nulls & 2) != 0 ? nullptr : &v);
        // These faults outrank the text's content, so they are tested first and must give
        // kInvalidArgument even when the text is unreadable as well.
        if (s == nullptr || (nulls & 2) != 0 || id >= ParamID(kParameters)) {
            check(answer == kInvalidArgument, "getParamValueByString took what it must refuse", answer);
            return;
        }
        if (!ascii || !terminated) check(answer == kResultFalse, "a text not of ASCII within the field was read", answer);
        // Whether a particular ASCII text is a number is not predicted here; both answers are
        // allowed. A refusal must leave the result at -7, and an acceptance has to pass the checks
        // below.
        if (answer != kResultOk) {
            check(answer == kResultFalse && v == -7.0, "a refused text wrote its value", answer);
            return;
        }
        check(v >= 0.0 && v <= 1.0 && double(float(v)) == v, "a text read as no parameter value", v);
        checkDigitsReadBack(id, textOf(id, v));
    }

    void plainValues(FuzzInput& in) {
        const ParamID id = idOf(in);
        const double v = valueOf(in);
        const bool valid = id < ParamID(kParameters);
        // The plain and the normalised value are the same here, with no limiting: a value of 2
        // comes back as 2, and a NaN with its bits intact. Unknown identifiers give 0.
        check(sameBits(controller()->normalizedParamToPlain(id, v), valid ? v : 0.0), "normalizedParamToPlain", id);
        check(sameBits(controller()->plainParamToNormalized(id, v), valid ? v : 0.0), "plainParamToNormalized", id);
    }

    void normalized(FuzzInput& in) {
        const ParamID id = idOf(in);
        const double v = valueOf(in);
        const bool valid = id < ParamID(kParameters);
        check(controller()->setParamNormalized(id, v) == (valid ? kResultOk : kInvalidArgument), "setParamNormalized", id);
        // Only the controller's model moves. If the call also reached the processor, checkValues()
        // would see a value its host had not sent.
        if (valid) controller_[id] = storedValue(v);
        if (!valid) check(controller()->getParamNormalized(id) == 0.0, "a value outside the parameters is not 0", id);
    }

    // ---- interfaces and life cycle

    void interfaces(FuzzInput& in) {
        const std::uint8_t b = in.byte();
        // Starts from each of the three interface pointers in turn, since the same object has to
        // give the same answers and share one count whichever of them is used.
        FUnknown* through = b % 3 == 0 ? static_cast<FUnknown*>(component())
                            : b % 3 == 1 ? static_cast<FUnknown*>(processor())
                                         : static_cast<FUnknown*>(controller());
        const Iid iid = iidOf(in, kPluginIids);
        // A made-up address that is never followed. It lets the checks tell a pointer the plug-in
        // cleared from one it left alone.
        void* obj = reinterpret_cast<void*>(std::uintptr_t{0x5A});
        const bool nullObj = (b & 0x80) != 0;
        const tresult answer = through->queryInterface(iid.tuid(), nullObj ? nullptr : &obj);
        if (nullObj || iid.null) {
            check(answer == kInvalidArgument && (nullObj || obj == nullptr), "queryInterface took a null", answer);
        } else if (answers(iid, kPluginIids)) {
            check(answer == kResultOk && obj != nullptr, "queryInterface refused an interface it has", answer);
            // release returns the references left, so this drops the query's own and must arrive
            // back at the three the host holds.
            check(static_cast<FUnknown*>(obj)->release() == kReferences, "a query's reference count is off");
        } else {
            check(answer == kNoInterface && obj == nullptr, "queryInterface answered an interface it lacks", answer);
        }
        const int pairs = (b >> 2) % 4;
        // With three pairs the counts go 4, 5, 6 on the way up and 5, 4, 3 on the way down, so the
        // object ends the step with the references it had.
        for (int i = 0; i < pairs; ++i) check(through->addRef() == kReferences + 1 + uint32(i), "addRef's count is off");
        for (int i = pairs; i > 0; --i) check(through->release() == kReferences + uint32(i) - 1, "release's count is off");
    }

    void lifeCycle(FuzzInput& in) {
        const std::uint8_t b = in.byte();
        IPluginBase* base = (b & 1) != 0 ? static_cast<IPluginBase*>(component()) : static_cast<IPluginBase*>(controller());
        if ((b & 2) != 0)
            check(base->initialize((b & 4) != 0 ? nullptr : &plugin_->context) == kResultOk, "initialize failed");
        else
            check(base->terminate() == kResultOk, "terminate failed");
        Handler handler;
        check(controller()->setComponentHandler((b & 8) != 0 ? nullptr : &handler) == kResultOk,
              "setComponentHandler failed");
        check(handler.calls == 0, "the plug-in called its component handler");
        // The plug-in keeps the handler for its editor: a host lets it go first.
        controller()->setComponentHandler(nullptr);
        const std::uint8_t v = in.byte();
        const char* name = v == 0xFF ? nullptr : kViewNames[v % std::size(kViewNames)];
        IPlugView* view = controller()->createView(name);
        check(view == nullptr || (name != nullptr && std::strcmp(name, "editor") == 0), "createView made a view of another name");
        if (view != nullptr) view->release();
    }

    void factory(FuzzInput& in) {
        // The factory is shared by all inputs of the process, unlike the session's instances. Each
        // branch has to leave its count and the module's entries as it found them, or later inputs
        // would fail for no reason of their own.
        IPluginFactory* f = vst3Factory();
        const std::uint8_t b = in.byte();
        switch (b % 4) {
            case 0: {
                const Iid iid = iidOf(in, kFactoryIids);
                void* obj = reinterpret_cast<void*>(std::uintptr_t{0x5A});
                const bool nullObj = (b & 0x80) != 0;
                const tresult answer = f->queryInterface(iid.tuid(), nullObj ? nullptr : &obj);
                if (nullObj || iid.null) {
                    check(answer == kInvalidArgument, "the factory's queryInterface took a null", answer);
                } else if (answers(iid, kFactoryIids)) {
                    check(answer == kResultOk && obj != nullptr, "the factory refused an interface it has", answer);
                    // Given back before the count test below, where the first release reaches 0
                    // only if the host's own reference is the last one left.
                    static_cast<FUnknown*>(obj)->release();
                } else {
                    check(answer == kNoInterface && obj == nullptr, "the factory answered an interface it lacks", answer);
                }
                // A host that releases once too often still finds the factory:
                // the count stops at 0, and one addRef gives the host's own back.
                if ((b & 0x40) != 0) {
                    check(f->release() == 0 && f->release() == 0, "the factory's count went below 0");
                    check(f->addRef() == 1, "the factory's count is off");
                }
                break;
            }
            case 1: {
                auto info = std::make_unique<PFactoryInfo>();
                const bool null = (b & 4) != 0;
                check(f->getFactoryInfo(null ? nullptr : info.get()) == (null ? kInvalidArgument : kResultOk),
                      "getFactoryInfo answered wrongly");
                if (!null) check(info->flags == PFactoryInfo::kUnicode && std::strcmp(info->vendor, kVendor) == 0, "factory info");
                check(f->countClasses() == 1, "not one class");
                auto* f3 = ferrowind::testing::query<IPluginFactory3>(f);
                check(f3 != nullptr, "no IPluginFactory3");
                const int32 index = wordOf(in);
                const bool nullInfo = (b & 8) != 0;
                // There is one class, at index 0, so the three calls that follow share one
                // expected answer, whichever form of the record they fill.
                const tresult expected = index == 0 && !nullInfo ? kResultOk : kInvalidArgument;
                auto i1 = std::make_unique<PClassInfo>();
                auto i2 = std::make_unique<PClassInfo2>();
                auto iw = std::make_unique<PClassInfoW>();
                check(f3->getClassInfo(index, nullInfo ? nullptr : i1.get()) == expected, "getClassInfo", index);
                check(f3->getClassInfo2(index, nullInfo ? nullptr : i2.get()) == expected, "getClassInfo2", index);
                check(f3->getClassInfoUnicode(index, nullInfo ? nullptr : iw.get()) == expected, "getClassInfoUnicode", index);
                if (expected == kResultOk)
                    check(sameUid(i1->cid, kClassId) && sameUid(i2->cid, kClassId) && sameUid(iw->cid, kClassId) &&
                              std::strcmp(i1->name, kName) == 0 && std::strcmp(i2->vendor, kVendor) == 0,
                          "a class record is wrong");
                check(f3->setHostContext((b & 16) != 0 ? nullptr : &plugin_->context) == kResultOk, "setHostContext");
                f3->release();
                break;
            }
            case 2: {
                Iid cid;
                // Half of the bytes name the right class, so that instances really get made. The
                // rest go through iidOf(), which can also yield null or the right class, and so
                // the checks look at the identifier itself and not at this byte.
                const std::uint8_t c = in.byte();
                if (c == 0xFF)
                    cid.null = true;
                else if (c % 2 == 0)
                    cid.bytes = tuidBytes(kClassId);
                else
                    cid = iidOf(in, kPluginIids);
                const Iid iid = iidOf(in, kPluginIids);
                void* obj = reinterpret_cast<void*>(std::uintptr_t{0x5A});
                const bool nullObj = (b & 4) != 0;
                const tresult answer = f->createInstance(cid.tuid(), iid.tuid(), nullObj ? nullptr : &obj);
                // Null arguments come first, as in interfaces(); then a wrong class and an unknown
                // interface give the same answer, with the pointer cleared in both cases.
                if (nullObj || cid.null || iid.null) {
                    check(answer == kInvalidArgument && (nullObj || obj == nullptr), "createInstance took a null", answer);
                } else if (!sameUid(cid.tuid(), kClassId) || !answers(iid, kPluginIids)) {
                    check(answer == kNoInterface && obj == nullptr, "createInstance made what it cannot", answer);
                } else {
                    check(answer == kResultOk && obj != nullptr, "createInstance failed", answer);
                    // Exactly one reference belongs to the caller, so this single release must end
                    // the instance. A count above 0 would mean a leak.
                    check(static_cast<FUnknown*>(obj)->release() == 0, "a new instance had more than one reference");
                }
                break;
            }
            default: {
                // Nested module entries and exits, then an exit too many (which
                // answers false) and the entry that restores the host's own.
                using ferrowind::testing::ModuleEntryProc;
                using ferrowind::testing::ModuleExitProc;
                const auto& library = ferrowind::testing::vst3Module().library();
                const auto enter = library.function<ModuleEntryProc>("ModuleEntry");
                const auto leave = library.function<ModuleExitProc>("ModuleExit");
                check(enter != nullptr && leave != nullptr, "the module's entries are missing");
                // Zero to two nested entries, each matched by an exit, so the host's own entry
                // remains in force in between.
                const int depth = (b >> 2) % 3;
                for (int i = 0; i < depth; ++i)
                    check(enter(ferrowind::testing::vst3Module().handle()), "a nested ModuleEntry failed");
                for (int i = 0; i < depth; ++i) check(leave(), "a nested ModuleExit failed");
                if ((b & 0x40) != 0) {
                    // The session's two instances are still alive while the module is fully left
                    // here, and the entry two lines below must put things right before the next
                    // step uses them.
                    check(leave(), "the host's own ModuleExit failed");
                    check(!leave(), "an exit too many answered true");
                    check(enter(ferrowind::testing::vst3Module().handle()), "ModuleEntry failed");
                }
                break;
            }
        }
    }

    // The host's component, processor and controller pointers.
    static constexpr uint32 kReferences = 3;

    std::unique_ptr<Plugin> plugin_, twin_;
    // The model: the values the host has reason to expect in each half. They are kept as floats,
    // the form in which the state stores them, so that comparisons can be exact.
    Values processor_{}, controller_{};
    // The channel count of the last arrangement accepted, two at first. It decides what the bus
    // queries must say and how many channels a block needs; the twin remains stereo throughout.
    int32 channels_ = 2;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vst3Factory();
    FuzzInput in(data, size);
    // The seed depends on the input's length alone, so a replayed input gets the same noise again.
    // The multiplication wraps around in unsigned arithmetic and spreads neighbouring lengths over
    // distant seeds.
    Session session(unsigned(size) * 2654435761u);
    // Each input starts with new instances and ends after 96 operations, which bounds the time one
    // input can take; bytes left over are ignored. An empty input still makes and destroys both
    // instances.
    for (int calls = 0; in.more() && calls < 96; ++calls) session.step(in);
    return 0;
}

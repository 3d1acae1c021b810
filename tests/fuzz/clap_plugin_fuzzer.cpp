// The CLAP module's whole host-facing interface: sequences of calls to the
// entry, the factory, the plug-in record and every extension it offers, with
// any arguments (raw bits, or values that mean something: the identifiers
// and their near misses, sample rates, frame ranges, value texts), null
// pointers where the plug-in takes them, state streams in pieces, failing,
// stuck or over-claiming, event lists of any order, type and size (null
// entries, lists that claim more than they hold, lists without functions),
// and process calls of any buffer layout: no ports or extra ones, any
// channel count, 32-bit, 64-bit, both or neither, null channels, in place,
// crossed, with activation, processing and reset at any point. Calls the
// format forbids but the plug-in answers by design are made too: activate
// while active, start_processing while inactive, process while inactive and
// of no frames.
//
// What must hold, whatever the sequence: every parameter holds the value a
// host expects from what it sent (each parameter value event of the core
// space with a whole record and a known identifier, in list order, limited
// into 0..1; an accepted state's values limited; nothing else), as get_value
// and every saved state say; a refused state changes nothing; every answer
// is the documented one; processed audio equals, bit for bit, what a twin
// instance (same noise words, same calls) gives for the same input in
// separate buffers of the plain layout, it is sound, and nothing else the
// host owns is written; texts fit their buffers and read back as the same
// digits; the plug-in pushes no event; nothing leaks.
//
// Input: operations until the input ends, each led by a byte whose value
// modulo 19 picks the call (see the switch), the bytes after it its
// arguments; past the input's end every byte reads 0.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "clap_fuzz_host.h"
#include "core/parameters.h"
#include "fuzz_input.h"
#include "fuzz_values.h"

using namespace ferrowind::fuzzing;
using namespace ferrowind::clap;
using ferrowind::testing::ClapInstance;
using ferrowind::testing::ClapMemoryStream;
using ferrowind::testing::OutputEvents;

namespace {

// The one identifier create_plugin has to accept and the one the descriptor has to carry. It also
// sits in the identifier table below, beside spellings that are longer, shorter or in capitals and
// that have to be refused.
constexpr const char* kPluginId = "com.mossbridge.ferrowind";
// The host may activate for far longer blocks than this. process() then clamps its choice to this
// length, or sends no frames when even the smallest allowed block is longer.
constexpr std::uint32_t kMaxFrames = 1024;  // the longest block the buffers hold
// Samples kept after the block in each channel's storage. They hold known content, so a write just
// past the last frame shows up in the comparison instead of going unseen.
constexpr std::size_t kGuard = 8;
constexpr int kParameters = ferrowind::kParameterCount;

// This target's model is the band parameters'; the identifiers of the
// controls after them (which the events fuzzer drives) become unknown ones,
// kept unknown past the table's end.
std::uint32_t outsideTheControls(std::uint32_t id) {
    return id >= std::uint32_t(kParameters) && id < std::uint32_t(ferrowind::kParameterTableSize)
               ? id + std::uint32_t(ferrowind::kParameterTableSize)
               : id;
}

// Identifiers the host passes as texts: extensions, factories, the plug-in,
// near misses of each, texts of other kinds.
constexpr const char* kIdentifiers[] = {
    "clap.audio-ports", "clap.params",        "clap.state",          "clap.latency",
    "clap.tail",        "clap.plugin-factory", kPluginId,            "clap.audio-ports-config",
    "clap.note-ports",  "clap.gui",           "clap.render",         "clap.state-context/2",
    "clap.params ",     "clap.param",         "CLAP.STATE",          "clap.tail/2",
    "clap.plugin-factory/2", "clap.preset-discovery-factory/2",     "com.mossbridge.ferrowind2",
    "com.mossbridge.ferrowin", "COM.MOSSBRIDGE.FERROWIND", "",       "clap.latency\n"};
constexpr const char* kExtensions[] = {"clap.audio-ports", "clap.params", "clap.state", "clap.latency", "clap.tail"};
// Offered where the build has the editor's window.
constexpr const char* kEditorExtensions[] = {"clap.gui", "clap.timer-support", "clap.posix-fd-support"};

// Mixes ordinary block lengths with the edges of what activate accepts: 0 is too small, INT32_MAX
// is the largest accepted maximum, and the two values after it are beyond it.
constexpr std::uint32_t kFrameCounts[] = {1,   2,    16,    64,        256,       512, 1024,
                                          4096, 0, INT32_MAX, 0x80000000u, UINT32_MAX};

// A value's text has at most eight characters, so 9 is the smallest capacity certain to hold it
// with its terminator. The values around it test the exact fit and the cut, and 0 and 1 leave no
// room for a character.
constexpr std::uint32_t kCapacities[] = {0, 1, 2, 3, 5, 8, 9, 10, 16, 256};

// An identifier of the table, raw bytes, or null.
struct Text {
    // Kept apart from bytes because an empty text and a null pointer are different arguments: the
    // first points at a terminator, the second makes c_str() return null.
    bool null = false;
    std::vector<char> bytes;  // terminated, exactly as long as it needs
    const char* c_str() const { return null ? nullptr : bytes.data(); }
};
// One byte chooses the kind: 0xFF is null, 0xE0 to 0xFE ask for 0 to 30 raw bytes, and anything
// lower is an index into the table, modulo its length. With 23 entries, byte 25 picks entry 2.
Text textOf(FuzzInput& in, const char* const* table, std::size_t count) {
    Text t;
    const std::uint8_t choice = in.byte();
    if (choice == 0xFF) {
        t.null = true;
    } else if (choice >= 0xE0) {
        const std::vector<std::uint8_t> raw = in.bytes(choice - 0xE0);
        // Raw bytes may contain a zero, in which case a reader of the C string sees a shorter
        // text. The checks use strcmp on the same pointer, so they judge the text the plug-in
        // sees.
        t.bytes.assign(raw.begin(), raw.end());
        t.bytes.push_back('\0');
    } else {
        const char* s = table[choice % count];
        // The length includes the table text's terminator, so nothing has to be pushed afterwards
        // as in the raw case.
        t.bytes.assign(s, s + std::strlen(s) + 1);
    }
    return t;
}

// Bytes from 0xF0 up take any 32-bit count from the input; lower ones index the table. Byte 20
// gives 20 % 12 = 8, which is the entry 0 that activate must refuse.
std::uint32_t frameCountOf(FuzzInput& in) {
    const std::uint8_t v = in.byte();
    if (v >= 0xF0) return in.value<std::uint32_t>();
    return kFrameCounts[v % std::size(kFrameCounts)];
}

// An input event list as a host may hand it: any events, null entries, a
// size that claims more than it holds, or no functions at all.
class Events {
public:
    // The list's context is this object's own address, through which the static callbacks find
    // their way back to the entries.
    Events() : list_{this, &Events::sizeOf, &Events::getOf} {}
    // A copy would carry a list whose context still points at the object it was copied from, so
    // copying is ruled out.
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;

    // Copies the bytes into storage of its own, so the caller's record may go out of scope at
    // once. The size is the real length of the bytes, which may differ from the size written in
    // the event's header.
    void add(const void* bytes, std::size_t size) {
        // Whole 64-bit words keep the event aligned for its double and pointer members. The length
        // is rounded up and one word is added: 20 bytes give 27 / 8 + 1 = 4 words.
        storage_.emplace_back((size + 7) / 8 + 1, 0);
        std::memcpy(storage_.back().data(), bytes, size);
        // The pointer stays good while storage_ grows, because moving an inner vector hands over
        // its heap block without relocating the bytes.
        pointers_.push_back(reinterpret_cast<const clap_event_header*>(storage_.back().data()));
    }
    void addNull() { pointers_.push_back(nullptr); }

    // The number the plug-in is told. With 3 entries and an extra of 2 it is 5, and at() then
    // answers null for indexes 3 and 4.
    std::uint32_t claimed() const { return std::uint32_t(pointers_.size()) + extra; }
    // An index past the real entries gives null, just like an entry added by addNull(), so a list
    // that claims too much never leads the plug-in to stray memory.
    const clap_event_header* at(std::uint32_t i) const { return i < pointers_.size() ? pointers_[i] : nullptr; }
    // What the plug-in reads through the list's functions.
    std::uint32_t readable() const { return absent || noSize || noGet ? 0 : claimed(); }

    // Sets the functions from the flags at the time of the call, so the shape flags must be
    // settled first. The pointer leads into this object and is good for as long as it lives; both
    // instances are given the same list.
    const clap_input_events* list() {
        if (absent) return nullptr;
        list_.size = noSize ? nullptr : &Events::sizeOf;
        list_.get = noGet ? nullptr : &Events::getOf;
        return &list_;
    }

    std::uint32_t extra = 0;
    bool absent = false, noSize = false, noGet = false;

private:
    // Recovers the object from the context the constructor stored. The callbacks are plain C
    // functions and have no other way to reach it.
    static const Events& of(const clap_input_events* list) { return *static_cast<const Events*>(list->ctx); }
    static std::uint32_t CLAP_ABI sizeOf(const clap_input_events* list) { return of(list).claimed(); }
    static const clap_event_header* CLAP_ABI getOf(const clap_input_events* list, std::uint32_t index) {
        return of(list).at(index);
    }

    clap_input_events list_;
    // Owns the event bytes, one inner vector an event. Null entries have no storage here, so its
    // indexes do not match those of pointers_.
    std::vector<std::vector<std::uint64_t>> storage_;
    std::vector<const clap_event_header*> pointers_;
};

// Events from the input: a count, then each led by a byte.
//   below 0x90  a parameter value: time, identifier, value
//   below 0xF0  a header of any size, time, space, type and flags, with a
//               whole parameter value record behind it where it names one
//   0xF0 and up a null entry
// then a byte of list shape: extra claimed entries, no list, no functions.
void readEvents(FuzzInput& in, Events& events) {
    const int count = in.byte() % 24;
    for (int n = 0; n < count; ++n) {
        const std::uint8_t lead = in.byte();
        if (lead < 0x90) {
            clap_event_param_value e{};
            const std::uint8_t t = in.byte();
            const std::uint32_t time = t < 0xF0 ? t * 5u : in.value<std::uint32_t>();
            e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            e.param_id = outsideTheControls((lead & 0x40) != 0 ? in.value<std::uint32_t>() : clap_id(in.byte() % 12));
            e.note_id = e.port_index = e.channel = e.key = -1;
            e.value = valueOf(in);
            events.add(&e, sizeof e);
        } else if (lead < 0xF0) {
            clap_event_param_value e{};
            const std::uint8_t s = in.byte();
            e.header.size = s < 0xC0 ? s : in.value<std::uint32_t>() % 256u;
            e.header.time = in.byte() * 3u;
            e.header.space_id = (lead & 1) != 0 ? in.value<std::uint16_t>() : CLAP_CORE_EVENT_SPACE_ID;
            e.header.type = in.byte() % 16;
            e.header.flags = in.byte();
            e.param_id = outsideTheControls(in.byte() % 12);
            e.value = valueOf(in);
            std::vector<unsigned char> bytes(std::max<std::size_t>({e.header.size, sizeof e}), 0);
            std::memcpy(bytes.data(), &e, sizeof e);
            events.add(bytes.data(), bytes.size());
        } else {
            events.addNull();
        }
    }
    const std::uint8_t shape = in.byte();
    events.extra = shape % 8 == 7 ? 1 + (shape >> 3) % 4 : 0;
    events.absent = shape % 16 == 8;
    events.noSize = shape % 32 == 9;
    events.noGet = shape % 32 == 25;
}

// The parameter value event an entry is, when the plug-in must take it.
const clap_event_param_value* change(const clap_event_header* e) {
    if (e == nullptr || e->space_id != CLAP_CORE_EVENT_SPACE_ID || e->type != CLAP_EVENT_PARAM_VALUE ||
        e->size < sizeof(clap_event_param_value))
        return nullptr;
    // The cast comes after the size test, since a shorter event need not have these fields.
    // Comparing unsigned identifiers also rejects those with the top bit set.
    const auto* c = reinterpret_cast<const clap_event_param_value*>(e);
    return c->param_id < clap_id(kParameters) ? c : nullptr;
}

// Lets hasPair(), runTwin() and compare() be written once for both sample sizes. The result may be
// null, which hasPair() has to rule out before the other two use it.
template <class T>
T** channelsOf(clap_audio_buffer& b) {
    if constexpr (sizeof(T) == 4)
        return b.data32;
    else
        return b.data64;
}

std::string hex(const std::vector<unsigned char>& bytes) {
    std::string s;
    // Two digits and the terminator need three characters.
    char two[4];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        s += two;
    }
    return s;
}

class Session {
public:
    explicit Session(unsigned seed) {
        // The generator is seeded again before the second instance is made. Seeding just once
        // would let the twin draw the numbers that follow, and the noise of the two would differ
        // from the first block on.
        std::srand(seed);
        plugin_ = std::make_unique<ClapInstance>(clapFactory());
        std::srand(seed);
        twin_ = std::make_unique<ClapInstance>(clapFactory());
        check(plugin_->plugin != nullptr && plugin_->initialised && twin_->plugin != nullptr, "no instance");
        check(plugin_->params != nullptr && plugin_->state != nullptr && plugin_->ports != nullptr,
              "an extension is missing");
        // The model starts at the default of every parameter, so the first step already fails if a
        // new instance holds anything else.
        values_.fill(0.5f);
        // The push counter is shared beyond this session, so later checks compare with its value
        // at the start rather than with zero.
        pushedBefore_ = OutputEvents::pushed();
    }
    // Ends both instances in the order CLAP asks for, stop before deactivate, whatever state the
    // input left them in.
    ~Session() {
        for (ClapInstance* i : {plugin_.get(), twin_.get()}) {
            if (processing_) i->plugin->stop_processing(i->plugin);
            if (active_) i->plugin->deactivate(i->plugin);
            // The deactivate call went straight to the plug-in record, so the wrapper's own flag
            // has to be brought in line before the wrapper is destroyed.
            i->active = false;
        }
    }

    // The remainders 5 and 6 both process and 13 and 14 both load, which makes these calls twice
    // as frequent as the rest. The values are checked after every call, so even a query or a
    // refused call that changes a parameter is caught at once.
    void step(FuzzInput& in) {
        const std::uint8_t what = in.byte();
        switch (what % 19) {
            case 0: activate(in); break;
            case 1: deactivate(); break;
            case 2: startProcessing(); break;
            case 3: stopProcessing(); break;
            case 4: reset(); break;
            case 5:
            case 6: process(in); break;
            case 7: flush(in); break;
            case 8: parameterInfo(in); break;
            case 9: getValue(in); break;
            case 10: valueToText(in); break;
            case 11: textToValue(in); break;
            case 12: save(in); break;
            case 13:
            case 14: load(in); break;
            case 15: extensions(in); break;
            case 16: ports(in); break;
            case 17: entry(in); break;
            default: factory(in); break;
        }
        checkValues();
        check(OutputEvents::pushed() == pushedBefore_, "the plug-in pushed an output event");
    }

private:
    const clap_plugin* p() const { return plugin_->plugin; }
    const clap_plugin* t() const { return twin_->plugin; }

    // Compares bits, not numbers, so a negative zero in place of zero counts as a difference. The
    // model holds floats, and widening them to double is exact.
    void checkValues() const {
        for (int i = 0; i < kParameters; ++i) {
            // Starting at -1, outside the parameter range, makes a get_value that succeeds without
            // writing fail the comparison below.
            double v = -1.0, w = -1.0;
            check(plugin_->params->get_value(p(), clap_id(i), &v), "get_value refused a parameter", i);
            check(twin_->params->get_value(t(), clap_id(i), &w), "the twin's get_value refused", i);
            if (!sameBits(v, double(values_[std::size_t(i)])))
                fail("a parameter does not hold the value its host sent", i);
            if (!sameBits(w, v)) fail("the twin's parameter differs from the instance's", i);
        }
    }

    // Goes by list order and ignores times: if parameter 3 gets 0.2 at frame 500 and a later entry
    // gives it 0.7 at frame 10, the model ends with 0.7. Null and foreign entries leave it alone.
    void apply(Events& events) {
        for (std::uint32_t i = 0; i < events.readable(); ++i)
            if (const clap_event_param_value* c = change(events.at(i))) values_[c->param_id] = storedValue(c->value);
    }

    // ---- life cycle

    void activate(FuzzInput& in) {
        const std::uint8_t r = in.byte();
        const double rate = r >= 0xF0 ? in.value<double>() : kSampleRates[r % std::size(kSampleRates)];
        // The two counts are drawn independently, so the range may be reversed: 512 to 64 must be
        // refused, while 64 to 64 is a legal fixed block size.
        const std::uint32_t low = frameCountOf(in), high = frameCountOf(in);
        const bool expected = !active_ && std::isfinite(rate) && rate > 0.0 && low >= 1 && high >= low &&
                              high <= std::uint32_t(INT32_MAX);
        const bool answer = p()->activate(p(), rate, low, high);
        check(answer == expected, expected ? "activate refused a valid setting" : "activate took what it must refuse",
              rate);
        if (!answer) return;
        check(t()->activate(t(), rate, low, high), "the twin refused an activation");
        active_ = plugin_->active = twin_->active = true;
        // Recorded only once activation has been accepted, so a refused call while active leaves
        // the range of the running activation in force for process().
        minFrames_ = low;
        maxFrames_ = high;
    }

    // Does nothing while inactive. CLAP allows deactivation only after processing has stopped, so
    // that happens first.
    void deactivate() {
        if (!active_) return;
        stopProcessing();
        p()->deactivate(p());
        t()->deactivate(t());
        active_ = plugin_->active = twin_->active = false;
    }

    void startProcessing() {
        if (processing_) return;
        // Also called while inactive, where the answer must be false. The twin is left out of that
        // case, and processing_ stays false.
        check(p()->start_processing(p()) == active_, "start_processing answered wrongly", active_);
        if (!active_) return;
        check(t()->start_processing(t()), "the twin refused to start");
        processing_ = true;
    }

    void stopProcessing() {
        if (!processing_) return;
        p()->stop_processing(p());
        t()->stop_processing(t());
        processing_ = false;
    }

    // Resets both at the same point in their history so that their audio state stays comparable.
    // The model is left as it is, so the check after the step also proves that a reset keeps the
    // parameter values.
    void reset() {
        if (!active_) return;
        p()->reset(p());
        t()->reset(t());
    }

    // ---- processing

    template <class T>
    struct Layout {
        // [direction][port][channel]: each channel's own storage.
        std::vector<T> storage[2][2][3];
        // The channel arrays given to the plug-in. They point into storage once process() has
        // filled them, except where a channel is made null or an output is led to an input's
        // samples.
        T* pointers[2][2][3] = {};
    };

    // Builds a block from five control bytes and an event list, works out what the plug-in must
    // answer, runs the twin on a plain form of the block, then makes the real call. All memory the
    // host owns is afterwards compared with a snapshot taken before it.
    void process(FuzzInput& in) {
        const std::uint8_t f = in.byte(), portBits = in.byte(), shape = in.byte(), alias = in.byte(), signal = in.byte();
        Events events;
        readEvents(in, events);

        // Processing is started here so that an active instance is called in the state CLAP
        // requires. An inactive one is still called further down and has to answer with an error.
        if (active_ && !processing_) startProcessing();
        // A null record carries no events, so this path returns before the model or the twin is
        // touched. The event bytes have already been read from the input by then.
        if (active_ && (alias & 0xF0) == 0xF0) {
            check(p()->process(p(), nullptr) == CLAP_PROCESS_ERROR, "process of a null record did not fail");
            return;
        }
        std::uint32_t frames = 0;
        // Picks a length within the activated range, as far as the buffers allow. For a range of
        // 16 to 64, f = 49 gives 16 + 48 % 49 = 64, and f = 50 starts again at 16. An f of 0 asks
        // for a block of no frames.
        if (f != 0 && minFrames_ <= kMaxFrames)
            frames = minFrames_ + (f - 1u) % (std::min(maxFrames_, kMaxFrames) - minFrames_ + 1u);

        Layout<float> single;
        Layout<double> wide;
        clap_audio_buffer buffers[2][2] = {};
        // Each direction gets 0 to 2 ports: portBits 4 gives one input (4 % 3) and one output (4 /
        // 3 % 3), while 5 gives two inputs and one output.
        const std::uint32_t portCount[2] = {std::uint32_t(portBits % 3), std::uint32_t((portBits / 3) % 3)};
        for (int d = 0; d < 2; ++d) {
            for (int port = 0; port < 2; ++port) {
                clap_audio_buffer& b = buffers[d][port];
                // The low four bits of shape describe the main input and the high four the main
                // output; second ports are plain 32-bit stereo. A shape of 0x04 has a 64-bit input
                // and a 32-bit output, which share no sample size and must be refused.
                const int bits = port == 0 ? (shape >> (4 * d)) & 15 : 0;
                // Stereo appears twice so that half of the choices can be processed; one and three
                // channels must be refused.
                static constexpr std::uint32_t kCounts[] = {2, 2, 1, 3};
                b.channel_count = kCounts[bits & 3];
                const int form = (bits >> 2) & 3;  // 32-bit, 64-bit, both, neither
                // Marks that differ by direction. A processed output must come back with a mask of
                // 0, and the input's mask must come back as it was.
                b.constant_mask = 0xA5A5u + std::uint64_t(d);
                b.latency = std::uint32_t(d * 7 + port);
                // Three channels are filled in both sample sizes whatever the record announces, so
                // a write to a channel or a size the host did not offer lands in memory that is
                // compared afterwards.
                for (std::uint32_t c = 0; c < 3; ++c) {
                    single.storage[d][port][c].assign(frames + kGuard, 0.0f);
                    wide.storage[d][port][c].assign(frames + kGuard, 0.0);
                    for (std::size_t i = 0; i < frames + kGuard; ++i) {
                        // Outputs start at 7, outside the input's signal, so frames left unwritten
                        // stand out. The channel number passed for inputs differs for each channel
                        // and port, which exposes a mix-up between them.
                        const double x = d == 1 ? 7.0 : testSample(signal, int(c + 3 * std::uint32_t(port)), i);
                        single.storage[d][port][c][i] = float(x);
                        wide.storage[d][port][c][i] = x;
                    }
                    single.pointers[d][port][c] = single.storage[d][port][c].data();
                    wide.pointers[d][port][c] = wide.storage[d][port][c].data();
                }
                // One channel null: the input's left or right, the output's left or right.
                const int missing = (alias >> 4) - 1;
                if (port == 0 && missing >= 0 && missing < 4 && missing / 2 == d) {
                    single.pointers[d][0][missing % 2] = nullptr;
                    wide.pointers[d][0][missing % 2] = nullptr;
                }
                // When both sizes are offered the record carries both arrays. The 32-bit pair is
                // then the one expected to be processed, since it is tried first below.
                b.data32 = form == 0 || form == 2 ? single.pointers[d][port] : nullptr;
                b.data64 = form == 1 || form == 2 ? wide.pointers[d][port] : nullptr;
            }
        }
        // The output's channels on the input's buffers: in place, crossed, or the left only.
        const int sharing = alias % 4;
        // Runs after the null channel was chosen and copies pointers as they are. A null input
        // channel therefore becomes a null output too, and a null output may be replaced by a real
        // buffer; hasPair() looks at the final pointers.
        for (int c = 0; c < 2 && sharing != 0; ++c) {
            // Crossed means the left output lies on the right input and the reverse, so writing
            // one channel's result early would destroy input the other still needs.
            const int from = sharing == 2 ? 1 - c : c;
            if (sharing == 3 && c == 1) break;
            single.pointers[1][0][c] = single.pointers[0][0][from];
            wide.pointers[1][0][c] = wide.pointers[0][0][from];
        }
        clap_process record{};
        record.steady_time = (alias & 8) != 0 ? -1 : std::int64_t(frames) * 3;
        record.frames_count = frames;
        record.audio_inputs = (portBits & 0x40) != 0 ? nullptr : buffers[0];
        record.audio_outputs = (portBits & 0x80) != 0 ? nullptr : buffers[1];
        record.audio_inputs_count = portCount[0];
        record.audio_outputs_count = portCount[1];
        record.in_events = events.list();
        record.out_events = (alias & 4) != 0 ? nullptr : OutputEvents::list();

        // The copy has its own samples, but its pointers still lead into the original's storage.
        // Only the storage of the snapshot may be used.
        const auto singleBefore = single;
        const auto wideBefore = wide;
        clap_audio_buffer outputBefore = buffers[1][0];

        // What the plug-in must do with it.
        enum { kNone, kSingle, kWide } processed = kNone;
        // The error stands for an inactive instance and for an active one whose buffers form no
        // usable pair. A block of no frames succeeds while active, whatever its buffers look like.
        clap_process_status expected = CLAP_PROCESS_ERROR;
        if (active_) {
            if (frames == 0)
                expected = CLAP_PROCESS_CONTINUE;
            else if (hasPair<float>(record, buffers))
                processed = kSingle, expected = CLAP_PROCESS_CONTINUE;
            else if (hasPair<double>(record, buffers))
                processed = kWide, expected = CLAP_PROCESS_CONTINUE;
        }

        // The twin's block: the same input in separate buffers, the same events.
        std::vector<float> twinSingle[2][2];
        std::vector<double> twinWide[2][2];
        if (processed == kSingle) runTwin(single, singleBefore, buffers, frames, record.in_events, twinSingle);
        if (processed == kWide) runTwin(wide, wideBefore, buffers, frames, record.in_events, twinWide);

        const clap_process_status status = p()->process(p(), &record);
        check(status == expected, "process answered wrongly", status);

        // An active instance must take the events even if it answers with an error because of the
        // buffers. While inactive it must take none of them.
        if (active_) {
            apply(events);
            // The twin takes the values the same way, without audio.
            if (processed == kNone) twin_->params->flush(t(), record.in_events, OutputEvents::list());
        }
        if (processed == kSingle) compare(single, singleBefore, buffers, frames, twinSingle);
        if (processed == kWide) compare(wide, wideBefore, buffers, frames, twinWide);
        if (processed == kNone) {
            unchanged(single, singleBefore);
            unchanged(wide, wideBefore);
        }
        const clap_audio_buffer& out = buffers[1][0];
        check(out.data32 == outputBefore.data32 && out.data64 == outputBefore.data64 &&
                  out.channel_count == outputBefore.channel_count && out.latency == outputBefore.latency,
              "process changed the output's record");
        // Null or absent outputs leave processed at kNone, so the mask must then still hold its
        // mark; after real processing it has to be 0, telling the host that no channel is declared
        // constant.
        check(out.constant_mask == (processed != kNone ? 0 : outputBefore.constant_mask),
              "the output's constant mask is not what was processed");
        const clap_audio_buffer& input = buffers[0][0];
        check(input.constant_mask == 0xA5A5u && input.latency == 0, "process changed the input's record");
    }

    // Both main ports there, of two channels of this sample size, none null.
    template <class T>
    static bool hasPair(const clap_process& record, clap_audio_buffer (&buffers)[2][2]) {
        if (record.audio_inputs == nullptr || record.audio_outputs == nullptr || record.audio_inputs_count < 1 ||
            record.audio_outputs_count < 1)
            return false;
        // Looks at the pointers after null channels and sharing have been applied. The channel
        // count must be exactly 2, so three channels with good pointers are refused as well.
        T** i = channelsOf<T>(buffers[0][0]);
        T** o = channelsOf<T>(buffers[1][0]);
        return buffers[0][0].channel_count == 2 && buffers[1][0].channel_count == 2 && i != nullptr && o != nullptr &&
               i[0] != nullptr && i[1] != nullptr && o[0] != nullptr && o[1] != nullptr;
    }

    template <class T>
    void runTwin(const Layout<T>& layout, const Layout<T>& before, clap_audio_buffer (&buffers)[2][2],
                 std::uint32_t frames, const clap_input_events* events, std::vector<T> (&out)[2][2]) {
        // [0]: the input's samples as they were; [1]: the twin's output.
        T* const* inputs = channelsOf<T>(buffers[0][0]);
        for (int c = 0; c < 2; ++c) {
            const T* source = inputs[c];
            // Separate buffers mean the twin can neither overwrite its own input nor that of the
            // tested instance, however the latter's channels are shared.
            out[0][c].assign(frames + kGuard, T(0));
            // Finds the storage a channel pointer leads to and takes the samples from the
            // snapshot, so the twin's input does not depend on whether the tested block has run
            // yet.
            for (int s = 0; s < 3; ++s)
                if (source == layout.storage[0][0][s].data())
                    std::copy(before.storage[0][0][s].begin(), before.storage[0][0][s].end(), out[0][c].begin());
            out[1][c].assign(frames + kGuard, T(7));
        }
        T* in[2] = {out[0][0].data(), out[0][1].data()};
        T* o[2] = {out[1][0].data(), out[1][1].data()};
        const clap_audio_buffer a = ferrowind::testing::stereoBuffer(in);
        clap_audio_buffer b = ferrowind::testing::stereoBuffer(o);
        clap_process record = ferrowind::testing::processRecord(frames, a, b, ferrowind::testing::noEvents());
        // Replaces the empty list from the helper with the very list the tested instance gets, so
        // values take effect at the same frames in both.
        record.in_events = events;
        check(t()->process(t(), &record) == CLAP_PROCESS_CONTINUE, "the twin's process failed");
    }

    // Every sample the host owns: the processed outputs as the twin's, all
    // else as it was.
    template <class T>
    void compare(const Layout<T>& layout, const Layout<T>& before, clap_audio_buffer (&buffers)[2][2],
                 std::uint32_t frames, std::vector<T> (&twin)[2][2]) {
        T* const* outputs = channelsOf<T>(buffers[1][0]);
        for (int d = 0; d < 2; ++d) {
            for (int port = 0; port < 2; ++port) {
                for (int s = 0; s < 3; ++s) {
                    const std::vector<T>& now = layout.storage[d][port][s];
                    for (std::size_t i = 0; i < now.size(); ++i) {
                        T want = before.storage[d][port][s][i];
                        for (int c = 0; c < 2; ++c)
                            if (outputs[c] == now.data() && i < frames) want = twin[1][c][i];
                        if (std::memcmp(&now[i], &want, sizeof(T)) != 0) {
                            std::fprintf(stderr, "direction %d port %d channel %d frame %zu of %u: %.17g, expected %.17g\n",
                                         d, port, s, i, frames, double(now[i]), double(want));
                            fail("a sample differs from the twin's, or was written where it must not be");
                        }
                    }
                }
            }
        }
        for (int c = 0; c < 2; ++c)
            // A state may raise the trim and the output level to +24 dB each.
            checkOutput(std::span<const T>(twin[1][c].data(), frames), c == 0 ? "left" : "right",
                        ferrowind::testing::kControlledOutputBound);
    }

    template <class T>
    void unchanged(const Layout<T>& layout, const Layout<T>& before) {
        for (int d = 0; d < 2; ++d)
            for (int port = 0; port < 2; ++port)
                for (int s = 0; s < 3; ++s)
                    check(std::memcmp(layout.storage[d][port][s].data(), before.storage[d][port][s].data(),
                                      sizeof(T) * layout.storage[d][port][s].size()) == 0,
                          "a block that was not processed changed a sample", s);
    }

    // Works with or without activation, and the model takes the values in both cases. Only the
    // tested instance may be given a null output list; the twin is always given one.
    void flush(FuzzInput& in) {
        Events events;
        readEvents(in, events);
        const std::uint8_t out = in.byte();
        plugin_->params->flush(p(), events.list(), (out & 1) != 0 ? nullptr : OutputEvents::list());
        twin_->params->flush(t(), events.list(), OutputEvents::list());
        apply(events);
    }

    // ---- parameters

    void parameterInfo(FuzzInput& in) {
        const std::uint32_t count = std::uint32_t(ferrowind::parameterCountIn(ferrowind::kClap));
        check(plugin_->params->count(p()) == count, "not the table's count of parameters");
        const std::uint8_t b = in.byte();
        const std::uint32_t index = b >= 0xF0 ? in.value<std::uint32_t>() : std::uint32_t(std::int8_t(b));
        const bool null = (in.byte() & 1) != 0;
        auto info = std::make_unique<clap_param_info>();
        std::memset(info.get(), 0x5A, sizeof *info);
        const bool answer = plugin_->params->get_info(p(), index, null ? nullptr : info.get());
        check(answer == (!null && index < count), "get_info answered wrongly", index);
        if (!answer) return;
        if (index >= std::uint32_t(kParameters)) {
            const ferrowind::ParameterDefinition& row = ferrowind::kParameterTable[index];
            check(info->id == row.id && std::strcmp(info->name, row.name) == 0 && info->min_value == row.minimum &&
                      info->max_value == row.maximum && info->default_value == row.defaultValue,
                  "a control's info is not its row's", index);
            return;
        }
        check(info->id == index && info->flags == CLAP_PARAM_IS_AUTOMATABLE && info->cookie == nullptr,
              "a parameter info's identity is wrong", index);
        check(std::memchr(info->name, 0, sizeof info->name) != nullptr &&
                  std::strcmp(info->name, ferrowind::kParameterNames[index]) == 0 && info->module[0] == '\0',
              "a parameter info's name is wrong", index);
        check(info->min_value == 0.0 && info->max_value == 1.0 && info->default_value == ferrowind::kParameterDefault,
              "a parameter info's range is wrong", index);
    }

    void getValue(FuzzInput& in) {
        const std::uint32_t id = idOf(in);
        const bool null = (in.byte() & 1) != 0;
        // A value no parameter can hold, so a refused call that writes its result is noticed.
        double v = -7.0;
        const bool answer = plugin_->params->get_value(p(), id, null ? nullptr : &v);
        check(answer == (!null && id < std::uint32_t(kParameters)), "get_value answered wrongly", id);
        if (!answer) check(v == -7.0, "a refused get_value wrote its value", id);
    }

    static std::uint32_t idOf(FuzzInput& in) {
        const std::uint8_t b = in.byte();
        return outsideTheControls(b >= 0xF0 ? in.value<std::uint32_t>() : std::uint32_t(std::int8_t(b)));
    }

    // The text of a value at full capacity, or empty when refused.
    std::string textOfValue(clap_id id, double value) const {
        std::vector<char> text(256, 'x');
        if (!plugin_->params->value_to_text(p(), id, value, text.data(), 256)) return {};
        check(std::memchr(text.data(), 0, text.size()) != nullptr, "value_to_text left a text unterminated");
        return text.data();
    }

    // A text read back shows the same digits again.
    void checkDigitsReadBack(clap_id id, const std::string& digits) const {
        double v = -1.0;
        check(plugin_->params->text_to_value(p(), id, digits.c_str(), &v), "a value's own text was refused");
        check(v >= 0.0 && v <= 1.0 && double(float(v)) == v, "a text read as no parameter value", v);
        if (textOfValue(id, v) != digits) {
            std::fprintf(stderr, "text \"%s\" read as %.9g, which shows \"%s\"\n", digits.c_str(), v,
                         textOfValue(id, v).c_str());
            fail("a text does not read back as the same digits");
        }
    }

    void valueToText(FuzzInput& in) {
        const std::uint32_t id = idOf(in);
        const double value = valueOf(in);
        const std::uint8_t c = in.byte();
        const bool null = c == 0xFF;
        // A null buffer still comes with a non-zero capacity: 255 % 10 = 5 selects 8. The refusal
        // is therefore owed to the pointer and not to a missing size.
        const std::uint32_t capacity = c >= 0xF0 && !null ? in.value<std::uint32_t>() % 512u : kCapacities[c % std::size(kCapacities)];
        // Exactly the capacity (one byte for none), so that a write past it is seen.
        std::vector<char> text(std::max(capacity, 1u), 'x');
        const bool answer = plugin_->params->value_to_text(p(), id, value, null ? nullptr : text.data(), capacity);
        // The value takes no part in what is expected, so infinities and other odd bit patterns
        // must be given a text as well.
        check(answer == (!null && capacity > 0 && id < std::uint32_t(kParameters)), "value_to_text answered wrongly", id);
        if (!answer) {
            check(text[0] == 'x', "a refused value_to_text wrote its text", id);
            return;
        }
        check(std::memchr(text.data(), 0, capacity) != nullptr, "value_to_text left its text unterminated", capacity);
        const std::string full = textOfValue(id, value);
        check(full.size() <= 8 && !full.empty(), "a value's text is not one to eight characters", double(full.size()));
        // With a capacity of 3 the text must be the first two characters of the full one, and with
        // 1 it must be empty. Where the capacity exceeds the full text, the comparison covers all
        // of it.
        check(full.compare(0, capacity - 1, text.data()) == 0, "a short buffer's text is not the text cut", capacity);
        checkDigitsReadBack(id, full);
    }

    // Null arguments and unknown identifiers must be refused. For other texts either answer is
    // allowed here, but a refusal must leave the result alone and an accepted value must be in
    // range and read back.
    void textToValue(FuzzInput& in) {
        const std::uint32_t id = idOf(in);
        const Text text = textOf(in, kValueTexts, std::size(kValueTexts));
        const bool null = (in.byte() & 1) != 0;
        double v = -7.0;
        const bool answer = plugin_->params->text_to_value(p(), id, text.c_str(), null ? nullptr : &v);
        if (null || text.null || id >= std::uint32_t(kParameters)) {
            check(!answer, "text_to_value took what it must refuse", id);
            return;
        }
        if (!answer) {
            check(v == -7.0, "a refused text_to_value wrote its value", id);
            return;
        }
        check(v >= 0.0 && v <= 1.0 && double(float(v)) == v, "a text read as no parameter value", v);
        checkDigitsReadBack(id, textOfValue(id, v));
    }

    // ---- state

    std::vector<unsigned char> expectedState() const {
        std::vector<unsigned char> bytes(4 * kParameters);
        std::memcpy(bytes.data(), values_.data(), bytes.size());
        return bytes;
    }

    // A stream's behaviour: a byte of calls' size (0x40: unlimited; else
    // the low six bits, 0 making a stream that moves nothing), a byte after
    // which it fails (0xFF never), and a byte of flags.
    struct Behaviour {
        std::size_t perCall, failAt;
        bool overclaim, noFunction, noStream;
    };
    static Behaviour behaviourOf(FuzzInput& in, ClapMemoryStream& stream) {
        const std::uint8_t size = in.byte(), fail = in.byte(), flags = in.byte();
        Behaviour b{(size & 0x40) != 0 ? std::numeric_limits<std::size_t>::max() : std::size_t(size & 0x3F),
                    fail == 0xFF ? std::numeric_limits<std::size_t>::max() : std::size_t(fail), (flags & 1) != 0,
                    flags % 16 == 14, flags % 16 == 15};
        stream.perCall = b.perCall;
        stream.failAt = b.failAt;
        stream.overclaim = b.overclaim;
        return b;
    }

    void save(FuzzInput& in) {
        ClapMemoryStream stream;
        const Behaviour b = behaviourOf(in, stream);
        clap_ostream out = stream.output();
        if (b.noFunction) out.write = nullptr;
        const bool answer = plugin_->state->save(p(), b.noStream ? nullptr : &out);
        const bool expected = !b.noFunction && !b.noStream && b.perCall > 0 && b.failAt >= 40 && !b.overclaim;
        check(answer == expected, expected ? "a save through a sound stream failed" : "a save through a failing stream succeeded");
        if (answer && stream.bytes != expectedState()) {
            std::fprintf(stderr, "saved %s, expected %s\n", hex(stream.bytes).c_str(), hex(expectedState()).c_str());
            fail("the state saved is not the values held");
        }
    }

    void load(FuzzInput& in) {
        // The content: the values held with some bytes replaced, or any bytes.
        std::vector<unsigned char> content;
        const std::uint8_t source = in.byte();
        if (source < 0x80) {
            content = expectedState();
            for (int n = source % 8; n > 0; --n) content[in.byte() % content.size()] = in.byte();
            if ((source & 0x40) != 0) content.push_back(in.byte());
            if ((source & 0x20) != 0) content.pop_back();
        } else {
            const std::vector<std::uint8_t> raw = in.bytes(source - 0x80);
            content.assign(raw.begin(), raw.end());
        }
        ClapMemoryStream stream(content);
        const Behaviour b = behaviourOf(in, stream);
        clap_istream input = stream.input();
        if (b.noFunction) input.read = nullptr;
        const bool answer = plugin_->state->load(p(), b.noStream ? nullptr : &input);
        const StateOutcome outcome = stateOutcome(content, b.failAt, b.overclaim);
        const bool expected = !b.noFunction && !b.noStream && b.perCall > 0 && outcome.loads;
        check(answer == expected, expected ? "a sound state was refused" : "a malformed stream was loaded",
              double(content.size()));
        check(stream.position <= outcome.reach, "the load read past the state", double(stream.position));
        if (!answer) return;
        for (int i = 0; i < kParameters; ++i) {
            float v;
            std::memcpy(&v, &content[std::size_t(4 * i)], 4);
            values_[std::size_t(i)] = limitedValue(v);
        }
        check(twin_->load(content), "the twin refused a state the instance took");
    }

    // ---- extensions, ports, entry and factory

    void extensions(FuzzInput& in) {
        const Text id = textOf(in, kIdentifiers, std::size(kIdentifiers));
        const void* answer = p()->get_extension(p(), id.c_str());
        bool known = false;
        for (const char* e : kExtensions) known = known || (!id.null && std::strcmp(id.c_str(), e) == 0);
        bool editor = false;
        for (const char* e : kEditorExtensions) editor = editor || (!id.null && std::strcmp(id.c_str(), e) == 0);
        check(editor || (answer != nullptr) == known, "get_extension answered wrongly for an identifier");
        if (answer != nullptr)
            check(answer == p()->get_extension(p(), id.c_str()), "an extension moved between two queries");
        if (!id.null && std::strcmp(id.c_str(), "clap.latency") == 0)
            check(static_cast<const clap_plugin_latency*>(answer)->get(p()) == 0, "latency is not 0");
        if (!id.null && std::strcmp(id.c_str(), "clap.tail") == 0)
            check(static_cast<const clap_plugin_tail*>(answer)->get(p()) == 0, "tail is not 0");
        p()->on_main_thread(p());
    }

    void ports(FuzzInput& in) {
        const std::uint8_t b = in.byte();
        const bool input = (b & 1) != 0, null = (b & 2) != 0;
        // Without bit 4 the index is 0 to 2, of which just 0 names a port. The same answers are
        // required for inputs and outputs, apart from the port's name.
        const std::uint32_t index = (b & 4) != 0 ? in.value<std::uint32_t>() : std::uint32_t(b >> 3) % 3;
        check(plugin_->ports->count(p(), input) == 1, "not one port a direction");
        auto info = std::make_unique<clap_audio_port_info>();
        std::memset(info.get(), 0x5A, sizeof *info);
        const bool answer = plugin_->ports->get(p(), index, input, null ? nullptr : info.get());
        check(answer == (!null && index == 0), "audio port get answered wrongly", index);
        if (!answer) return;
        check(info->id == 0 && info->channel_count == 2 && info->in_place_pair == 0 &&
                  info->flags == (CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS |
                                  CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE),
              "a port's info is wrong");
        check(info->port_type != nullptr && std::strcmp(info->port_type, CLAP_PORT_STEREO) == 0,
              "a port is not stereo");
        check(std::strcmp(info->name, input ? "Input" : "Output") == 0, "a port's name is wrong");
    }

    void entry(FuzzInput& in) {
        const clap_plugin_entry* e = ferrowind::testing::clapModule().entry();
        const std::uint8_t b = in.byte();
        // Nested inits, each with its deinit, around a factory query.
        const int depth = b % 3;
        // The module was initialised before fuzzing began. These extra inits are matched by as
        // many deinits at the end, so the outer one stays in force for the calls and inputs that
        // follow.
        for (int i = 0; i < depth; ++i)
            check(e->init((b & 4) != 0 ? "" : FERROWIND_CLAP_PATH), "a repeated init failed");
        const Text id = textOf(in, kIdentifiers, std::size(kIdentifiers));
        const void* factory = e->get_factory(id.c_str());
        const bool known = !id.null && std::strcmp(id.c_str(), CLAP_PLUGIN_FACTORY_ID) == 0;
        check((factory != nullptr) == known, "get_factory answered wrongly for an identifier");
        if (factory != nullptr) check(factory == clapFactory(), "another factory for the same identifier");
        for (int i = 0; i < depth; ++i) e->deinit();
    }

    // Creates a third instance beside the pair to test the factory's refusals and a short life
    // cycle. It is destroyed here and shares nothing with the model, so the values checked after
    // the step must be unaffected.
    void factory(FuzzInput& in) {
        const clap_plugin_factory* f = clapFactory();
        check(f->get_plugin_count(f) == 1, "not one plug-in");
        const std::uint8_t b = in.byte();
        const std::uint32_t index = (b & 1) != 0 ? in.value<std::uint32_t>() : std::uint32_t(b >> 1) % 3;
        const clap_plugin_descriptor* d = f->get_plugin_descriptor(f, index);
        check((d != nullptr) == (index == 0), "get_plugin_descriptor answered wrongly", index);
        if (d != nullptr)
            check(std::strcmp(d->id, kPluginId) == 0 && d->features != nullptr && d->name != nullptr,
                  "the descriptor is not the plug-in's");

        // A host of any version, or none, asking for any identifier.
        const std::uint8_t h = in.byte();
        clap_version version = CLAP_VERSION;
        if (h % 4 == 1) version = {0, 9, 0};
        // Any major version from the input; the plug-in must take hosts from 1 up and turn away 0,
        // as it does for the 0.9.0 of the line above.
        if (h % 4 == 2) version = {in.value<std::uint32_t>(), 0, 0};
        // Lives on the stack until the end of this method, so it outlasts the created instance,
        // which may keep the pointer it is given.
        const clap_host host = ferrowind::testing::makeHost(version);
        const bool noHost = h % 8 == 7;
        const Text id = textOf(in, kIdentifiers, std::size(kIdentifiers));
        const clap_plugin* created = f->create_plugin(f, noHost ? nullptr : &host, id.c_str());
        const bool expected = !noHost && version.major >= 1 && !id.null && std::strcmp(id.c_str(), kPluginId) == 0;
        check((created != nullptr) == expected, "create_plugin answered wrongly");
        if (created == nullptr) return;
        check(created->init(created), "a new instance's init failed");
        // Without this bit the instance is destroyed straight after init, so both the path with an
        // activation and the one without it are exercised.
        if ((h & 0x10) != 0) {
            check(created->activate(created, 48000.0, 1, 64), "a new instance did not activate");
            created->deactivate(created);
        }
        created->destroy(created);
    }

    std::unique_ptr<ClapInstance> plugin_, twin_;
    // The value the host expects for each parameter, changed by events and accepted states alone.
    // Being floats, they can be copied directly into the expected state.
    std::array<float, kParameters> values_{};
    // One pair of flags serves both instances, as the calls that change them are made on both or
    // on neither.
    bool active_ = false, processing_ = false;
    // The range of the last accepted activation. Before the first one it is 1 to 1, which gives
    // process() on an inactive instance a length to work with.
    std::uint32_t minFrames_ = 1, maxFrames_ = 1;
    int pushedBefore_ = 0;
};

}  // namespace

// A new session for each input keeps one input's values and audio state from reaching the next.
// The seed follows from the size alone, so a stored input repeats with the same noise, and the
// limit of 96 calls bounds the time one input can take.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    Session session(unsigned(size) * 2654435761u);
    for (int calls = 0; in.more() && calls < 96; ++calls) session.step(in);
    return 0;
}

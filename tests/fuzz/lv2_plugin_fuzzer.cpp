// The LV2 plug-in as a host drives it through its descriptor: instances at
// any rate with any feature list, connect_port at any time for any index
// (null, one of four audio buffers, one of eight control values; an input
// and an output may share a buffer, crossed or not; several controls may
// share a value), control values of any bits, activate and deactivate in
// any order, and runs of any length up to the buffers' size. Every run must
// give what the signal core itself gives for the same controls (each read
// once and limited, an unconnected one keeping its value), the same inputs
// (an unconnected one silent) and the same seeds, bit for bit: the outputs
// connected get it in their first frames, and nothing else in any buffer
// changes. A connected meter port holds a level no lower than the floor
// and never NaN. The audio stays sound.
//
// Input: byte 0 the first instance's rate (an index into the rates), then
// operations, each led by a byte:
//   below 0x80  connect_port: port (the byte modulo 24; 0x70 and up: a
//               32-bit index from the next bytes), then a byte choosing
//               null or a buffer (audio port), a control value (control
//               input) or a meter's value (meter output)
//   0x80-0xBF   set control value (low three bits): a byte indexing the
//               values below, or 0xF0 and up: four raw bytes
//   0xC0-0xDF   run: a byte of length (below 0x80 itself, below 0xE0 from
//               200 to 581, else two more bytes), a byte of input signal
//   0xE0-0xEF   activate (even) or deactivate (odd)
//   0xF0-0xF7   a new instance: a byte of rate, the feature list (low bits)
//   0xF8-0xFF   lv2_descriptor at any index, or extension_data
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_input.h"
#include "fuzz_values.h"
#include "lv2_host.h"
#include "lv2_oracle.h"
#include "support/signals.h"

using namespace ferrowind::fuzzing;
using ferrowind::testing::Lv2Oracle;

namespace {

namespace ports = ferrowind::lv2;

constexpr std::size_t kCapacity = 2048;  // frames in each audio buffer
constexpr int kBuffers = 4;
constexpr int kSlots = 8;

constexpr float kValues[] = {0.0f,  0.5f,  1.0f,           0.25f,          0.75f,  -0.0f, -1.0f, 2.0f,
                             1e-30f, 1e-45f, 0.99999994f,   1.00000012f,    0.1f,   0.9f,  3e38f,
                             __builtin_inff(), -__builtin_inff(), __builtin_nanf("")};

constexpr const char* kExtensions[] = {"http://lv2plug.in/ns/ext/state#interface",
                                       "http://lv2plug.in/ns/ext/worker#interface",
                                       "http://lv2plug.in/ns/ext/options#interface", ""};

const LV2_Feature kUnknownFeature = {"urn:ferrowind:fuzz:unknown", nullptr};
const LV2_Feature kHardRealTime = {"http://lv2plug.in/ns/lv2core#hardRTCapable", nullptr};
const LV2_Feature* const kSomeFeatures[] = {&kUnknownFeature, &kHardRealTime, nullptr};

const LV2_Feature* const* featuresOf(int choice) {
    switch (choice % 3) {
        case 0: return ferrowind::testing::kNoFeatures;
        case 1: return nullptr;
        default: return kSomeFeatures;
    }
}

bool isAudio(std::uint32_t port) { return port < ports::kFirstControl; }
bool isOutput(std::uint32_t port) { return port == ports::kOutputLeft || port == ports::kOutputRight; }
bool isMeter(std::uint32_t port) { return port >= ports::kFirstMeter && port < ports::kPortCount; }

// One instance and the host's side of it: what each port is connected to,
// and the oracle made from the same seeds.
class Host {
public:
    explicit Host(const LV2_Descriptor* descriptor) : d_(descriptor) {
        for (auto& b : buffers_) b.assign(kCapacity, 0.0f);
        slots_.assign(kSlots, 0.5f);
        meters_.assign(ports::kMeterCount, 0.0f);
    }
    ~Host() { close(); }

    void open(double rate, const LV2_Feature* const* features, unsigned seed) {
        close();
        std::srand(seed);
        handle_ = d_->instantiate(d_, rate, FERROWIND_LV2_BUNDLE "/", features);
        check(handle_ != nullptr, "instantiate returned null", rate);
        std::srand(seed);
        oracle_ = std::make_unique<Lv2Oracle>(rate);
        audio_.fill(-1);
        controls_.fill(-1);
        metered_.fill(false);
    }

    // target: -1 null, else a buffer (audio port), a slot (control input)
    // or the meter's own value (meter output).
    void connect(std::uint32_t port, int target) {
        void* data = nullptr;
        if (port < ports::kPortCount && target >= 0) {
            if (isAudio(port)) {
                // Two outputs never share a buffer: which one a host would hear is undefined.
                const std::uint32_t other = port == ports::kOutputLeft ? ports::kOutputRight : ports::kOutputLeft;
                if (isOutput(port) && audio_[other] == target) target = (target + 1) % kBuffers;
                data = buffers_[std::size_t(target)].data();
            } else if (isMeter(port)) {
                data = &meters_[port - ports::kFirstMeter];
            } else {
                data = &slots_[std::size_t(target)];
            }
        } else if (target >= 0) {
            data = buffers_[std::size_t(target) % kBuffers].data();  // ignored: no such port
        }
        d_->connect_port(handle_, port, data);
        if (port >= ports::kPortCount) return;
        if (isAudio(port))
            audio_[port] = data != nullptr ? target : -1;
        else if (isMeter(port))
            metered_[port - ports::kFirstMeter] = data != nullptr;
        else
            controls_[port - ports::kFirstControl] = data != nullptr ? target : -1;
    }

    void setSlot(int slot, float value) { slots_[std::size_t(slot)] = value; }
    void activate() {
        d_->activate(handle_);
        oracle_->activate();
    }
    void deactivate() { d_->deactivate(handle_); }

    void run(std::uint32_t frames, std::uint8_t signal) {
        for (int b = 0; b < kBuffers; ++b)
            for (std::size_t i = 0; i < kCapacity; ++i) buffers_[std::size_t(b)][i] = float(testSample(signal, b, i));
        const std::array<std::vector<float>, kBuffers> before = buffers_;

        const float* controls[ferrowind::kParameterCount];
        for (int i = 0; i < ferrowind::kParameterCount; ++i)
            controls[i] = controls_[std::size_t(i)] >= 0 ? &slots_[std::size_t(controls_[std::size_t(i)])] : nullptr;
        auto input = [&](std::uint32_t port) {
            return audio_[port] >= 0 ? before[std::size_t(audio_[port])].data() : nullptr;
        };
        std::vector<float> expected[2] = {std::vector<float>(frames), std::vector<float>(frames)};
        oracle_->run(controls, input(ports::kInputLeft), input(ports::kInputRight), expected[0].data(),
                     expected[1].data(), frames);

        d_->run(handle_, frames);

        for (int b = 0; b < kBuffers; ++b) {
            for (std::size_t i = 0; i < kCapacity; ++i) {
                float want = before[std::size_t(b)][i];
                for (int c = 0; c < 2; ++c)
                    if (audio_[ports::kOutputLeft + std::uint32_t(c)] == b && i < frames) want = expected[c][i];
                const float got = buffers_[std::size_t(b)][i];
                if (std::memcmp(&got, &want, 4) != 0) {
                    std::fprintf(stderr, "buffer %d frame %zu of a run of %u: expected bits 0x%08x, got 0x%08x\n", b,
                                 i, frames, ferrowind::testing::bitsOf(want), ferrowind::testing::bitsOf(got));
                    fail("a run differs from the signal core's, or wrote where it must not");
                }
            }
        }
        for (std::uint32_t m = 0; m < ports::kMeterCount; ++m) {
            const float level = meters_[m];
            if (metered_[m] && !(level >= ports::kMeterFloor)) {
                std::fprintf(stderr, "meter %s after a run of %u: %g (bits 0x%08x), below the floor or NaN\n",
                             ports::kMeterPorts[m].symbol, frames, double(level), ferrowind::testing::bitsOf(level));
                fail("a meter port holds no level");
            }
        }
        checkOutput<float>(expected[0], "left");
        checkOutput<float>(expected[1], "right");
    }

private:
    void close() {
        if (handle_ != nullptr) d_->cleanup(handle_);
        handle_ = nullptr;
    }

    const LV2_Descriptor* d_;
    LV2_Handle handle_ = nullptr;
    std::unique_ptr<Lv2Oracle> oracle_;
    std::array<std::vector<float>, kBuffers> buffers_;
    std::vector<float> slots_;  // on the heap, so that a read past them is seen
    std::array<int, 4> audio_{};
    std::array<int, ferrowind::kParameterCount> controls_{};
    std::vector<float> meters_;  // on the heap too
    std::array<bool, ports::kMeterCount> metered_{};
};

const LV2_Descriptor* descriptor() {
    static const LV2_Descriptor* const d = ferrowind::testing::lv2Descriptor();
    check(d != nullptr, "LV2 library or its descriptor not found");
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    descriptor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const unsigned seed = unsigned(size) * 2654435761u;
    Host host(descriptor());
    host.open(kSampleRates[in.byte() % std::size(kSampleRates)], ferrowind::testing::kNoFeatures, seed);
    int calls = 0;
    while (in.more() && calls++ < 64) {
        const std::uint8_t what = in.byte();
        if (what < 0x80) {
            const std::uint32_t port = what >= 0x70 ? in.bigEndianWord() : what % 24u;
            const std::uint8_t t = in.byte();
            int target;
            if (isMeter(port))
                target = t % 2 - 1;
            else if (port < ports::kPortCount && !isAudio(port))
                target = t % (kSlots + 1) - 1;
            else
                target = t % (kBuffers + 1) - 1;
            host.connect(port, target);
        } else if (what < 0xC0) {
            const std::uint8_t v = in.byte();
            float value;
            if (v >= 0xF0) {
                const std::uint32_t bits = in.littleEndianWord();
                std::memcpy(&value, &bits, 4);
            } else {
                value = kValues[v % std::size(kValues)];
            }
            host.setSlot(what % kSlots, value);
        } else if (what < 0xE0) {
            const std::uint8_t f = in.byte();
            std::uint32_t frames;
            if (f < 0x80)
                frames = f;
            else if (f < 0xE0)
                frames = 200u + (f - 0x80u) * 4u;
            else
                frames = ((std::uint32_t(in.byte()) << 8) | in.byte()) % std::uint32_t(kCapacity + 1);
            host.run(frames, in.byte());
        } else if (what < 0xF0) {
            if ((what & 1) == 0)
                host.activate();
            else
                host.deactivate();
        } else if (what < 0xF8) {
            host.open(kSampleRates[in.byte() % std::size(kSampleRates)], featuresOf(what), seed + unsigned(calls));
        } else if ((what & 1) == 0) {
            const std::uint32_t index = in.bigEndianWord() >> (in.byte() % 32);
            const LV2_Descriptor* d = ferrowind::testing::lv2Entry()(index);
            check((d != nullptr) == (index == 0), "lv2_descriptor answered wrongly for an index", index);
            if (d != nullptr) check(std::strcmp(d->URI, ferrowind::lv2::kPluginUri) == 0, "another URI at index 0");
        } else {
            const char* uri = kExtensions[in.byte() % std::size(kExtensions)];
            check(descriptor()->extension_data(uri) == nullptr, "an extension is offered");
        }
    }
    return 0;
}

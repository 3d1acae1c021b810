// Any event list a host hands to process: parameter values at any time, in
// any order, for any parameter, with any value bits, among events of every
// other type, space and size. The block must equal the same block processed
// by a twin instance (same noise words) in pieces cut by hand where each
// parameter value takes effect, with the value flushed between the pieces;
// afterwards every parameter holds the last value sent for it, limited into
// 0..1; nothing past the block is written and the output stays sound.
//
// Input: byte 0 picks the sample size (bit 0) and in-place buffers (bit 1);
// bytes 1-2 the frame count (0 to 511; longer blocks only cost time). Then events, each led by a byte:
// below 0xC0 a parameter value (time, 32-bit identifier bits, 64-bit value
// bits from the next bytes), otherwise an event of any header (size, time,
// space and type from the next bytes; its body, as long as its size, zeros).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "clap_fuzz_host.h"
#include "core/parameter_table.h"
#include "fuzz_input.h"
#include "fuzz_values.h"

using namespace ferrowind::fuzzing;
using namespace ferrowind::clap;
using ferrowind::testing::ClapInstance;
using ferrowind::testing::EventList;

namespace {

constexpr std::size_t kGuard = 8;

// The frame where each applied value takes effect, in list order.
struct Applied {
    std::uint32_t at;
    clap_id id;
    double value;
};

template <class T>
void run(FuzzInput& in, std::uint32_t frames, bool inPlace) {
    EventList events;
    std::vector<Applied> applied;
    std::uint32_t position = 0;
    while (in.more() && events.size() < 128) {
        const auto lead = in.value<std::uint8_t>();
        if (lead < 0xC0) {
            const std::uint32_t time = in.value<std::uint16_t>() % 1024u;
            const clap_id id = lead < 0x80 ? clap_id(in.value<std::uint8_t>() % 12) : in.value<std::uint32_t>();
            const double value = lead % 4 == 0 ? in.value<double>() : double(in.value<std::uint16_t>()) / 65535.0;
            events.parameter(time, id, value);
            if (id < 10) {
                position = std::min(frames, std::max(time, position));
                applied.push_back({position, id, value});
            }
        } else {
            clap_event_header header{};
            header.size = in.value<std::uint8_t>();
            header.time = in.value<std::uint16_t>();
            header.space_id = lead & 1 ? in.value<std::uint16_t>() : CLAP_CORE_EVENT_SPACE_ID;
            header.type = in.value<std::uint8_t>() % 16;
            // A well-formed parameter value needs its whole record; these never are one.
            if (header.space_id == CLAP_CORE_EVENT_SPACE_ID && header.type == CLAP_EVENT_PARAM_VALUE &&
                header.size >= sizeof(clap_event_param_value))
                header.size = sizeof(clap_event_param_value) - 1;
            std::vector<unsigned char> bytes(std::max<std::size_t>(header.size, sizeof header), 0);
            std::memcpy(bytes.data(), &header, sizeof header);
            events.addBytes(bytes.data(), bytes.size());
        }
    }

    const unsigned seed = frames * 7919u + unsigned(events.size());
    std::srand(seed);
    ClapInstance plugin(clapFactory());
    std::srand(seed);
    ClapInstance twin(clapFactory());
    check(plugin.activate(48000, 1, 512) && twin.activate(48000, 1, 512), "activate failed");

    std::vector<T> input[2], output[2], expected[2];
    for (int c = 0; c < 2; ++c) {
        input[c].resize(frames + kGuard);
        for (std::size_t i = 0; i < input[c].size(); ++i) input[c][i] = T((int(i * 37 + c * 11) % 200) - 100) / T(100);
        output[c].assign(frames + kGuard, T(7));
        expected[c].assign(frames + kGuard, T(7));
    }
    // The twin reads its own copy, which also keeps the input as it was.
    std::vector<T> twinInput[2] = {input[0], input[1]};
    T* inputs[2] = {input[0].data(), input[1].data()};
    T* outputs[2] = {output[0].data(), output[1].data()};
    if (inPlace) {
        outputs[0] = inputs[0];
        outputs[1] = inputs[1];
    }
    check(plugin.process(inputs, outputs, frames, events) == CLAP_PROCESS_CONTINUE, "process failed", frames);

    std::uint32_t done = 0;
    auto twinRange = [&](std::uint32_t end) {
        if (end <= done) return;
        T* i[2] = {twinInput[0].data() + done, twinInput[1].data() + done};
        T* o[2] = {expected[0].data() + done, expected[1].data() + done};
        check(twin.process(i, o, end - done) == CLAP_PROCESS_CONTINUE, "the twin's process failed");
        done = end;
    };
    for (const Applied& a : applied) {
        twinRange(a.at);
        twin.set(a.id, a.value);
    }
    twinRange(frames);

    for (int c = 0; c < 2; ++c) {
        const T* got = inPlace ? inputs[c] : outputs[c];
        for (std::uint32_t i = 0; i < frames; ++i)
            check(std::memcmp(&got[i], &expected[c][i], sizeof(T)) == 0, "the block differs from the pieces cut by hand", i);
        checkOutput(std::span<const T>(got, frames), c == 0 ? "left" : "right");
        for (std::size_t i = frames; i < frames + kGuard; ++i) {
            const T past = inPlace ? twinInput[c][i] : T(7);
            check(std::memcmp(&got[i], &past, sizeof(T)) == 0, "a sample past the block was written", double(i));
        }
    }
    float last[10];
    for (int i = 0; i < ferrowind::kParameterCount; ++i) last[i] = 0.5f;
    for (const Applied& a : applied) last[a.id] = storedValue(a.value);
    for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) {
        const float now = static_cast<float>(plugin.value(id));
        check(std::memcmp(&now, &last[id], 4) == 0, "a parameter does not hold the last value sent", id);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    FuzzInput in(data, size);
    const auto flags = in.value<std::uint8_t>();
    const std::uint32_t frames = in.value<std::uint16_t>() % 512u;
    if (flags & 1)
        run<double>(in, frames, (flags & 2) != 0);
    else
        run<float>(in, frames, (flags & 2) != 0);
    return 0;
}

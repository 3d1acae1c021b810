// Any parameter changes a host hands to the process call: queues for any
// identifier, any number of points at any offsets with any values, blocks
// of any length, or none. Each value stored afterwards is the one it was
// or the limited value of one of its points, within 0..1; no sample outside
// the block is touched; the audio stays sound; and the same changes given
// to a twin split into a call without samples and a block without changes
// leave the same values.
//
// Input (past its end, zeros): two bytes of block length (0 to 1023) and
// sample size, then queues:
//   one byte of identifier (above 11 wraps; 10 and 11 are not parameters),
//   one byte of point count (0 to 15, the top bit: the queue's points fail),
//   then per point four bytes of offset (signed, little-endian) and eight
//   bytes of value (a raw double: NaN, infinities and all).
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/parameter_table.h"
#include "fuzz_input.h"
#include "vst3_fuzz_host.h"

using namespace ferrowind::fuzzing;
using namespace ferrowind::vst3;
using ferrowind::testing::MemoryStream;
using ferrowind::testing::ParameterChanges;
using ferrowind::testing::Plugin;

namespace {

float limited(double v) {
    if (!(v >= 0.0)) return 0.0f;
    return v <= 1.0 ? float(v) : 1.0f;
}

std::vector<float> stateOf(Plugin& plugin) {
    MemoryStream out;
    check(plugin.component->getState(&out) == kResultOk && out.bytes.size() == 40, "getState did not give 40 bytes");
    std::vector<float> v(10);
    std::memcpy(v.data(), out.bytes.data(), 40);
    return v;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vst3Factory();
    FuzzInput input(data, size);
    const std::uint8_t low = input.byte(), high = input.byte();
    const int frames = (low | (high << 8)) & 0x3FF;
    const bool isDouble = (high & 0x80) != 0;
    ParameterChanges changes(256);
    while (input.more() && changes.queues.size() < 200) {
        auto& queue = changes.addQueue(ParamID(input.byte() % 12));
        const std::uint8_t count = input.byte();
        queue.failPoints = (count & 0x80) != 0;
        for (int p = 0; p < (count & 0x0F) && input.more(); ++p) {
            const auto offset = static_cast<std::int32_t>(input.littleEndianWord());
            const std::vector<std::uint8_t> bits = input.bytes(8);
            double value = 0.0;
            if (!bits.empty()) std::memcpy(&value, bits.data(), bits.size());
            queue.points.emplace_back(offset, value);
        }
    }

    Plugin plugin;
    check(plugin.ready(), "no instance");
    plugin.start(44100, isDouble ? kSample64 : kSample32);
    const std::vector<float> before = stateOf(plugin);

    // The block sits in buffers of exactly its length, with a guard beyond.
    constexpr int kGuard = 8;
    const std::size_t length = std::size_t(frames) + kGuard;
    std::vector<float> f[2] = {std::vector<float>(length, 0.5f), std::vector<float>(length, -0.5f)};
    std::vector<double> d[2] = {std::vector<double>(length, 0.5), std::vector<double>(length, -0.5)};
    tresult answer;
    if (isDouble) {
        double* io[2] = {d[0].data(), d[1].data()};
        answer = plugin.process(io, io, frames, 2, &changes);
    } else {
        float* io[2] = {f[0].data(), f[1].data()};
        answer = plugin.process(io, io, frames, 2, &changes);
    }
    check(answer == kResultOk, "process refused the changes", double(answer));
    for (int c = 0; c < 2; ++c) {
        for (int i = frames; i < frames + kGuard; ++i) {
            const double guard = isDouble ? d[c][std::size_t(i)] : double(f[c][std::size_t(i)]);
            check(guard == (c == 0 ? 0.5 : -0.5), "a sample past the block was written", i);
        }
        const char* channel = c == 0 ? "left" : "right";
        if (isDouble)
            checkOutput(std::span<const double>(d[c].data(), std::size_t(frames)), channel);
        else
            checkOutput(std::span<const float>(f[c].data(), std::size_t(frames)), channel);
    }

    const std::vector<float> after = stateOf(plugin);
    for (int i = 0; i < ferrowind::kParameterCount; ++i) {
        bool known = sameBits(after[std::size_t(i)], before[std::size_t(i)]);
        for (const auto& q : changes.queues)
            if (q.id == ParamID(i) && !q.failPoints)
                for (const auto& point : q.points) known = known || sameBits(after[std::size_t(i)], limited(point.second));
        check(known, "a value that no point gave", i);
        check(after[std::size_t(i)] >= 0.0f && after[std::size_t(i)] <= 1.0f, "value outside 0..1", after[std::size_t(i)]);
    }

    // Where the block ends makes no difference to the values left in force.
    Plugin twin;
    check(twin.ready(), "no twin");
    check(twin.flush(&changes) == kResultOk, "a call without samples was refused");
    const std::vector<float> flushed = stateOf(twin);
    for (int i = 0; i < ferrowind::kParameterCount; ++i)
        check(sameBits(flushed[std::size_t(i)], after[std::size_t(i)]), "a flush left other values than a block", i);

    processChecked(plugin, 32);
    plugin.stop();
    return 0;
}

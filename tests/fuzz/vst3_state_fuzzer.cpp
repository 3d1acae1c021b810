// Any bytes a host hands to IComponent::setState or to the controller's
// setComponentState, through streams that give them in pieces, fail, or
// misreport their counts. The state rule (core/parameter_state.h) decides: a
// stream that gives the band values and a well-formed rest restores them,
// each value limited into 0..1, and is left just past the state (what was
// read of the host's bytes after it is given back); anything else is refused
// and changes nothing; processing stays sound.
//
// Input: one byte of stream behaviour, then the stream's contents.
//   bits 0-2  piece size: 0 all at once, k: at most 2^(k-1) bytes a call
//   bit 3     the stream never sets its counts
//   bit 4     the stream reports one byte more than it moved (a lie the
//             plug-in cannot always see: it may take or refuse the state)
//   bit 5     every read fails
//   bit 6     the controller's copy rather than the component
#include <cstdint>
#include <cstring>
#include <vector>

#include <algorithm>
#include <span>

#include "core/parameter_state.h"
#include "fuzz_input.h"
#include "vst3_fuzz_host.h"

using namespace ferrowind::fuzzing;
using namespace ferrowind::vst3;
using ferrowind::testing::MemoryStream;
using ferrowind::testing::Plugin;

namespace {

float limited(float v) {
    if (!(v >= 0.0f)) return 0.0f;
    return v <= 1.0f ? v : 1.0f;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

// The ten values as the component holds them, or as the controller does.
std::vector<float> valuesOf(Plugin& plugin, bool controller) {
    std::vector<float> v(10);
    if (controller) {
        for (ParamID id = 0; id < ParamID(ferrowind::kParameterCount); ++id) v[id] = float(plugin.controller->getParamNormalized(id));
        return v;
    }
    MemoryStream out;
    // The band values first, then the added controls' extension where a
    // loaded state set one away from its default.
    check(plugin.component->getState(&out) == kResultOk && out.bytes.size() >= 40, "getState gave fewer than 40 bytes");
    std::memcpy(v.data(), out.bytes.data(), 40);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vst3Factory();
    Plugin plugin;
    check(plugin.ready(), "no instance");
    FuzzInput input(data, size);
    const std::uint8_t mode = input.byte();
    const bool controller = (mode & 0x40) != 0;
    MemoryStream stream(input.rest());
    const int piece = mode & 7;
    stream.pieceSize = piece == 0 ? 0 : 1 << (piece - 1);
    stream.leaveCountsAlone = (mode & 0x08) != 0;
    stream.overReport = (mode & 0x10) != 0 ? 1 : 0;
    stream.failReads = (mode & 0x20) != 0;

    const std::vector<float> before = valuesOf(plugin, controller);
    const tresult answer =
        controller ? plugin.controller->setComponentState(&stream) : plugin.component->setState(&stream);
    const std::vector<float> after = valuesOf(plugin, controller);
    const bool lying = stream.overReport != 0;
    const std::span<const unsigned char> given(stream.bytes);
    ferrowind::StateValues ruled;
    const bool wellFormed = ferrowind::loadState(given, ruled) == ferrowind::StateLoad::loaded;
    const std::size_t extent =
        ferrowind::stateExtent(given.first(std::min(given.size(), ferrowind::kStateHeadSize)));
    const bool whole = wellFormed && !stream.leaveCountsAlone && !lying && !stream.failReads;
    check(lying || (answer == kResultOk) == whole, "a state was taken or refused wrongly", double(answer));
    check(lying || stream.position <= std::max(extent, ferrowind::kStateSize), "read past the state",
          double(stream.position));
    if (whole) check(stream.position == extent, "not left just past the state", double(stream.position));
    for (int i = 0; i < ferrowind::kParameterCount; ++i) {
        if (lying && answer == kResultOk) {
            // Whatever the stream claimed; only the limits hold.
        } else if (whole) {
            float stored;
            std::memcpy(&stored, stream.bytes.data() + 4 * i, 4);
            check(sameBits(after[std::size_t(i)], limited(stored)), "value not restored as limited", i);
        } else {
            check(sameBits(after[std::size_t(i)], before[std::size_t(i)]), "a refused state changed a value", i);
        }
        check(after[std::size_t(i)] >= 0.0f && after[std::size_t(i)] <= 1.0f, "value outside 0..1", after[std::size_t(i)]);
    }
    plugin.start(48000);
    // A loaded state may raise the trim and the output level to +24 dB each.
    processChecked(plugin, 64, nullptr, ferrowind::testing::kControlledOutputBound);
    plugin.stop();
    return 0;
}

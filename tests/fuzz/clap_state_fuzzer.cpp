// Any bytes a host's stream hands to the state's load, cut into reads of any
// size, failing at any point or claiming more than it gave. The state rule
// (core/parameter_state.h) decides: the band values are the first bytes,
// each limited into 0..1, and bytes after them that are not an extension are
// ignored; a stream shorter than the band values, failing or over-claiming
// within the state, or an extension cut short, is refused with nothing
// changed. The stream is read no further than the state. Saving then gives
// back the values' bytes, and processing stays sound.
//
// Input: byte 0 chooses the read size (1 + its low six bits, or as much as
// asked when 0x40 is set), byte 1 the count of bytes after which the stream
// fails (0xFF: never), bit 0 of byte 2 makes it claim more than it gave; the
// rest is the stream's content.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "clap_fuzz_host.h"
#include "core/parameter_state.h"
#include "support/signals.h"

using namespace ferrowind::fuzzing;
using ferrowind::testing::ClapInstance;
using ferrowind::testing::ClapMemoryStream;
using ferrowind::testing::bitsOf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    ClapInstance plugin(clapFactory());
    check(plugin.plugin != nullptr && plugin.initialised && plugin.state != nullptr, "no instance with state");
    for (ferrowind::clap::clap_id id = 0; id < ferrowind::clap::clap_id(ferrowind::kParameterCount); ++id) plugin.set(id, 0.0625 * (id + 1));
    const std::vector<unsigned char> before = plugin.save();
    check(before.size() == 40, "the state saved is not 40 bytes", double(before.size()));

    ClapMemoryStream stream(std::vector<unsigned char>(data + 3, data + size));
    if ((data[0] & 0x40) == 0) stream.perCall = 1 + (data[0] & 0x3F);
    if (data[1] != 0xFF) stream.failAt = data[1];
    stream.overclaim = (data[2] & 1) != 0;
    const std::size_t content = size - 3;
    const StateOutcome outcome = stateOutcome(stream.bytes, stream.failAt, stream.overclaim);

    const ferrowind::clap::clap_istream in = stream.input();
    const bool loaded = plugin.state->load(plugin.plugin, &in);
    check(loaded == outcome.loads, outcome.loads ? "a good state was refused" : "a malformed stream was loaded",
          double(content));
    check(stream.position <= outcome.reach, "the load read past the state", double(stream.position));

    // The band values, then the added controls' extension where a loaded
    // state set one away from its default: what the state rule writes for
    // the values it reads back from it.
    const std::vector<unsigned char> after = plugin.save();
    ferrowind::StateValues saved;
    check(ferrowind::loadState(std::span<const unsigned char>(after), saved) == ferrowind::StateLoad::loaded,
          "the state saved does not load", double(after.size()));
    unsigned char again[ferrowind::kMaxStateSize];
    check(ferrowind::saveState(saved, again) == after.size() && std::memcmp(again, after.data(), after.size()) == 0,
          "the state saved is not the state rule's bytes", double(after.size()));
    for (int i = 0; i < ferrowind::kParameterCount; ++i) {
        float now, then, given;
        std::memcpy(&now, &after[4 * i], 4);
        std::memcpy(&then, &before[4 * i], 4);
        if (loaded) {
            std::memcpy(&given, data + 3 + 4 * i, 4);
            check(bitsOf(now) == bitsOf(ferrowind::limitParameter(given)), "a value not restored as limited", i);
        } else {
            check(bitsOf(now) == bitsOf(then), "a refused stream changed a value", i);
        }
        check(bitsOf(static_cast<float>(plugin.value(ferrowind::clap::clap_id(i)))) == bitsOf(now),
              "get_value differs from the state", i);
    }

    check(plugin.activate(44100, 1, 64), "activate failed");
    float left[64], right[64];
    for (int i = 0; i < 64; ++i) {
        left[i] = (i % 7) * 0.25f - 0.75f;
        right[i] = -left[i];
    }
    float* io[2] = {left, right};
    check(plugin.process(io, io, 64) == ferrowind::clap::CLAP_PROCESS_CONTINUE, "process failed");
    // A loaded state may raise the trim and the output level to +24 dB each.
    checkOutput<float>(left, "left", ferrowind::testing::kControlledOutputBound);
    checkOutput<float>(right, "right", ferrowind::testing::kControlledOutputBound);
    return 0;
}

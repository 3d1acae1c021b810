// The CLAP module the CLAP fuzzers drive (FERROWIND_CLAP_PATH from the
// build), opened and initialised once and before fuzzing starts, so that
// libFuzzer sees its coverage counters from the first input on.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "clap_test_host.h"
#include "core/parameter_state.h"
#include "fuzz_checks.h"

namespace ferrowind::fuzzing {

// What loading a stream holding these bytes must give, for a stream that
// fails once failAt bytes are read or claims more than it gave: a stream is
// read in the state's parts (the band values, the extension's head, the
// rest of the extension), each until it is in or the stream ends, and no
// further than the state; the state rule decides on what was read.
struct StateOutcome {
    bool loads;         // the load must answer true, and false otherwise
    std::size_t reach;  // the stream is read no further than this
};

inline StateOutcome stateOutcome(const std::vector<unsigned char>& content, std::size_t failAt, bool overclaim) {
    const std::span<const unsigned char> all(content);
    const std::size_t extent = stateExtent(all.first(std::min(content.size(), kStateHeadSize)));
    // The last part asked for ends here; past the content, the reader
    // meets the stream's end (or its failure) with one more read.
    const std::size_t want = extent <= kStateReadLimit ? std::max(extent, kStateHeadSize) : kStateHeadSize;
    const std::size_t reach = std::min(content.size(), want);
    StateValues values;
    const bool wellFormed = loadState(all, values) == StateLoad::loaded;
    const bool streamHolds = !overclaim && (failAt > reach || (failAt == reach && content.size() >= want));
    return {wellFormed && streamHolds, reach};
}

inline const clap::clap_plugin_factory* clapFactory() {
    const clap::clap_plugin_factory* factory = ferrowind::testing::clapFactory();
    check(factory != nullptr, "CLAP module, entry or factory not found");
    return factory;
}

}  // namespace ferrowind::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ferrowind::fuzzing::clapFactory();
    return 0;
}

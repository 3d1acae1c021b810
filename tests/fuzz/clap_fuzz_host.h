// The CLAP module the CLAP fuzzers drive (FERROWIND_CLAP_PATH from the
// build), opened and initialised once and before fuzzing starts, so that
// libFuzzer sees its coverage counters from the first input on.
#pragma once

#include "clap_test_host.h"
#include "fuzz_checks.h"

namespace ferrowind::fuzzing {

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

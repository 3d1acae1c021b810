// The plug-in library the VST fuzzers drive, the test host's, opened once and
// before fuzzing starts, so that libFuzzer sees its coverage counters from
// the first input on.
#pragma once

#include "fuzz_checks.h"
#include "support/vst_test_host.h"

namespace ferrowind::fuzzing {

inline VstPluginMainProc pluginEntry() {
    static const VstPluginMainProc pluginMain = testing::pluginEntry();
    check(pluginMain != nullptr, "plug-in library or entry not found");
    return pluginMain;
}

}  // namespace ferrowind::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ferrowind::fuzzing::pluginEntry();
    return 0;
}

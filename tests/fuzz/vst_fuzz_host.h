// The plug-in library the VST fuzzers drive (FERROWIND_VST_PATH from the
// build), opened once and before fuzzing starts, so that libFuzzer sees its
// coverage counters from the first input on.
#pragma once

#include "fuzz_checks.h"
#include "host/plugin_library.h"
#include "platform/vst2/opcodes.h"

namespace ferrowind::fuzzing {

inline VstPluginMainProc pluginEntry() {
    static ferrowind::testing::PluginLibrary library(FERROWIND_VST_PATH);
    static VstPluginMainProc pluginMain = library.entry("VSTPluginMain");
    check(pluginMain != nullptr, "plug-in library or entry not found");
    return pluginMain;
}

}  // namespace ferrowind::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ferrowind::fuzzing::pluginEntry();
    return 0;
}

// The module's exported entries: GetPluginFactory everywhere, ModuleEntry and
// ModuleExit on Linux, InitDll and ExitDll on Windows. Hosts call the entry
// right after loading the module and the exit right before unloading it;
// neither has work to do here, but nested pairs are counted so that a
// surplus exit answers false. [control thread: whichever loads the module]
#include <atomic>

#include "vst3/factory.h"

#if defined(_WIN32)
#define FERROWIND_EXPORT  // exports.def names the entries
#else
#define FERROWIND_EXPORT __attribute__((visibility("default")))
#endif

namespace {

std::atomic<int> entered{0};

bool enter() {
    entered.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool leave() {
    int count = entered.load(std::memory_order_relaxed);
    while (count > 0 && !entered.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
    }
    return count > 0;
}

}  // namespace

extern "C" {

FERROWIND_EXPORT ferrowind::vst3::IPluginFactory* PLUGIN_API GetPluginFactory() {
    return ferrowind::vst3::pluginFactory();
}

#if defined(_WIN32)
FERROWIND_EXPORT bool InitDll() { return enter(); }
FERROWIND_EXPORT bool ExitDll() { return leave(); }
#else
// The argument is the host's dlopen handle; nothing needs it.
FERROWIND_EXPORT bool ModuleEntry(void*) { return enter(); }
FERROWIND_EXPORT bool ModuleExit() { return leave(); }
#endif

}  // extern "C"

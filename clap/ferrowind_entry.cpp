// The module's one export, clap_entry, and the factory behind it.
#include <cstring>

#include "clap/descriptor.h"
#include "clap/ferrowind_clap.h"

namespace ferrowind::clap {
namespace {

// The module sets nothing up, so init and deinit may come in any number and
// order (some hosts call init again before deinit); each init succeeds.
// [no other call into the module at the same time]
bool CLAP_ABI entryInit(const char*) { return true; }
void CLAP_ABI entryDeinit() {}

// [thread-safe]
std::uint32_t CLAP_ABI pluginCount(const clap_plugin_factory*) { return 1; }
const clap_plugin_descriptor* CLAP_ABI pluginDescriptor(const clap_plugin_factory*, std::uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
// The identifier must match whole; a host of another major version (or none)
// gets nothing. The host is not called from here; the instance keeps it
// for its editor.
const clap_plugin* CLAP_ABI createPlugin(const clap_plugin_factory*, const clap_host* host, const char* id) {
    if (host == nullptr || !clap_version_is_compatible(host->clap_version) || id == nullptr ||
        std::strcmp(id, kPluginId) != 0)
        return nullptr;
    return Instance::create(host);
}
constexpr clap_plugin_factory kFactory = {pluginCount, pluginDescriptor, createPlugin};

// [thread-safe]
const void* CLAP_ABI entryFactory(const char* id) {
    return id != nullptr && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}

}  // namespace
}  // namespace ferrowind::clap

#if defined(_WIN32)
#define FERROWIND_EXPORT  // exports.def names it
#else
#define FERROWIND_EXPORT __attribute__((visibility("default")))
#endif

// A constant record, statically initialised: hosts read it before any call.
// Declared extern first, as a const object would otherwise stay internal.
extern "C" {
FERROWIND_EXPORT extern const ferrowind::clap::clap_plugin_entry clap_entry;
const ferrowind::clap::clap_plugin_entry clap_entry = {
    ferrowind::clap::CLAP_VERSION,
    ferrowind::clap::entryInit,
    ferrowind::clap::entryDeinit,
    ferrowind::clap::entryFactory,
};
}

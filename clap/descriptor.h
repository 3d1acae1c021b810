// Who the plug-in is, as the factory and every instance describe it.
#pragma once

#include "core/identity.h"
#include "platform/clap/plugin.h"

namespace ferrowind::clap {

inline constexpr const char* kPluginId = identity::kClapId;

// Valid for the life of the module, as the factory's descriptors must be.
extern const clap_plugin_descriptor kDescriptor;

}  // namespace ferrowind::clap

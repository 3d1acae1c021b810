// Who the plug-in is, as the factory and every instance describe it.
#pragma once

#include "platform/clap/plugin.h"

namespace ferrowind::clap {

inline constexpr char kPluginId[] = "com.mossbridge.ferrowind";

// Valid for the life of the module, as the factory's descriptors must be.
extern const clap_plugin_descriptor kDescriptor;

}  // namespace ferrowind::clap

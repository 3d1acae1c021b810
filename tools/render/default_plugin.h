// Where the Ferrowind plug-in is found when no --plugin is given: beside the
// running program, as the build lays it out, or as installed (lib/vst/).
#pragma once

#include <string>

namespace ferrowind::render {

// Throws RenderError naming the places looked at when none holds it.
std::string defaultPluginPath();

}  // namespace ferrowind::render

#include "tools/render/default_plugin.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "tools/render/render_error.h"

namespace ferrowind::render {

std::string defaultPluginPath() {
#ifdef FERROWIND_PLUGIN_FILE_NAME
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) throw RenderError("cannot find this program's own path to look for the plug-in: give --plugin PATH");
    const fs::path here = program.parent_path();
    // The installed layout first: installed in /usr/bin, the build tree's
    // place would be /usr/lib/Ferrowind.so, which no host searches and which
    // must not win over the plug-in in /usr/lib/vst/.
    const std::vector<fs::path> candidates = {
        here / ".." / "lib" / "vst" / FERROWIND_PLUGIN_FILE_NAME,
        here / FERROWIND_PLUGIN_BUILD_PATH,  // the build tree, relative to the program
        here / FERROWIND_PLUGIN_FILE_NAME,
    };
    std::string looked;
    for (const auto& candidate : candidates) {
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
        looked += (looked.empty() ? "" : ", ") + inQuotes(candidate.lexically_normal().string());
    }
    throw RenderError("the Ferrowind plug-in is not installed beside this program (looked for " + looked +
                      "): give --plugin PATH");
#else
    throw RenderError("this build has no Ferrowind plug-in to use by default: give --plugin PATH");
#endif
}

}  // namespace ferrowind::render

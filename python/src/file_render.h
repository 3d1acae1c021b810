// ferrowind.render_file: one audio file through a Processor, on the
// renderer's own file layer (its command line's checks, the refusals of
// files in two roles, libsndfile input, atomic output, the level tools).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "tools/render/command_line.h"
#include "tools/render/level_tools.h"

namespace ferrowind::python {

struct FileRender {
    std::int64_t frames = 0;
    int sampleRate = 0;
    int channels = 0;
    std::optional<render::LoudnessMatch> loudness;
};

// The renderer's command line after its program name, parsed. Throws
// render::UsageError.
render::Options parseArguments(const std::vector<std::string>& arguments);

// 'arguments' are the renderer's, INPUT and OUTPUT among them, of the forms
// that render one file (the caller builds them); 'values' the parameters to
// set, index order. Throws render::UsageError for malformed options and
// render::RenderError for what could not be done; the output is then not
// written. [any thread; the caller has released the interpreter's lock]
FileRender renderFile(const std::vector<std::string>& arguments,
                      const std::array<std::optional<float>, kParameterCount>& values, std::uint32_t seed,
                      bool progress);

}  // namespace ferrowind::python

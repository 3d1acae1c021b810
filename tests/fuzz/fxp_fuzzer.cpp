// Any bytes given to the renderer as a .fxp program file. The reader either
// refuses them with its error or gives a preset that writes back to the same
// bytes (for well-formed files the two forms are canonical).
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz_checks.h"
#include "tools/render/preset_file.h"
#include "tools/render/render_error.h"

using namespace ferrowind::fuzzing;
using namespace ferrowind::render;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A block of exactly the file's size, so a read past it is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    Preset preset;
    try {
        preset = parsePreset(std::span<const std::uint8_t>(bytes.data(), bytes.size()), "fuzz.fxp");
    } catch (const RenderError&) {
        return 0;
    }
    if (preset.form == PresetForm::Chunk) {
        check(preset.parameters.empty(), "chunk form with parameter values");
    } else {
        check(preset.parameters.size() == std::size_t(preset.parameterCount), "parameter count differs",
              double(preset.parameterCount));
        for (float v : preset.parameters) check(v >= 0.0f && v <= 1.0f, "parameter outside 0..1", v);
    }
    check(preset.programName.size() <= 27, "program name too long", double(preset.programName.size()));
    // What was read writes back, and reads again as the same preset.
    const std::vector<std::uint8_t> again = serializePreset(preset);
    Preset reread = parsePreset(std::span<const std::uint8_t>(again.data(), again.size()), "again.fxp");
    check(reread.form == preset.form && reread.pluginId == preset.pluginId &&
              reread.pluginVersion == preset.pluginVersion && reread.parameterCount == preset.parameterCount &&
              reread.programName == preset.programName && reread.chunk == preset.chunk,
          "preset changed on a write and read");
    check(reread.parameters.size() == preset.parameters.size(), "parameter count changed on a write and read");
    if (!preset.parameters.empty())
        check(std::memcmp(reread.parameters.data(), preset.parameters.data(), 4 * preset.parameters.size()) == 0,
              "parameter values changed on a write and read");
    return 0;
}

/*
 * Takes one audio file through a Processor in a fixed order: parse and narrow the arguments, check
 * the file roles, open the input, then build the processor, the output and the level tools from
 * the input's rate and channels. The blocks then run through all of them together. The commit
 * comes last, so an exception on the way leaves the function before the output is committed.
 */
#include "python/src/file_render.h"

#include <memory>

#include "python/src/processor.h"
#include "tools/render/command_line.h"
#include "tools/render/file_roles.h"
#include "tools/render/input_file.h"
#include "tools/render/output_file.h"
#include "tools/render/progress_bar.h"
#include "tools/render/render_error.h"
#include "tools/render/render_loop.h"

namespace ferrowind::python {

render::Options parseArguments(const std::vector<std::string>& arguments) {
    // The parser takes its arguments as main() does, so a program name fills slot 0. The pointers
    // borrow the strings of 'arguments', which must stay unchanged during the call.
    std::vector<const char*> argv = {"ferrowind-render"};
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    return render::parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

FileRender renderFile(const std::vector<std::string>& arguments,
                      const std::array<std::optional<float>, kParameterCount>& values, std::uint32_t seed,
                      bool progress) {
    const render::Options options = parseArguments(arguments);
    if (options.batch() || options.demo || options.list || options.input.empty() || !options.pluginPath.empty() ||
        !options.loadPreset.empty() || !options.savePreset.empty())
        throw render::UsageError("a file render takes one INPUT and one OUTPUT");

    render::RunFiles files;
    // "-" is not a path, so it takes no part in the check for files in two roles.
    if (options.input != "-") files.inputs.push_back(options.input);
    if (options.output != "-") files.outputs.push_back(options.output);
    render::checkFileRoles(files, options.overwriteInput, options.force);
    const render::OutputFormat format = render::outputFormatFor(options.output, options.bits, options.type);

    render::InputFile source(options.input, options.rawInput);
    Processor processor(static_cast<double>(source.sampleRate()), seed);
    // An empty optional leaves the processor's own starting value in place.
    for (int i = 0; i < kParameterCount; ++i)
        if (values[i]) processor.parameters().set(i, *values[i]);

    render::OutputFile output(options.output, format, source.channels(), source.sampleRate(), options.force);
    // The core reports no latency.
    render::LevelTools levels(options.levels, source.channels(), source.sampleRate(), 0, options.blockSize);
    render::ProgressBar bar(source.frames(), source.sampleRate(), !progress);
    FileRender result;
    result.frames = render::renderBlocks(processor, source, output, options.blockSize, options.doublePrecision, bar,
                                         &levels);
    bar.clear();
    // finish() still works on the output, so it has to run before commit().
    result.loudness = levels.finish(output);
    output.commit();
    result.sampleRate = source.sampleRate();
    result.channels = source.channels();
    return result;
}

}  // namespace ferrowind::python

// ferrowind-analyze: measures what a VST 2.4 plug-in does to steady sine
// tones, through the plug-in's own processing as a host runs it, and writes
// the result as a plot (PNG, SVG, PDF) or as the numbers behind it (CSV).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>

#include "tools/analyze/analyze_options.h"
#include "tools/analyze/measurements.h"
#include "tools/analyze/plot.h"
#include "tools/analyze/plugin_driver.h"
#include "tools/analyze/presentation.h"
#include "tools/analyze/spectrum.h"
#include "tools/analyze/tone_meter.h"
#include "tools/render/atomic_file.h"
#include "tools/render/crash_report.h"
#include "tools/render/default_plugin.h"
#include "tools/render/file_roles.h"
#include "tools/render/plugin_host.h"
#include "tools/render/plugin_state.h"
#include "tools/render/preset_file.h"
#include "tools/render/render_error.h"
#include "tools/render/standard_output.h"

namespace ferrowind::analyze {
namespace {

using render::RenderError;
using render::UsageError;

// The settings as "Name=value", with the names the plug-in gives.
std::vector<std::string> describeSettings(render::PluginInstance& plugin, const AnalyzeOptions& options) {
    std::vector<std::string> described;
    if (!options.loadPreset.empty())
        described.push_back("preset " + std::filesystem::path(options.loadPreset).filename().string());
    if (!options.factoryPreset.empty())
        described.push_back("preset " + render::factoryProgram(options.factoryPreset).programName);
    for (const auto& setting : options.settings) {
        char value[32];
        std::snprintf(value, sizeof value, "%g", static_cast<double>(setting.value));
        described.push_back(plugin.parameterName(render::findParameter(plugin, setting.name)) + "=" + value);
    }
    return described;
}

template <class Result>
void write(const Result& result, const Context& context, const AnalyzeOptions& options, render::AtomicFile& file) {
    if (options.kind == OutputKind::Csv) {
        const std::string text = csvText(tableOf(result));
        file.write(text.data(), text.size());
    } else {
        drawFigure(figureOf(result, context), options.kind, file);
    }
    file.commit();
    warnUnsettled(result, stderr);
    if (!options.quiet) printSummary(result, stdout);
}

int run(int argc, const char* const* argv) {
    if (argc <= 1) {
        std::fputs(analyzeUsageText(), stderr);
        return 2;
    }
    const AnalyzeOptions options = parseAnalyzeCommandLine(argc, argv);
    if (options.help || options.version) {
        std::fputs(options.help ? analyzeUsageText() : analyzeVersionText(), stdout);
        return render::finishStandardOutput("ferrowind-analyze") ? 0 : 1;
    }
    if (options.listPresets) render::printFactoryPresets(stdout);
    if (options.output.empty()) return render::finishStandardOutput("ferrowind-analyze") ? 0 : 1;

    // The instance comes before anything else is opened or read: a plug-in
    // may seed itself from the C library's rand() when it is created.
    const std::string pluginPath = options.pluginPath.empty() ? render::defaultPluginPath() : options.pluginPath;
    render::RunFiles files;
    files.outputs.push_back(options.output);
    files.loadedPreset = options.loadPreset;
    files.plugin = pluginPath;
    render::checkFileRoles(files, false, options.force);
    render::reportCrashesOf(pluginPath);
    render::PluginInstance plugin(pluginPath);
    render::reportCrashesOf(plugin.displayName());
    // Made now so that an output that cannot be written fails before the
    // measurement; put in place only once it is complete.
    render::AtomicFile file(options.output, options.force);
    plugin.configure(options.sampleRate, PluginDriver::kBlockSize);

    if (options.measurement == Measurement::Bands)
        for (int i = 0; i < plugin.parameterCount(); ++i) plugin.setParameter(i, 0.5f);
    if (const auto program = render::startingProgram(options.loadPreset, options.factoryPreset))
        render::restorePreset(plugin, program->preset, program->where);
    render::applySettings(plugin, options.settings);

    Context context;
    context.plugin = plugin.displayName();
    context.sampleRate = options.sampleRate;
    context.doublePrecision = options.doublePrecision;
    context.settings = describeSettings(plugin, options);

    PluginDriver driver(plugin, options.doublePrecision);
    Spectrum spectrum;
    ToneMeter meter(driver, spectrum);
    switch (options.measurement) {
        case Measurement::Response:
            write(measureResponse(meter, options.sampleRate, options.levels, options.perOctave), context, options, file);
            break;
        case Measurement::Harmonics:
            write(measureHarmonics(meter, options.sampleRate, options.frequency, options.levels.front()), context,
                  options, file);
            break;
        case Measurement::Transfer:
            write(measureTransfer(meter, options.sampleRate, options.frequency), context, options, file);
            break;
        case Measurement::Bands:
            write(measureBands(meter, options.sampleRate, options.levels.front(), options.values,
                               options.perOctave), context, options,
                  file);
            break;
    }
    if (!options.quiet)
        std::printf("wrote %s\n", std::filesystem::absolute(options.output).lexically_normal().c_str());
    // The file is in place; a summary lost on a full device is still an error.
    return render::finishStandardOutput("ferrowind-analyze") ? 0 : 1;
}

}  // namespace
}  // namespace ferrowind::analyze

int main(int argc, char** argv) {
    using namespace ferrowind::render;
    guardProcess("ferrowind-analyze", "the analyser");
    int code = 1;
    try {
        code = ferrowind::analyze::run(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "ferrowind-analyze: %s\n", e.what());
        code = 2;
    } catch (const RenderError& e) {
        std::fprintf(stderr, "ferrowind-analyze: %s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ferrowind-analyze: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ferrowind-analyze: %s\n", e.what());
    }
    processFinished();
    return code;
}

// ferrowind-render: an offline VST 2.4 host. It loads a plug-in library
// through its exported entry, as a DAW does, and runs an audio file (or the
// built-in demo signal) through it.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "tools/render/atomic_file.h"
#include "tools/render/batch_render.h"
#include "tools/render/command_line.h"
#include "tools/render/crash_report.h"
#include "tools/render/default_plugin.h"
#include "tools/render/demo_signal.h"
#include "tools/render/file_roles.h"
#include "tools/render/input_file.h"
#include "tools/render/output_file.h"
#include "tools/render/plugin_host.h"
#include "tools/render/plugin_state.h"
#include "tools/render/preset_file.h"
#include "tools/render/progress_bar.h"
#include "tools/render/render_error.h"
#include "tools/render/render_job.h"
#include "tools/render/standard_output.h"

namespace ferrowind::render {
namespace {

// Passes on what it reads and writes it, unprocessed, to a second file: --dry.
class DrySource final : public SampleSource {
public:
    // Owns neither object, so both must outlive it; run() declares the source and the dry file
    // ahead of the tee, which is therefore destroyed first.
    DrySource(SampleSource& inner, OutputFile& dry) : inner_(inner), dry_(dry) {}
    const std::string& name() const override { return inner_.name(); }
    int channels() const override { return inner_.channels(); }
    int sampleRate() const override { return inner_.sampleRate(); }
    std::int64_t frames() const override { return inner_.frames(); }
    // The caller gets the inner source's samples and count unchanged. The copy is split by channel
    // because OutputFile takes one pointer per channel: L0 R0 L1 R1 becomes L0 L1 and R0 R1.
    std::size_t read(double* interleaved, std::size_t frames) override {
        const std::size_t n = inner_.read(interleaved, frames);
        const auto channels = static_cast<std::size_t>(inner_.channels());
        planar_.resize(channels);
        std::vector<const double*> pointers;
        for (std::size_t c = 0; c < channels; ++c) {
            // Sized before its pointer is taken. The outer vector does not change inside this
            // loop, so the pointers already collected stay valid.
            planar_[c].resize(n);
            for (std::size_t i = 0; i < n; ++i) planar_[c][i] = interleaved[i * channels + c];
            pointers.push_back(planar_[c].data());
        }
        dry_.write(pointers.data(), n);
        return n;
    }

private:
    SampleSource& inner_;
    OutputFile& dry_;
    std::vector<std::vector<double>> planar_;
};

// Handles the requests that need no plug-in first, then hands a batch over whole, and otherwise
// carries out a single run. Returns the exit code, or throws and leaves main() to turn the
// exception into one.
int run(int argc, const char* const* argv) {
    if (argc <= 1) {
        std::fputs(usageText(), stderr);
        return 2;
    }
    const Options options = parseCommandLine(argc, argv);
    if (options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", versionText());
        return 0;
    }
    // Only a request for the factory presets alone ends here, without loading a plug-in. Combined
    // with a listing, a render or a preset to save, they are printed further down, once the
    // plug-in is set up.
    if (options.listPresets && !options.list && !options.renders() && options.savePreset.empty()) {
        printFactoryPresets(stdout);
        return 0;
    }
    if (options.batch()) return renderBatch(options);

    const std::string pluginPath = options.pluginPath.empty() ? defaultPluginPath() : options.pluginPath;
    RunFiles files;
    // "-" means standard input, which is no path to compare with others, so it is recorded as a
    // flag instead.
    if (!options.input.empty() && options.input != "-") files.inputs.push_back(options.input);
    files.standardInput = options.input == "-";
    if (options.renders() && options.output != "-") files.outputs.push_back(options.output);
    if (!options.dry.empty()) files.outputs.push_back(options.dry);
    files.preset = options.savePreset;
    files.loadedPreset = options.loadPreset;
    files.plugin = pluginPath;
    // Checked while nothing has been opened or loaded yet, so a rejected combination of paths ends
    // the run before an output is begun.
    checkFileRoles(files, options.overwriteInput, options.force);
    std::optional<OutputFormat> format, dryFormat;
    if (options.renders()) format = outputFormatFor(options.output, options.bits, options.type);
    if (!options.dry.empty()) dryFormat = outputFormatFor(options.dry, options.bits);
    std::FILE* messages = messageStream(options.output == "-");

    // The display name needs a live instance, so the path stands in for it while the library
    // loads.
    reportCrashesOf(pluginPath);
    // The instance comes before anything else is opened or read: a plug-in may
    // seed itself from the C library's rand() when it is created, and it must
    // get the process's first draws, whatever the libraries below do.
    PluginInstance plugin(pluginPath);
    reportCrashesOf(plugin.displayName());

    // Stays null when there is neither the demo nor an input, as when only listing or saving a
    // preset; the render block below is then skipped.
    std::unique_ptr<SampleSource> source;
    if (options.demo) source = std::make_unique<DemoSignal>();
    else if (!options.input.empty()) source = std::make_unique<InputFile>(options.input, options.rawInput, options.allowTruncated);
    // The source is opened before this because configure() needs its rate.
    const int rate = source ? source->sampleRate() : kRateWithoutInput;
    plugin.configure(rate, options.blockSize);

    // The order decides which value wins: the starting program first, then the individual settings
    // over it, then the name. The listing and the saved preset below therefore both show the final
    // result.
    if (const auto program = startingProgram(options.loadPreset, options.factoryPreset))
        restorePreset(plugin, program->preset, program->where, options.forcePreset);
    applySettings(plugin, options.settings);
    if (options.presetName) plugin.setProgramName(*options.presetName);
    if (options.listPresets) printFactoryPresets(messages);
    if (options.list) printListing(plugin, messages);

    // Written now, put in place only after the render has succeeded.
    std::unique_ptr<AtomicFile> preset;
    // Captured before the render, so the file holds the state as set up and not what processing
    // may have made of it.
    if (!options.savePreset.empty()) {
        const std::vector<std::uint8_t> bytes = serializePreset(capturePreset(plugin));
        preset = std::make_unique<AtomicFile>(options.savePreset, options.force);
        preset->write(bytes.data(), bytes.size());
    }

    if (source) {
        std::unique_ptr<OutputFile> dry;
        std::unique_ptr<DrySource> tee;
        // The job reads from feed and need not know whether a dry copy is made: it is the source
        // itself or the tee around it.
        SampleSource* feed = source.get();
        if (dryFormat) {
            dry = std::make_unique<OutputFile>(options.dry, *dryFormat, source->channels(), rate, options.force);
            tee = std::make_unique<DrySource>(*source, *dry);
            feed = tee.get();
        }
        RenderJob job(plugin, *feed, options.output, *format, options);
        // Created after the job, so a failure to open the output or resume the plug-in is reported
        // before there is a bar.
        ProgressBar progress(source->frames(), rate, options.quiet);
        const RenderOutcome outcome = job.run(progress);
        progress.clear();
        // run() has committed the main output by now. If it threw, neither this commit nor the
        // preset's is reached.
        if (dry) dry->commit();
        if (!options.quiet) {
            const std::string destination =
                options.output == "-" ? "standard output"
                                      : std::filesystem::absolute(options.output).lexically_normal().string();
            // The length comes from the frames actually rendered: 66150 frames at 44100 give "1.50
            // s".
            std::fprintf(messages, "wrote %.2f s of %s %s through %s to %s\n",
                         static_cast<double>(outcome.frames) / rate, source->channels() == 1 ? "mono" : "stereo",
                         format->description.c_str(), inQuotes(plugin.displayName()).c_str(), destination.c_str());
            if (outcome.loudness) std::fprintf(messages, "%s\n", describeMatch(*outcome.loudness).c_str());
            if (dry)
                std::fprintf(messages, "wrote the unprocessed signal to %s\n",
                             std::filesystem::absolute(options.dry).lexically_normal().c_str());
        }
    }
    if (preset) preset->commit();
    return 0;
}

}  // namespace
}  // namespace ferrowind::render

int main(int argc, char** argv) {
    using namespace ferrowind::render;
    guardProcess("ferrowind-render", "the renderer");
    // Stays 1 unless run() returns or a UsageError sets 2, so the other handlers only print.
    // UsageError must be caught before its base RenderError, or a malformed command line would
    // exit with 1.
    int code = 1;
    try {
        code = run(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "ferrowind-render: %s\n", e.what());
        code = 2;
    } catch (const RenderError& e) {
        std::fprintf(stderr, "ferrowind-render: %s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ferrowind-render: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ferrowind-render: %s\n", e.what());
    }
    // Standard output is checked only after success, so a failing run keeps its own code, while
    // lost text turns 0 into 1.
    if (code == 0 && !finishStandardOutput()) code = 1;
    processFinished();
    return code;
}

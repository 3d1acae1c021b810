// One file's render once its plug-in instance is set up: the output opened
// and the instance resumed by the thread that created it (a plug-in may draw
// from rand() there, and a batch creates its instances in order on one
// thread), then processed, finished and put in place by whichever thread
// runs it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tools/render/command_line.h"
#include "tools/render/level_tools.h"
#include "tools/render/output_file.h"
#include "tools/render/plugin_host.h"
#include "tools/render/progress_bar.h"
#include "tools/render/sample_source.h"

namespace ferrowind::render {

// The rate an instance is set up at when there is no input to take it from
// (--list, --save-preset alone, the checks before a batch).
inline constexpr int kRateWithoutInput = 44100;

struct RenderOutcome {
    std::int64_t frames = 0;
    std::optional<LoudnessMatch> loudness;
};

class RenderJob {
public:
    // [the creating thread] Checks that the plug-in can render the source,
    // opens the output and resumes the plug-in. Throws RenderError.
    RenderJob(PluginInstance& plugin, SampleSource& source, const std::string& output, const OutputFormat& format,
              const Options& options);
    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;

    // [one thread] Renders every frame, suspends the plug-in and puts the
    // output in place. Throws RenderError; the output is then not written.
    RenderOutcome run(ProgressBar& progress);

private:
    PluginInstance& plugin_;
    SampleSource& source_;
    const Options& options_;
    std::unique_ptr<OutputFile> output_;
    std::unique_ptr<LevelTools> levels_;
};

}  // namespace ferrowind::render

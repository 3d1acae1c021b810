/*
 * Splits one render into two steps that share the output and the level tools: the constructor
 * prepares both, and run() drains the source through the plug-in into them and commits the result.
 */
#include "tools/render/render_job.h"

#include <algorithm>

#include "tools/render/render_loop.h"

namespace ferrowind::render {

RenderJob::RenderJob(PluginInstance& plugin, SampleSource& source, const std::string& output,
                     const OutputFormat& format, const Options& options)
    : plugin_(plugin), source_(source), options_(options) {
    // Comes before the output is constructed, so an unsuitable plug-in throws with no output
    // begun.
    checkCanRender(plugin, source.channels(), options.doublePrecision);
    output_ = std::make_unique<OutputFile>(output, format, source.channels(), source.sampleRate(), options.force);
    plugin.resume(options.doublePrecision);
    // The latency is read once resumed, when a plug-in has settled it.
    levels_ = std::make_unique<LevelTools>(options.levels, source.channels(), source.sampleRate(),
                                           std::max(plugin.effect().initialDelay, 0), options.blockSize);
}

RenderOutcome RenderJob::run(ProgressBar& progress) {
    RenderOutcome outcome;
    outcome.frames = renderAll(plugin_, source_, *output_, options_.blockSize, options_.doublePrecision, progress,
                               levels_.get());
    plugin_.suspend();
    outcome.loudness = levels_->finish(*output_);
    // Comes last because finish() still works on the output; an exception from any step above
    // skips it.
    output_->commit();
    return outcome;
}

}  // namespace ferrowind::render

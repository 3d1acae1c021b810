// The processing loop of a render: read a block, hand it to the plug-in,
// write what it gives back.
#pragma once

#include <cstdint>

#include "tools/render/level_tools.h"
#include "tools/render/output_file.h"
#include "tools/render/plugin_host.h"
#include "tools/render/progress_bar.h"
#include "tools/render/sample_source.h"

namespace ferrowind::render {

// Throws RenderError unless the plug-in can render 'channels' channels on the
// chosen path: it must have processReplacing (or processDoubleReplacing for
// --double) and at least as many outputs as the file has channels.
void checkCanRender(PluginInstance& plugin, int channels, bool doublePrecision);

// What a render hands its blocks to: a hosted plug-in, or a signal core
// linked into the program (the Python module). It is given at least two
// inputs and two outputs, and at least inputCount() and outputCount().
class BlockTarget {
public:
    virtual ~BlockTarget() = default;
    virtual int inputCount() const = 0;
    virtual int outputCount() const = 0;
    virtual void process(float** inputs, float** outputs, int frames) = 0;
    virtual void process(double** inputs, double** outputs, int frames) = 0;
};

// renderAll on any target.
std::int64_t renderBlocks(BlockTarget& target, SampleSource& source, OutputFile& output, int blockSize,
                          bool doublePrecision, ProgressBar& progress, LevelTools* levels = nullptr);

// Runs every frame of 'source' through the resumed plug-in in calls of
// 'blockSize' frames (the last one shorter), on 32-bit floats or with
// 'doublePrecision' on 64-bit doubles, and writes the results. A mono source
// feeds plug-in inputs 0 and 1 and is written from output 0; a stereo one
// feeds inputs 0 and 1 and is written from outputs 0 and 1. Further inputs
// get silence. With 'levels' active its tools come between the plug-in and
// the file (and the caller finishes them). Returns the number of frames
// rendered. Throws RenderError. [the thread the plug-in processes on]
std::int64_t renderAll(PluginInstance& plugin, SampleSource& source, OutputFile& output, int blockSize,
                       bool doublePrecision, ProgressBar& progress, LevelTools* levels = nullptr);

}  // namespace ferrowind::render

// One plug-in instance, resumed and fed a mono test signal: the signal goes
// to inputs 0 and 1 (further inputs get silence) and output 0 comes back, as
// the renderer does with a mono file. Everything runs on the main thread,
// one call at a time.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/render/plugin_host.h"

namespace ferrowind::analyze {

class PluginDriver {
public:
    // Frames per processing call; the last call of a run may be shorter.
    static constexpr int kBlockSize = 1024;

    // Throws render::RenderError unless the plug-in can process on the
    // chosen path (see render::checkCanRender). The plug-in must already be
    // configured for the rate and kBlockSize; the driver resumes it. The
    // plug-in is fed each sample times 'inputGain', rounded to its sample
    // size (the renderer's --input-gain).
    PluginDriver(render::PluginInstance& plugin, bool doublePrecision, double inputGain = 1.0);
    ~PluginDriver();
    PluginDriver(const PluginDriver&) = delete;
    PluginDriver& operator=(const PluginDriver&) = delete;

    render::PluginInstance& plugin() { return plugin_; }

    // Runs 'frames' samples of 'input' through the plug-in and writes what
    // output 0 gives to 'output'. On the 32-bit path each input sample is
    // rounded to a float first: 'input' is rewritten with that sample (the
    // plug-in is fed it times the input gain), so that the measurement
    // compares like with like.
    void run(double* input, double* output, std::size_t frames);

private:
    template <class T>
    struct Buffers {
        std::vector<std::vector<T>> in, out;
        std::vector<T*> inPointers, outPointers;
    };
    template <class T>
    static Buffers<T> makeBuffers(int inputs, int outputs);
    template <class T>
    void runBlocks(Buffers<T>& buffers, double* input, double* output, std::size_t frames);

    render::PluginInstance& plugin_;
    bool double_;
    double inputGain_;
    Buffers<float> floats_;
    Buffers<double> doubles_;
};

}  // namespace ferrowind::analyze

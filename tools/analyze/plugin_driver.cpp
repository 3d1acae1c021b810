/*
 * Runs one mono signal through a plug-in in blocks of at most kBlockSize frames and keeps its
 * first output channel. The constructor checks the plug-in, sets up buffers for one precision and
 * resumes it; the destructor suspends it, so the plug-in must outlive the driver. Calls to run in
 * between neither resume nor suspend it.
 */
#include "tools/analyze/plugin_driver.h"

#include <algorithm>

#include "tools/render/render_loop.h"

namespace ferrowind::analyze {

template <class T>
PluginDriver::Buffers<T> PluginDriver::makeBuffers(int inputs, int outputs) {
    // At least two of each, so a plug-in declaring fewer still reads and
    // writes valid memory.
    Buffers<T> b;
    b.in.assign(static_cast<std::size_t>(std::max(inputs, 2)), std::vector<T>(kBlockSize));
    b.out.assign(static_cast<std::size_t>(std::max(outputs, 2)), std::vector<T>(kBlockSize));
    // These point into the inner vectors, which must not be resized afterwards.
    for (auto& v : b.in) b.inPointers.push_back(v.data());
    for (auto& v : b.out) b.outPointers.push_back(v.data());
    return b;
}

PluginDriver::PluginDriver(render::PluginInstance& plugin, bool doublePrecision, double inputGain)
    : plugin_(plugin), double_(doublePrecision), inputGain_(inputGain) {
    // Comes before resume, so that a plug-in refused here by an exception has not been started.
    render::checkCanRender(plugin, 1, doublePrecision);
    if (double_) doubles_ = makeBuffers<double>(plugin.inputCount(), plugin.outputCount());
    else floats_ = makeBuffers<float>(plugin.inputCount(), plugin.outputCount());
    plugin_.resume(doublePrecision);
}

PluginDriver::~PluginDriver() { plugin_.suspend(); }

template <class T>
void PluginDriver::runBlocks(Buffers<T>& b, double* input, double* output, std::size_t frames) {
    for (std::size_t at = 0; at < frames; at += kBlockSize) {
        // The last block may be shorter than the buffers.
        const auto n = static_cast<int>(std::min<std::size_t>(kBlockSize, frames - at));
        for (int i = 0; i < n; ++i) {
            const T x = static_cast<T>(input[at + i]);
            // Hands the caller back the input as rounded to the plug-in's precision, before the
            // gain.
            input[at + i] = x;
            const T fed = inputGain_ == 1.0 ? x : static_cast<T>(static_cast<double>(x) * inputGain_);
            // The first two inputs get the same signal; further ones are left with the zeros from
            // makeBuffers.
            b.in[0][i] = fed;
            b.in[1][i] = fed;
        }
        // Outputs start silent, so a plug-in that leaves one alone gives silence.
        for (auto& out : b.out) std::fill(out.begin(), out.end(), T{0});
        if constexpr (sizeof(T) == sizeof(double))
            plugin_.processDouble(b.inPointers.data(), b.outPointers.data(), n);
        else
            plugin_.processFloat(b.inPointers.data(), b.outPointers.data(), n);
        for (int i = 0; i < n; ++i) output[at + i] = b.out[0][i];
    }
}

void PluginDriver::run(double* input, double* output, std::size_t frames) {
    if (double_) runBlocks(doubles_, input, output, frames);
    else runBlocks(floats_, input, output, frames);
}

}  // namespace ferrowind::analyze

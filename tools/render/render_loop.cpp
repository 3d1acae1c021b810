/*
 * Moves audio block by block from a source through a plug-in to an output file. renderAll() wraps
 * the plug-in in a PluginTarget and renderBlocks() picks the sample type once, so the template
 * loop behind both knows only the BlockTarget interface. Each pass reads interleaved doubles,
 * spreads them over per-channel buffers of the chosen type, has the target process them and passes
 * the results to the level tools or straight to the output.
 */
#include "tools/render/render_loop.h"

#include <algorithm>
#include <vector>

#include "tools/render/render_error.h"

namespace ferrowind::render {

namespace {

// Inputs and outputs the plug-in is handed at each call: at least two of
// each, so a plug-in declaring fewer still reads and writes valid memory.
template <class T>
struct Buffers {
    // The pointers are taken once the blocks have their final size, and hold only while no block
    // is resized. A plug-in with 1 input and 2 outputs gets two of each.
    Buffers(int inputs, int outputs, int blockSize)
        : in(static_cast<std::size_t>(std::max(inputs, 2)), std::vector<T>(blockSize)),
          out(static_cast<std::size_t>(std::max(outputs, 2)), std::vector<T>(blockSize)) {
        for (auto& b : in) inPointers.push_back(b.data());
        for (auto& b : out) outPointers.push_back(b.data());
    }
    std::vector<std::vector<T>> in, out;
    std::vector<T*> inPointers, outPointers;
};

class PluginTarget final : public BlockTarget {
public:
    explicit PluginTarget(PluginInstance& plugin) : plugin_(plugin) {}
    int inputCount() const override { return plugin_.inputCount(); }
    int outputCount() const override { return plugin_.outputCount(); }
    void process(float** inputs, float** outputs, int frames) override {
        plugin_.processFloat(inputs, outputs, frames);
    }
    void process(double** inputs, double** outputs, int frames) override {
        plugin_.processDouble(inputs, outputs, frames);
    }

private:
    // Not owned; renderAll() keeps the target only for the length of its call.
    PluginInstance& plugin_;
};

template <class T>
std::int64_t run(BlockTarget& target, SampleSource& source, OutputFile& output, int blockSize,
                 ProgressBar& progress, LevelTools* levels) {
    const int channels = source.channels();
    Buffers<T> buffers(target.inputCount(), target.outputCount(), blockSize);
    std::vector<double> interleaved(static_cast<std::size_t>(blockSize) * channels);
    const bool scaling = levels != nullptr && levels->inputGain().has_value();
    const double inputGain = scaling ? *levels->inputGain() : 1.0;
    std::int64_t done = 0;
    progress.advance(0);
    // A short read is processed at its own length: 1000 frames in blocks of 512 run as 512 and
    // then 488 when the source fills each block it can. Zero frames end the loop.
    while (const std::size_t frames = source.read(interleaved.data(), static_cast<std::size_t>(blockSize))) {
        for (int input = 0; input < 2; ++input) {
            // A mono source has only channel 0 to copy from. In stereo, frame 3 of input 1 comes
            // from interleaved[3 * 2 + 1], the eighth value.
            const int channel = channels == 1 ? 0 : input;
            if (scaling)
                for (std::size_t i = 0; i < frames; ++i)
                    buffers.in[input][i] = static_cast<T>(interleaved[i * channels + channel] * inputGain);
            else
                for (std::size_t i = 0; i < frames; ++i)
                    buffers.in[input][i] = static_cast<T>(interleaved[i * channels + channel]);
        }
        // Outputs start silent, so a plug-in that leaves one alone writes silence.
        for (auto& out : buffers.out) std::fill(out.begin(), out.end(), T{0});
        target.process(buffers.inPointers.data(), buffers.outPointers.data(), static_cast<int>(frames));
        // The input gain went only into the copies in buffers.in, so interleaved still holds the
        // source's samples as read when the tools get it.
        if (levels != nullptr && levels->active())
            levels->process(buffers.outPointers.data(), interleaved.data(), frames, output);
        else
            output.write(buffers.outPointers.data(), frames);
        done += static_cast<std::int64_t>(frames);
        progress.advance(static_cast<std::int64_t>(frames));
    }
    return done;
}

}  // namespace

void checkCanRender(PluginInstance& plugin, int channels, bool doublePrecision) {
    const std::string name = inQuotes(plugin.displayName());
    if (doublePrecision && !plugin.canProcessDouble())
        throw RenderError(name + " cannot process 64-bit samples (no processDoubleReplacing): leave out --double");
    if (!doublePrecision && !plugin.canProcessFloat())
        throw RenderError(name + " cannot process 32-bit samples in replacing mode (no processReplacing)");
    // Spare outputs are accepted: 2 outputs pass for a mono or a stereo source, 1 output passes
    // only for mono.
    if (plugin.outputCount() < channels)
        throw RenderError(name + " has " + std::to_string(plugin.outputCount()) + " output(s), too few for " +
                          std::to_string(channels) + " channels");
}

std::int64_t renderBlocks(BlockTarget& target, SampleSource& source, OutputFile& output, int blockSize,
                          bool doublePrecision, ProgressBar& progress, LevelTools* levels) {
    return doublePrecision ? run<double>(target, source, output, blockSize, progress, levels)
                           : run<float>(target, source, output, blockSize, progress, levels);
}

std::int64_t renderAll(PluginInstance& plugin, SampleSource& source, OutputFile& output, int blockSize,
                       bool doublePrecision, ProgressBar& progress, LevelTools* levels) {
    PluginTarget target(plugin);
    return renderBlocks(target, source, output, blockSize, doublePrecision, progress, levels);
}

}  // namespace ferrowind::render

// Frames per second of the core's block operations, per kernel.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/signal_core.h"

namespace {

using namespace ferrowind;

void stereoFloat(benchmark::State& state, const BlockKernel* kernel, float parameter) {
    const int frames = int(state.range(0));
    auto core = std::make_unique<SignalCore>();
    core->parameters.set(0, parameter);
    std::vector<float> l(frames, 0.25f), r(frames, -0.25f);
    const float* in[2] = {l.data(), r.data()};
    float* out[2] = {l.data(), r.data()};
    for (auto _ : state) {
        core->processFloatBlock(*kernel, in, out, frames, 44100.0);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames) * state.iterations(), benchmark::Counter::kIsRate);
}

void registerAll() {
    for (const BlockKernel* kernel : availableKernels())
        for (float p : {0.5f, 1.0f})
            benchmark::RegisterBenchmark((std::string("stereo_float/") + kernel->name + (p == 1.0f ? "/15" : "/11")).c_str(),
                                         stereoFloat, kernel, p)
                ->Arg(32)->Arg(256);
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

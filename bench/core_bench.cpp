// Frames per second of the core's three block forms through every block
// processor this CPU runs, the reference among them, in one run; then a table
// of each processor's rate as a multiple of the reference's in the same case.
//
//   build/release/bin/core_bench [--benchmark_filter=REGEX] [--benchmark_min_time=SECONDS]
//
// Every iteration processes one block from the same prepared input into
// separate output buffers, as a host does; the coefficients are derived per
// block as the plug-ins derive them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/mono_channel.h"
#include "core/signal_core.h"
#include "support/signals.h"

namespace {

using namespace ferrowind;

enum class Path { stereoFloat, stereoDouble, mono };
const char* const kPathNames[] = {"stereo_float", "stereo_double", "mono_extended"};
const int kStageCounts[] = {11, 15};
const int kBlocks[] = {32, 64, 256, 1024};

// Parameters at 0.5 run 11 stages; one at 1 runs 15.
float parameterFor(int stages) { return stages == 15 ? 1.0f : 0.5f; }

template <class T>
void stereo(benchmark::State& state, const BlockProcessor* processor, int stages, int frames) {
    auto core = std::make_unique<SignalCore>();
    core->parameters.set(3, parameterFor(stages));
    const auto n = static_cast<std::size_t>(frames);
    std::vector<T> l, r, outL(n), outR(n);
    for (float v : testing::noiseBlock(1, n, 0.5f)) l.push_back(T(v));
    for (float v : testing::noiseBlock(2, n, 0.5f)) r.push_back(T(v));
    const T* in[2] = {l.data(), r.data()};
    T* out[2] = {outL.data(), outR.data()};
    for (auto _ : state) {
        if constexpr (sizeof(T) == 4)
            core->processFloatBlock(*processor, in, out, frames, 44100.0);
        else
            core->processDoubleBlock(*processor, in, out, frames, 44100.0);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
}

void mono(benchmark::State& state, const BlockProcessor* processor, int stages, int frames) {
    auto channel = std::make_unique<ChannelState>();
    clearState(*channel);
    channel->noise = 4294934529u;
    ParameterValues p;
    p.fill(0.5f);
    p[3] = parameterFor(stages);
    const std::vector<float> in = testing::noiseBlock(1, static_cast<std::size_t>(frames), 0.5f);
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (auto _ : state) {
        processMonoExtendedBlock(*processor, *channel, p, 44100.0, in.data(), out.data(), std::uint32_t(frames), 1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

struct Case {
    Path path;
    const BlockProcessor* processor;
    int stages;
    int frames;
};

void run(benchmark::State& state, Case c) {
    switch (c.path) {
        case Path::stereoFloat: stereo<float>(state, c.processor, c.stages, c.frames); break;
        case Path::stereoDouble: stereo<double>(state, c.processor, c.stages, c.frames); break;
        case Path::mono: mono(state, c.processor, c.stages, c.frames); break;
    }
    state.counters["frames/s"] = benchmark::Counter(double(c.frames), benchmark::Counter::kIsIterationInvariantRate);
}

void registerAll() {
    for (Path path : {Path::stereoFloat, Path::stereoDouble, Path::mono})
        for (int stages : kStageCounts)
            for (int frames : kBlocks)
                for (const BlockProcessor* processor : availableProcessors()) {
                    const std::string name = std::string(kPathNames[int(path)]) + "/" + std::to_string(stages) +
                                             "/" + std::to_string(frames) + "/" + processor->name;
                    benchmark::RegisterBenchmark(name.c_str(), run, Case{path, processor, stages, frames});
                }
}

// Keeps each case's frames per second (the median when repetitions are asked
// for) for the table after the run.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    RecordingReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    std::map<std::string, double> framesPerSecond;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto counter = run.counters.find("frames/s");
            if (run.error_occurred || counter == run.counters.end()) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const std::string name = run.run_name.str();
            if (median || (run.run_type == Run::RT_Iteration && !medians_.count(name)))
                framesPerSecond[name] = counter->second.value;
            if (median) medians_[name] = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::map<std::string, bool> medians_;
};

void printRatios(const std::map<std::string, double>& fps) {
    const auto processors = availableProcessors();
    std::printf("\nframes per second, and as a multiple of the reference in the same case\n");
    std::printf("%-14s %6s %6s %12s", "path", "stages", "block", processors[0]->name);
    for (std::size_t i = 1; i < processors.size(); ++i) std::printf(" %12s %7s", processors[i]->name, "ratio");
    std::printf("\n");
    for (Path path : {Path::stereoFloat, Path::stereoDouble, Path::mono})
        for (int stages : kStageCounts)
            for (int frames : kBlocks) {
                const std::string stem = std::string(kPathNames[int(path)]) + "/" + std::to_string(stages) + "/" +
                                         std::to_string(frames) + "/";
                const auto reference = fps.find(stem + processors[0]->name);
                if (reference == fps.end()) continue;
                std::printf("%-14s %6d %6d %12.0f", kPathNames[int(path)], stages, frames, reference->second);
                for (std::size_t i = 1; i < processors.size(); ++i) {
                    const auto it = fps.find(stem + processors[i]->name);
                    if (it == fps.end())
                        std::printf(" %12s %7s", "-", "-");
                    else
                        std::printf(" %12.0f %6.2fx", it->second, it->second / reference->second);
                }
                std::printf("\n");
            }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter.framesPerSecond);
    benchmark::Shutdown();
    return 0;
}

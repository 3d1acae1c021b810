// Frames per second of the core's three block forms through every block
// processor this CPU runs, the reference among them, in one run; then a table
// of each processor's rate as a multiple of the reference's in the same case.
// The cases are bench/workload.h's, as core_table times them.
//
//   build/release/bin/core_bench [--benchmark_filter=REGEX] [--benchmark_min_time=SECONDS]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/workload.h"
#include "core/controlled_core.h"
#include "core/level_meter.h"
#include "core/response.h"
#include "support/signals.h"

namespace {

using namespace ferrowind;
using namespace ferrowind::bench;

struct Case {
    Path path;
    const BlockProcessor* processor;
    int stages;
    int frames;
};

void run(benchmark::State& state, Case c) {
    Workload work(c.path, *c.processor, c.stages, c.frames);
    for (auto _ : state) {
        work.runBlock();
        benchmark::DoNotOptimize(work.output());
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(double(c.frames), benchmark::Counter::kIsIterationInvariantRate);
}

// What the editor's meters add to a block: the input measured before
// processing, the output after it, the figures published.
void meterFeed(benchmark::State& state, int frames) {
    const auto n = static_cast<std::size_t>(frames);
    const std::vector<float> channels[2] = {testing::noiseBlock(1, n, 0.5f), testing::noiseBlock(2, n, 0.5f)};
    const float* block[2] = {channels[0].data(), channels[1].data()};
    LevelMeter meter;
    for (auto _ : state) {
        meter.measureInput(block, 2, frames);
        meter.measureOutput(block, 2, frames);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(meter.read());
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate);
}

std::string meterCaseName(int frames) { return "meter_feed/" + std::to_string(frames); }

// The controls around the core, 32-bit stereo at the selected processor: at
// their defaults (the core's own call) and all away from them and steady
// (trim, level match, mix and output level on every sample), each against
// the plain core in the same run.
void controls(benchmark::State& state, int frames, bool engaged) {
    const auto n = static_cast<std::size_t>(frames);
    const std::vector<float> in[2] = {testing::noiseBlock(1, n, 0.5f), testing::noiseBlock(2, n, 0.5f)};
    std::vector<float> out[2] = {std::vector<float>(n), std::vector<float>(n)};
    const float* i[2] = {in[0].data(), in[1].data()};
    float* o[2] = {out[0].data(), out[1].data()};
    auto core = std::make_unique<ControlledCore>();
    core->signal.parameters.set(3, 0.56f);
    if (engaged) {
        core->controls.set(kInputTrimRow, 3.0f);
        core->controls.set(kOutputLevelRow, -3.0f);
        core->controls.set(kMixRow, 70.0f);
        core->controls.set(kLevelMatchRow, 1.0f);
    }
    for (auto _ : state) {
        core->processFloatBlock(i, o, frames, 48000.0);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate);
}

// What a change of setting costs the level match on the audio thread: the
// gain of a new setting from the prepared band transfers.
void levelMatchGain(benchmark::State& state) {
    LevelMatchMeasure measure;
    measure.prepare(48000.0);
    ParameterValues values{};
    values.fill(0.5f);
    float step = 0.0f;
    for (auto _ : state) {
        values[3] = 0.5f + step;
        step = step < 0.1f ? step + 0.001f : 0.0f;
        benchmark::DoNotOptimize(measure.gain(deriveCoefficients(values, 48000.0)));
    }
}

// The small-signal response at one frequency, as the editor's curve (240
// points a change) and a level match on the audio thread would ask for it;
// a setting of 15 stages, derived once outside the loop.
void responsePoint(benchmark::State& state) {
    ParameterValues values{};
    values.fill(0.5f);
    values[3] = 0.9f;
    const DerivedCoefficients coefficients = deriveCoefficients(values, 48000.0);
    double frequency = 20.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(smallSignalGainDecibels(coefficients, 48000.0, frequency));
        frequency = frequency < 20000.0 ? frequency * 1.03 : 20.0;
    }
    state.counters["points/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void registerAll() {
    for (int frames : kBlocks) benchmark::RegisterBenchmark(meterCaseName(frames).c_str(), meterFeed, frames);
    for (int frames : kBlocks)
        for (bool engaged : {false, true}) {
            const std::string name = std::string(engaged ? "controls_engaged/" : "controls_default/") +
                                     std::to_string(frames);
            benchmark::RegisterBenchmark(name.c_str(), controls, frames, engaged);
        }
    benchmark::RegisterBenchmark("level_match_gain", levelMatchGain);
    benchmark::RegisterBenchmark("small_signal_response/point", responsePoint);
    for (Path path : kPaths)
        for (int stages : kStageCounts)
            for (int frames : kBlocks)
                for (const BlockProcessor* processor : availableProcessors()) {
                    const std::string name = caseName(path, stages, frames) + "/" + processor->name;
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
    for (Path path : kPaths)
        for (int stages : kStageCounts)
            for (int frames : kBlocks) {
                const std::string stem = caseName(path, stages, frames) + "/";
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

    // The meters' feed as a share of the cheapest processing of the same block.
    std::printf("\nthe meters' feed, and its cost as a share of processing the block (stereo_float, 11 stages, fastest processor)\n");
    std::printf("%6s %12s %8s\n", "block", "frames/s", "share");
    for (int frames : kBlocks) {
        const auto feed = fps.find(meterCaseName(frames));
        if (feed == fps.end()) continue;
        double fastest = 0.0;
        for (const BlockProcessor* p : processors) {
            const auto it = fps.find(caseName(Path::stereoFloat, 11, frames) + "/" + p->name);
            if (it != fps.end() && it->second > fastest) fastest = it->second;
        }
        std::printf("%6d %12.0f", frames, feed->second);
        if (fastest > 0.0) std::printf(" %7.2f%%", 100.0 * fastest / feed->second);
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

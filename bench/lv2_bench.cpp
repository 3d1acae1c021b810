// Frames per second of the LV2 plug-in's run against the VST library's
// processReplacing, both loaded from their built binaries as hosts load them
// and run on the same input, timed side by side; then a table of LV2 as a
// multiple of VST in each case. Both end in the same float block operation of the core, so the
// ratio should stay within a few per cent of 1.
//
//   build/release/bin/lv2_bench [--benchmark_filter=REGEX] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "lv2_host.h"
#include "support/vst_test_host.h"

namespace {

using namespace ferrowind;
using namespace ferrowind::testing;

enum class Path { lv2, lv2InPlace, lv2NoOutputs };
const char* const kPathNames[] = {"lv2_run", "lv2_run_in_place", "lv2_run_outputs_unconnected"};
const Path kPaths[] = {Path::lv2, Path::lv2InPlace, Path::lv2NoOutputs};
const int kStageCounts[] = {11, 15};
const int kBlocks[] = {32, 64, 256, 1024};

// Parameters at 0.5 run 11 stages; one at 1 runs 15.
float parameterFor(int stages) { return stages == 15 ? 1.0f : 0.5f; }

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Each iteration runs one block through processReplacing and then one
// through the LV2 run, timing each on the thread's processor clock, so both
// meet the same machine (other load, clock speed) and their ratio holds even
// where the rates themselves drift.
void paired(benchmark::State& state, Path path, int stages, int frames) {
    const auto n = static_cast<std::size_t>(frames);
    StereoBuffer<float> in(n), out(n), lv2In(n), lv2Out(n);
    in.channel[0] = lv2In.channel[0] = noiseBlock(1, n, 0.5f);
    in.channel[1] = lv2In.channel[1] = noiseBlock(2, n, 0.5f);

    Instance vst;
    vst.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    vst.dispatch(effMainsChanged, 0, 1);
    vst.set(3, parameterFor(stages));
    float** inputs = in.update();
    float** outputs = out.update();

    Lv2Instance lv2(44100.0);
    lv2.controls[3] = parameterFor(stages);
    lv2.activate();
    float* outL = path == Path::lv2InPlace ? lv2In.channel[0].data() : lv2Out.channel[0].data();
    float* outR = path == Path::lv2InPlace ? lv2In.channel[1].data() : lv2Out.channel[1].data();
    if (path == Path::lv2NoOutputs) outL = outR = nullptr;
    lv2.connectAudio(lv2In.channel[0].data(), lv2In.channel[1].data(), outL, outR);

    double vstSeconds = 0, lv2Seconds = 0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        vst.effect->processReplacing(vst.effect, inputs, outputs, frames);
        benchmark::ClobberMemory();
        const double t1 = threadSeconds();
        lv2.run(static_cast<std::uint32_t>(frames));
        benchmark::ClobberMemory();
        const double t2 = threadSeconds();
        vstSeconds += t1 - t0;
        lv2Seconds += t2 - t1;
        benchmark::DoNotOptimize(out.channel[0].data());
        benchmark::DoNotOptimize(lv2Out.channel[0].data());
    }
    const double blocks = double(state.iterations()) * frames;
    state.counters["vst frames/s"] = blocks / vstSeconds;
    state.counters["lv2 frames/s"] = blocks / lv2Seconds;
    state.counters["lv2/vst"] = vstSeconds / lv2Seconds;
}

std::string nameOf(Path path, int stages, int frames) {
    return std::string(kPathNames[int(path)]) + "/" + std::to_string(stages) + "/" + std::to_string(frames);
}

// Keeps each case's counters (the medians when repetitions are asked for)
// for the table after the run.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
    std::map<std::string, benchmark::UserCounters> counters;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median || (r.run_type == Run::RT_Iteration && !medians_.count(r.run_name.str())))
                counters[r.run_name.str()] = r.counters;
            if (median) medians_[r.run_name.str()] = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::map<std::string, bool> medians_;
};

void printRatios(const std::map<std::string, benchmark::UserCounters>& counters) {
    std::printf("\nframes per second of processReplacing and of each LV2 run, timed side by side, and their ratio\n");
    std::printf("%-28s %6s %6s %12s %12s %8s\n", "path", "stages", "block", "vst", "lv2", "lv2/vst");
    for (Path path : kPaths)
        for (int stages : kStageCounts)
            for (int frames : kBlocks) {
                const auto it = counters.find(nameOf(path, stages, frames));
                if (it == counters.end()) continue;
                std::printf("%-28s %6d %6d %12.0f %12.0f %7.3fx\n", kPathNames[int(path)], stages, frames,
                            it->second.at("vst frames/s").value, it->second.at("lv2 frames/s").value,
                            it->second.at("lv2/vst").value);
            }
}

}  // namespace

int main(int argc, char** argv) {
    if (lv2Descriptor() == nullptr || pluginEntry() == nullptr) {
        std::fprintf(stderr, "lv2_bench: cannot load the plug-ins: %s %s\n", lv2Library().error().c_str(),
                     pluginLibrary().error().c_str());
        return 1;
    }
    for (Path path : kPaths)
        for (int stages : kStageCounts)
            for (int frames : kBlocks)
                benchmark::RegisterBenchmark(nameOf(path, stages, frames).c_str(), paired, path, stages, frames);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter.counters);
    benchmark::Shutdown();
    return 0;
}

// The README's table of the block processors: frames per second of every
// processor this CPU runs, each as a multiple of the reference measured in the
// same repetition, cycles a frame, and each path's cost per block beyond its
// frames. Timed by itself, so every build makes it, the 32-bit ones too.
//
//   core_table [--filter=TEXT[,TEXT...]] [--repetitions=N] [--time=SECONDS] [--markdown]
//
// --filter keeps the cases whose name ("stereo_float/15/256") contains one of
// the texts. A repetition times each processor in turn on its own state for
// about --time seconds (0.05), so that a change in the machine's load falls
// on all of them alike; the figures are medians over the repetitions (5).
// Cycles are the core's: the clock is measured on a chain of dependent
// integer additions, one cycle each, next to every repetition.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/workload.h"

namespace {

using namespace ferrowind;
using namespace ferrowind::bench;
using Clock = std::chrono::steady_clock;

struct Options {
    std::vector<std::string> filters;
    int repetitions = 5;
    double seconds = 0.05;
    bool markdown = false;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            const std::size_t n = std::strlen(name);
            return a.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
        };
        if (const char* v = value("--filter=")) {
            std::string list = v;
            for (std::size_t from = 0; from <= list.size();) {
                const std::size_t to = std::min(list.find(',', from), list.size());
                if (to > from) o.filters.push_back(list.substr(from, to - from));
                from = to + 1;
            }
        } else if (const char* r = value("--repetitions=")) {
            o.repetitions = std::atoi(r);
        } else if (const char* t = value("--time=")) {
            o.seconds = std::atof(t);
        } else if (a == "--markdown") {
            o.markdown = true;
        } else {
            std::fprintf(stderr, "core_table: unknown option %s\n", argv[i]);
            return false;
        }
    }
    if (o.repetitions < 1 || !(o.seconds > 0)) {
        std::fprintf(stderr, "core_table: --repetitions and --time must be positive\n");
        return false;
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The core clock in cycles a second: 2^24 dependent additions take one cycle
// each on every x86 CPU; 0 elsewhere.
double coreClock() {
#if defined(__x86_64__) || defined(__i386__)
    constexpr unsigned kRounds = 1u << 21;
    unsigned x = 0, n = kRounds;
    const auto start = Clock::now();
    __asm__ volatile(
        "1:\n\t"
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
        "dec %1\n\tjnz 1b"
        : "+r"(x), "+r"(n));
    return 8.0 * kRounds / secondsSince(start);
#else
    return 0.0;
#endif
}

volatile const void* observed;

// Seconds for `blocks` blocks.
double timeBlocks(Workload& w, long blocks) {
    const auto start = Clock::now();
    for (long b = 0; b < blocks; ++b) {
        w.runBlock();
        observed = w.output();
    }
    return secondsSince(start);
}

struct Figures {
    double framesPerSecond = 0;  // medians
    double ratio = 0;            // to the reference in the same repetition
    double cyclesPerBlock = 0;
};

std::vector<Figures> measure(Path path, int stages, int frames, const Options& o) {
    const auto processors = availableProcessors();
    std::vector<std::unique_ptr<Workload>> work;
    std::vector<long> blocks;
    for (const BlockProcessor* p : processors) {
        work.push_back(std::make_unique<Workload>(path, *p, stages, frames));
        // Warm up, then as many blocks as fill the time asked for.
        long n = 1;
        double t = 0;
        while ((t = timeBlocks(*work.back(), n)) < o.seconds / 8) n *= 2;
        blocks.push_back(std::max(1L, static_cast<long>(n * o.seconds / t)));
    }
    const std::size_t count = processors.size();
    std::vector<std::vector<double>> rate(count), ratio(count), cycles(count);
    for (int r = 0; r < o.repetitions; ++r) {
        const double clock = coreClock();
        std::vector<double> rates(count);
        for (std::size_t i = 0; i < count; ++i) {
            const double seconds = timeBlocks(*work[i], blocks[i]);
            rates[i] = double(frames) * double(blocks[i]) / seconds;
            rate[i].push_back(rates[i]);
            cycles[i].push_back(seconds * clock / double(blocks[i]));
        }
        for (std::size_t i = 0; i < count; ++i) ratio[i].push_back(rates[i] / rates[0]);
    }
    std::vector<Figures> figures(count);
    for (std::size_t i = 0; i < count; ++i) figures[i] = {median(rate[i]), median(ratio[i]), median(cycles[i])};
    return figures;
}

bool selected(const std::string& name, const Options& o) {
    if (o.filters.empty()) return true;
    for (const std::string& f : o.filters)
        if (name.find(f) != std::string::npos) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return 2;
    const auto processors = availableProcessors();
    const std::size_t count = processors.size();
    std::printf("%s build, %d repetitions; rates in thousands of frames a second, cycles of the core\n",
                sizeof(void*) == 4 ? "32-bit" : "64-bit", o.repetitions);
    if (o.markdown) {
        std::printf("\n| Path | Stages | Block | Reference |");
        for (std::size_t i = 1; i < count; ++i) std::printf(" %s | Ratio | Cycles a frame |", processors[i]->name);
        std::printf("\n|---|---|---|---|");
        for (std::size_t i = 1; i < count; ++i) std::printf("---|---|---|");
        std::printf("\n");
    } else {
        std::printf("\n%-14s %6s %6s %10s", "path", "stages", "block", processors[0]->name);
        for (std::size_t i = 1; i < count; ++i) std::printf(" %10s %7s %8s", processors[i]->name, "ratio", "cyc/fr");
        std::printf("\n");
    }
    // Cycles a block, for the fit of the cost a block beyond its frames.
    std::map<std::string, std::map<int, double>> perBlock;
    for (Path path : kPaths)
        for (int stages : kStageCounts)
            for (int frames : kBlocks) {
                const std::string name = caseName(path, stages, frames);
                if (!selected(name, o)) continue;
                const std::vector<Figures> f = measure(path, stages, frames, o);
                const char* pathName = kPathNames[static_cast<int>(path)];
                if (o.markdown)
                    std::printf("| %s | %d | %d | %.0f |", pathName, stages, frames, f[0].framesPerSecond / 1e3);
                else
                    std::printf("%-14s %6d %6d %10.0f", pathName, stages, frames, f[0].framesPerSecond / 1e3);
                for (std::size_t i = 1; i < count; ++i)
                    std::printf(o.markdown ? " %.0f | %.2f× | %.0f |" : " %10.0f %6.2fx %8.0f",
                                f[i].framesPerSecond / 1e3, f[i].ratio, f[i].cyclesPerBlock / frames);
                std::printf("\n");
                std::fflush(stdout);
                for (std::size_t i = 0; i < count; ++i)
                    perBlock[std::string(pathName) + "/" + std::to_string(stages) + "/" + processors[i]->name]
                            [frames] = f[i].cyclesPerBlock;
            }
    // cycles(block n) = overhead + n * perFrame, through the smallest and the
    // largest block measured.
    std::printf(o.markdown ? "\n| Path, stages, processor | Cycles a frame | Cycles a block beyond its frames |\n|---|---|---|\n"
                           : "\n%-30s %14s %16s\n",
                "path/stages/processor", "cycles/frame", "block overhead");
    for (const auto& [name, byBlock] : perBlock) {
        if (byBlock.size() < 2) continue;
        const auto& [small, cs] = *byBlock.begin();
        const auto& [large, cl] = *byBlock.rbegin();
        const double perFrame = (cl - cs) / double(large - small);
        const double overhead = cs - perFrame * small;
        std::printf(o.markdown ? "| %s | %.0f | %.0f |\n" : "%-30s %14.0f %16.0f\n", name.c_str(), perFrame, overhead);
    }
    return 0;
}

/*
 * Renders a list of input files through one plug-in with a pool of threads. After the paths and
 * their roles are checked, a trial instance is set up and dropped; then the main thread builds one
 * BatchItem per input, in order, and pushes it onto a bounded queue from which the workers take,
 * run and destroy items. One mutex guards the queue, the count of items in flight and the per-file
 * results, and two condition variables signal work and room. A failure inside one item is reported
 * and the rest go on, while one before the pool starts leaves by exception.
 */
#include "tools/render/batch_render.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "tools/render/atomic_file.h"
#include "tools/render/crash_report.h"
#include "tools/render/default_plugin.h"
#include "tools/render/file_roles.h"
#include "tools/render/input_file.h"
#include "tools/render/plugin_state.h"
#include "tools/render/preset_file.h"
#include "tools/render/render_error.h"
#include "tools/render/render_job.h"
#include "tools/render/render_loop.h"

namespace ferrowind::render {

namespace {

namespace fs = std::filesystem;

// One file of the batch on its way: its own instance, input and render,
// let go in that reverse order.
struct BatchItem {
    std::size_t index = 0;
    std::unique_ptr<PluginInstance> plugin;
    std::unique_ptr<InputFile> source;
    std::unique_ptr<RenderJob> job;
};

// DIR/NAME+SUFFIX.EXT, the extension the input's own unless --type names one.
std::string outputFor(const std::string& input, const Options& options) {
    // With --out-dir out and --suffix -wet, a/take.1.flac becomes out/take.1-wet.flac: stem() cuts
    // the last extension and nothing more. The input's directory is dropped, so a/x.wav and
    // b/x.wav give the same output path.
    const fs::path path(input);
    const std::string extension = options.type ? extensionOf(*options.type) : path.extension().string();
    return (fs::path(options.outDir) / (path.stem().string() + options.suffix + extension)).string();
}

int coreCount() {
    // The affinity mask counts the CPUs this process may run on, which can be fewer than the
    // machine has. hardware_concurrency() may return 0, which the clamp in renderBatch raises to
    // one job.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

// The frames of every input and the seconds they last, where their lengths
// are known, for the batch's one progress line.
std::pair<std::int64_t, double> lengthOf(const std::vector<std::string>& inputs, const Options& options) {
    // Frames at different rates do not add up to a time, so seconds are summed separately: 96000
    // frames at 48 kHz and 44100 at 44.1 kHz give 140100 frames and 3 seconds.
    std::int64_t frames = 0;
    double seconds = 0.0;
    for (const auto& input : inputs) {
        try {
            const InputFile file(input, options.rawInput, options.allowTruncated);
            if (file.frames() < 0) continue;
            frames += file.frames();
            seconds += static_cast<double>(file.frames()) / file.sampleRate();
        } catch (const RenderError&) {
            // Reported when the file's turn comes.
        }
    }
    return {frames, seconds};
}

}  // namespace

int renderBatch(const Options& options) {
    struct stat info {};
    if (stat(options.outDir.c_str(), &info) != 0)
        throw RenderError("--out-dir " + inQuotes(options.outDir) + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) throw RenderError("--out-dir " + inQuotes(options.outDir) + " is not a directory");
    RunFiles files;
    files.inputs = options.inputs;
    // Outputs are appended in input order, so files.outputs[i] belongs to options.inputs[i]; the
    // preparing loop relies on that.
    for (const auto& input : options.inputs) files.outputs.push_back(outputFor(input, options));
    const std::string pluginPath = options.pluginPath.empty() ? defaultPluginPath() : options.pluginPath;
    files.preset = options.savePreset;
    files.loadedPreset = options.loadPreset;
    files.plugin = pluginPath;
    checkFileRoles(files, options.overwriteInput, options.force);

    reportCrashesOf(pluginPath);
    const std::optional<StartingProgram> program = startingProgram(options.loadPreset, options.factoryPreset);
    // The order decides what wins: settings go over the restored program, and a given name
    // replaces the one the preset brought.
    auto setUp = [&](PluginInstance& plugin, int rate) {
        plugin.configure(rate, options.blockSize);
        if (program) restorePreset(plugin, program->preset, program->where, options.forcePreset);
        applySettings(plugin, options.settings);
        if (options.presetName) plugin.setProgramName(*options.presetName);
    };

    // An instance of its own first: what would fail every file (the plug-in,
    // the preset, the settings, the sample type) fails here once, before
    // anything is written; it also serves --list and --save-preset.
    std::string pluginName;
    // Declared outside the block because it stays uncommitted until the batch is over; if an
    // exception or a failed file comes first, its destructor removes the temporary.
    std::unique_ptr<AtomicFile> presetFile;
    {
        PluginInstance plugin(pluginPath);
        pluginName = plugin.displayName();
        reportCrashesOf(pluginName);
        setUp(plugin, kRateWithoutInput);
        checkCanRender(plugin, 1, options.doublePrecision);
        if (options.listPresets) printFactoryPresets(stdout);
        if (options.list) printListing(plugin, stdout);
        if (!options.savePreset.empty()) {
            const std::vector<std::uint8_t> bytes = serializePreset(capturePreset(plugin));
            presetFile = std::make_unique<AtomicFile>(options.savePreset, options.force);
            presetFile->write(bytes.data(), bytes.size());
        }
    }

    const bool mayShow = !options.quiet && isatty(STDERR_FILENO) == 1;
    const auto [totalFrames, totalSeconds] = mayShow ? lengthOf(options.inputs, options) : std::pair<std::int64_t, double>{0, 0.0};
    ProgressBar progress(totalFrames, totalSeconds, options.quiet);

    const std::size_t count = options.inputs.size();
    // options.jobs is 0 when --jobs was not given. With 8 jobs and 3 inputs, 3 workers start and
    // at most 6 items are in flight.
    const int jobs = std::clamp(options.jobs > 0 ? options.jobs : coreCount(), 1, kMaximumJobs);
    const std::size_t workerCount = std::min<std::size_t>(static_cast<std::size_t>(jobs), count);
    // Prepared files waiting for a worker, beside those being rendered: one
    // each keeps the workers busy and the open files few.
    const std::size_t mostInFlight = 2 * workerCount;

    std::mutex lock;
    std::condition_variable prepared, room;
    std::deque<std::unique_ptr<BatchItem>> queue;
    // Items queued or being rendered; raised by the main thread alone and lowered by the workers.
    std::size_t inFlight = 0;
    bool allPrepared = false;
    // vector<bool> packs its elements into shared words, so workers writing different indices
    // still need the lock.
    std::vector<bool> written(count, false);
    std::vector<std::optional<LoudnessMatch>> matches(count);

    auto fail = [&](std::size_t index, const std::string& message) {
        progress.message("ferrowind-render: " + inQuotes(options.inputs[index]) + " failed: " + message);
    };
    // Runs 'work', reporting what it throws as the failure of file 'index'.
    auto attempt = [&](std::size_t index, auto&& work) {
        // An exception that left a worker's function would end the process. bad_alloc is caught
        // ahead of std::exception, its base, which would otherwise take it.
        try {
            work();
            return true;
        } catch (const RenderError& e) {
            fail(index, e.what());
        } catch (const std::bad_alloc&) {
            fail(index, "out of memory");
        } catch (const std::exception& e) {
            fail(index, e.what());
        }
        return false;
    };

    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < workerCount; ++w)
        workers.emplace_back([&] {
            const CrashStack stack;
            for (;;) {
                std::unique_ptr<BatchItem> item;
                {
                    std::unique_lock guard(lock);
                    // Items still queued are taken even after allPrepared is set, so an empty
                    // queue after this wait means that no more will come.
                    prepared.wait(guard, [&] { return !queue.empty() || allPrepared; });
                    if (queue.empty()) return;
                    item = std::move(queue.front());
                    queue.pop_front();
                }
                const std::size_t index = item->index;
                std::optional<LoudnessMatch> match;
                // Runs without the lock, so renders overlap. A throw leaves match empty, and this
                // file then prints no loudness line.
                const bool done = attempt(index, [&] { match = item->job->run(progress).loudness; });
                // Destroyed before inFlight falls, so that the limit covers instances and files
                // that are still open.
                item.reset();
                {
                    const std::lock_guard guard(lock);
                    written[index] = done;
                    matches[index] = match;
                    --inFlight;
                }
                room.notify_one();
            }
        });

    for (std::size_t index = 0; index < count; ++index) {
        {
            std::unique_lock guard(lock);
            // Since this thread alone raises inFlight, the room found here is still there when the
            // item is pushed.
            room.wait(guard, [&] { return inFlight < mostInFlight; });
        }
        auto item = std::make_unique<BatchItem>();
        item->index = index;
        const bool ready = attempt(index, [&] {
            // Each instance as a lone render makes it: from the process's
            // first two rand() draws.
            std::srand(1);
            item->plugin = std::make_unique<PluginInstance>(pluginPath);
            item->source = std::make_unique<InputFile>(options.inputs[index], options.rawInput, options.allowTruncated);
            setUp(*item->plugin, item->source->sampleRate());
            const OutputFormat format = outputFormatFor(files.outputs[index], options.bits, options.type);
            item->job = std::make_unique<RenderJob>(*item->plugin, *item->source, files.outputs[index], format, options);
        });
        // The item was not counted in inFlight, so nothing has to be given back; written[index]
        // keeps its false.
        if (!ready) continue;
        {
            const std::lock_guard guard(lock);
            queue.push_back(std::move(item));
            ++inFlight;
        }
        prepared.notify_one();
    }
    {
        const std::lock_guard guard(lock);
        // Set under the lock so that a worker between testing the condition and going to sleep
        // cannot miss the change.
        allPrepared = true;
    }
    prepared.notify_all();
    for (auto& worker : workers) worker.join();
    progress.clear();

    std::size_t writtenCount = 0;
    for (bool done : written) writtenCount += done ? 1 : 0;
    // With 9 of 10 files written the preset is not renamed into place, although its bytes are
    // complete.
    if (writtenCount == count && presetFile) presetFile->commit();
    if (!options.quiet) {
        for (std::size_t index = 0; index < count; ++index)
            if (matches[index])
                std::printf("%s: %s\n", inQuotes(options.inputs[index]).c_str(), describeMatch(*matches[index]).c_str());
        std::printf("wrote %zu of %zu files through %s to %s\n", writtenCount, count, inQuotes(pluginName).c_str(),
                    fs::absolute(options.outDir).lexically_normal().c_str());
    }
    return writtenCount == count ? 0 : 1;
}

}  // namespace ferrowind::render

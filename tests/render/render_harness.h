// What the renderer's tests share: running ferrowind-render as a subprocess,
// a scratch directory per test, audio files in and out through libsndfile,
// and .fxp files built byte by byte.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferrowind::testing {

struct RunResult {
    int exitCode = -1;  // -1 when a signal ended the process
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs the renderer with 'args' (no shell), its standard input empty, its
// output and error captured. Fails the test if it cannot start.
RunResult runRenderer(const std::vector<std::string>& args, const std::string& program = FERROWIND_RENDER_EXE);

// How a run's standard streams and limits are set up, where the default
// (empty input, output captured in a file, no limits) will not do.
struct RunSetup {
    // Fed to standard input through a pipe; unset: standard input is empty.
    std::optional<std::vector<std::uint8_t>> input;
    // Standard output is a pipe, read into RunResult::out, rather than a file.
    bool outputPipe = false;
    // Standard output opened on this path (e.g. /dev/full); not captured.
    std::string outputPath;
    // RLIMIT_FSIZE for the run, in bytes.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // The program run: the renderer, or another tool that shares its rules.
    std::string program = FERROWIND_RENDER_EXE;
};
RunResult runRenderer(const RunSetup& setup, const std::vector<std::string>& args);

// The renderer running in the background, its standard error on 'errorFd'
// (-1: discarded) and its output discarded.
class RendererProcess {
public:
    RendererProcess(const std::vector<std::string>& args, int errorFd = -1);
    ~RendererProcess();
    bool started() const { return pid_ > 0; }
    void signal(int number) const;
    // Waits for the end; exit code and signal only.
    RunResult wait();

private:
    int pid_ = -1;
};

// Success: exit code 0; otherwise says how it ended and what it printed.
::testing::AssertionResult succeeded(const RunResult& run);

// Compares planar samples bit for bit; a failure names the first difference
// by channel and frame, with both values and their bits.
::testing::AssertionResult sameBits(const std::vector<std::vector<double>>& expected,
                                    const std::vector<std::vector<double>>& actual);

// The number of lines in a text.
int lineCount(const std::string& text);

// A fresh directory below the build tree for one test, removed with it.
class Scratch {
public:
    Scratch();
    ~Scratch();
    std::filesystem::path path(const std::string& name) const { return dir_ / name; }
    std::string operator/(const std::string& name) const { return path(name).string(); }
    // Every entry, hidden ones included, by name.
    std::vector<std::string> entries() const { return entriesOf(dir_); }
    static std::vector<std::string> entriesOf(const std::filesystem::path& directory);

private:
    std::filesystem::path dir_;
};

// A command line a tool must refuse: its exit code, and the parts its one
// line on standard error must hold. An argument with a leading '@' names a
// file in the case's scratch directory.
struct ErrorCase {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> message;  // each must appear in the line
};

// What a refusal of the renderer's or the analyser's must leave: one line on
// standard error, starting with the tool's name, nothing on standard output,
// no file added to or removed from the scratch directory that prepare()
// filled, and the earlier output there (keptFile, holding kept) untouched.
struct ErrorContract {
    std::string tool;  // "ferrowind-render"
    std::string keptFile;
    std::string kept;
    std::function<void(const Scratch&)> prepare;
    std::function<RunResult(const std::vector<std::string>&)> run;
};
// Runs each case in a fresh scratch directory and checks the whole contract.
void expectErrors(const ErrorContract& contract, const std::vector<ErrorCase>& cases);

// Planar audio: samples[channel][frame].
struct Audio {
    int sampleRate = 44100;
    int format = 0;  // libsndfile's format word
    std::vector<std::vector<double>> samples;
    std::size_t frames() const { return samples.empty() ? 0 : samples[0].size(); }
};

// Writes 'audio' in the given libsndfile format. Integer formats take the
// values as they are read back: v * 2^(bits-1) must be a whole number.
void writeAudio(const std::string& path, const Audio& audio, int format);
Audio readAudio(const std::string& path);
// For integer files: each sample as its integer code.
std::vector<std::vector<std::int32_t>> readIntegers(const std::string& path, int bits);

// Noise from the shared LCG in [-0.8, 0.8), 'channels' x 'frames', as 32-bit
// floats, or with 'bits' 16 or 24 on that integer format's grid.
Audio makeNoise(int channels, std::size_t frames, int sampleRate, std::uint32_t seed, int bits = 0);

std::vector<std::uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A program file built field by field, big-endian, for the tests to bend.
struct FxpBuilder {
    std::string chunkMagic = "CcnK";
    std::string form = "FPCh";
    std::int32_t version = 1;
    std::string pluginId = "prob";
    std::int32_t pluginVersion = 1;
    std::int32_t parameterCount = 0;
    std::string programName = "Test";
    std::vector<std::uint8_t> chunk;  // FPCh
    std::vector<float> parameters;    // FxCk
    // Adjustments for corrupt files: added to the size fields, cut at the end.
    std::int64_t byteSizeDelta = 0;
    std::int64_t chunkSizeDelta = 0;
    std::size_t truncateTo = SIZE_MAX;

    std::vector<std::uint8_t> bytes() const;
};

// Ten 32-bit floats in little-endian order, as a chunk.
std::vector<std::uint8_t> littleEndianFloats(const std::vector<float>& values);

}  // namespace ferrowind::testing

#include "render/render_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/signals.h"

extern char** environ;

namespace ferrowind::testing {

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
}

void putCode(std::vector<std::uint8_t>& out, const std::string& code) {
    for (std::size_t i = 0; i < 4; ++i) out.push_back(i < code.size() ? static_cast<std::uint8_t>(code[i]) : 0);
}

}  // namespace

namespace {

pid_t spawnRenderer(const std::vector<std::string>& args, int outFd, int errFd,
                    const std::string& program = FERROWIND_RENDER_EXE) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << raw[0];
        return -1;
    }
    return pid;
}

RunResult waitFor(pid_t pid) {
    RunResult result;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return result;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace

RunResult runRenderer(const std::vector<std::string>& args, const std::string& program) {
    // Output is captured through files in the scratch root, one pair per run.
    const fs::path root = FERROWIND_RENDER_SCRATCH;
    fs::create_directories(root);
    std::string outPath = (root / "run-out-XXXXXX").string();
    std::string errPath = (root / "run-err-XXXXXX").string();
    const int outFd = mkstemp(outPath.data());
    const int errFd = mkstemp(errPath.data());
    if (outFd < 0 || errFd < 0) {
        ADD_FAILURE() << "cannot create capture files in " << root;
        return {};
    }
    const pid_t pid = spawnRenderer(args, outFd, errFd, program);
    close(outFd);
    close(errFd);
    RunResult result = pid > 0 ? waitFor(pid) : RunResult{};
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

RendererProcess::RendererProcess(const std::vector<std::string>& args, int errorFd)
    : pid_(spawnRenderer(args, -1, errorFd)) {}

RendererProcess::~RendererProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitFor(pid_);
    }
}

void RendererProcess::signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
}

RunResult RendererProcess::wait() {
    RunResult result = pid_ > 0 ? waitFor(pid_) : RunResult{};
    pid_ = -1;
    return result;
}

::testing::AssertionResult succeeded(const RunResult& run) {
    if (run.exitCode == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the renderer ended with exit code " << run.exitCode << ", signal "
                                         << run.signal << "; standard error: " << run.err;
}

::testing::AssertionResult sameBits(const std::vector<std::vector<double>>& expected,
                                    const std::vector<std::vector<double>>& actual) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "expected " << expected.size() << " channels, got " << actual.size();
    for (std::size_t c = 0; c < expected.size(); ++c) {
        if (expected[c].size() != actual[c].size())
            return ::testing::AssertionFailure() << "channel " << c << ": expected " << expected[c].size()
                                                 << " frames, got " << actual[c].size();
        for (std::size_t i = 0; i < expected[c].size(); ++i)
            if (bitsOf(expected[c][i]) != bitsOf(actual[c][i]))
                return ::testing::AssertionFailure()
                       << "channel " << c << ", frame " << i << ": expected " << expected[c][i] << " (bits "
                       << hexBits(expected[c][i]) << "), got " << actual[c][i] << " (bits " << hexBits(actual[c][i]) << ")";
    }
    return ::testing::AssertionSuccess();
}

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

Scratch::Scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
    std::replace(name.begin(), name.end(), '/', '_');
    const fs::path root = FERROWIND_RENDER_SCRATCH;
    fs::create_directories(root);
    std::string pattern = (root / (name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a scratch directory in " << root;
    dir_ = pattern;
}

Scratch::~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::vector<std::string> Scratch::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeAudio(const std::string& path, const Audio& audio, int format) {
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = static_cast<int>(audio.samples.size());
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << "cannot write " << path << ": " << sf_strerror(nullptr);
    const int subtype = format & SF_FORMAT_SUBMASK;
    const std::size_t frames = audio.frames();
    const int channels = info.channels;
    if (subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24) {
        const int bits = subtype == SF_FORMAT_PCM_16 ? 16 : 24;
        std::vector<int> codes;
        for (std::size_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c) {
                const double code = std::ldexp(audio.samples[c][i], bits - 1);
                ASSERT_EQ(code, std::floor(code)) << "sample " << i << " does not fit " << bits << " bits";
                codes.push_back(static_cast<int>(static_cast<unsigned>(static_cast<int>(code)) << (32 - bits)));
            }
        ASSERT_EQ(sf_writef_int(file, codes.data(), static_cast<sf_count_t>(frames)), sf_count_t(frames));
    } else {
        std::vector<double> interleaved;
        for (std::size_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c) interleaved.push_back(audio.samples[c][i]);
        ASSERT_EQ(sf_writef_double(file, interleaved.data(), static_cast<sf_count_t>(frames)), sf_count_t(frames));
    }
    sf_close(file);
}

Audio readAudio(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    Audio audio;
    if (file == nullptr) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return audio;
    }
    audio.sampleRate = info.samplerate;
    audio.format = info.format;
    std::vector<double> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_double(file, interleaved.data(), info.frames);
    EXPECT_EQ(got, info.frames);
    sf_close(file);
    audio.samples.assign(static_cast<std::size_t>(info.channels), {});
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < info.channels; ++c) audio.samples[c].push_back(interleaved[i * info.channels + c]);
    return audio;
}

std::vector<std::vector<std::int32_t>> readIntegers(const std::string& path, int bits) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<std::vector<std::int32_t>> codes;
    if (file == nullptr) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return codes;
    }
    std::vector<int> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_int(file, interleaved.data(), info.frames);
    sf_close(file);
    codes.assign(static_cast<std::size_t>(info.channels), {});
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < info.channels; ++c) codes[c].push_back(interleaved[i * info.channels + c] >> (32 - bits));
    return codes;
}

Audio makeNoise(int channels, std::size_t frames, int sampleRate, std::uint32_t seed, int bits) {
    Audio audio;
    audio.sampleRate = sampleRate;
    for (int c = 0; c < channels; ++c) {
        NoiseSource source(seed + 1000u * static_cast<std::uint32_t>(c));
        std::vector<double> channel;
        for (std::size_t i = 0; i < frames; ++i) {
            const float v = source.nextFloat(0.8f);
            channel.push_back(bits ? std::ldexp(std::floor(std::ldexp(double(v), bits - 1)), 1 - bits) : double(v));
        }
        audio.samples.push_back(std::move(channel));
    }
    return audio;
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    const std::string text = slurp(path);
    return {text.begin(), text.end()};
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> FxpBuilder::bytes() const {
    std::vector<std::uint8_t> out;
    putCode(out, chunkMagic);
    putWord(out, 0);  // the size, below
    putCode(out, form);
    putWord(out, static_cast<std::uint32_t>(version));
    putCode(out, pluginId);
    putWord(out, static_cast<std::uint32_t>(pluginVersion));
    putWord(out, static_cast<std::uint32_t>(parameterCount));
    for (std::size_t i = 0; i < 28; ++i)
        out.push_back(i < programName.size() ? static_cast<std::uint8_t>(programName[i]) : 0);
    if (form == "FPCh") {
        putWord(out, static_cast<std::uint32_t>(static_cast<std::int64_t>(chunk.size()) + chunkSizeDelta));
        out.insert(out.end(), chunk.begin(), chunk.end());
    } else {
        for (float v : parameters) putWord(out, std::bit_cast<std::uint32_t>(v));
    }
    const auto size = static_cast<std::uint32_t>(static_cast<std::int64_t>(out.size()) - 8 + byteSizeDelta);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    if (truncateTo < out.size()) out.resize(truncateTo);
    return out;
}

std::vector<std::uint8_t> littleEndianFloats(const std::vector<float>& values) {
    std::vector<std::uint8_t> out;
    for (float v : values) {
        const auto word = std::bit_cast<std::uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    return out;
}

}  // namespace ferrowind::testing

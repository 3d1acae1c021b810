/*
 * Runs a command-line program as a child process, collects its output, exit code or signal, and
 * makes and compares the files such runs read and write. Both runRenderer overloads and
 * RendererProcess start the child through spawnRenderer and reap it through waitFor; the overloads
 * collect text from capture files or a pipe in between. expectErrors builds on a fresh Scratch
 * directory and a caller's run function to check a refusal. The audio helpers keep samples planar
 * in memory and interleave them only for libsndfile. Problems in the set-up are mostly reported as
 * test failures, so callers also get defaulted results.
 */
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
#include <thread>

#include "support/signals.h"

extern char** environ;

namespace ferrowind::testing {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Most significant byte first on any host: 0x01020304 is appended as 01 02 03 04.
void putWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
}

// Always appends four bytes: a longer code is cut, a shorter one is filled with zeros, so the
// fields after it keep their offsets.
void putCode(std::vector<std::uint8_t>& out, const std::string& code) {
    for (std::size_t i = 0; i < 4; ++i) out.push_back(i < code.size() ? static_cast<std::uint8_t>(code[i]) : 0);
}

}  // namespace

namespace {

// Starts the program at the given path, without a search of PATH, and returns its process id, or
// -1 after recording a test failure. A negative descriptor means /dev/null for that stream. The
// caller keeps its descriptors and must close them itself, and must reap the process with waitFor.
pid_t spawnRenderer(const std::vector<std::string>& args, int outFd, int errFd,
                    const std::string& program = FERROWIND_RENDER_EXE, int inFd = -1,
                    rlim_t fileSizeLimit = RLIM_INFINITY) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    // The pointers refer into the strings of argv, so argv must not change from here until the
    // spawn.
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 stays open across the exec even when the original is marked O_CLOEXEC,
    // so the child gets the standard stream but not the extra pipe end.
    if (inFd >= 0) posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The child inherits the limits in force when it starts: a crash leaves
    // no core file, and a file size limit applies to it alone.
    rlimit core{}, size{};
    getrlimit(RLIMIT_CORE, &core);
    getrlimit(RLIMIT_FSIZE, &size);
    // Only the soft limits change. An unprivileged process cannot raise a hard limit again, so
    // lowering that one would make the restore below impossible. With RLIM_INFINITY as the size
    // limit, the minimum is the hard limit itself.
    const rlimit noCore{0, core.rlim_max};
    const rlimit smaller{std::min(fileSizeLimit, size.rlim_max), size.rlim_max};
    setrlimit(RLIMIT_CORE, &noCore);
    setrlimit(RLIMIT_FSIZE, &smaller);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    // Limits belong to the whole process, so they are put back at once, before the result is
    // looked at and on both outcomes.
    setrlimit(RLIMIT_FSIZE, &size);
    setrlimit(RLIMIT_CORE, &core);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << raw[0];
        return -1;
    }
    return pid;
}

// Blocks until the process ends and reaps it. A normal exit leaves signal at 0, a death by signal
// leaves exitCode at -1, and a failed waitpid leaves both at these defaults.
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

namespace {

// A pair of capture files in the scratch root, removed with it.
struct CaptureFile {
    CaptureFile(const char* pattern) {
        const fs::path root = FERROWIND_RENDER_SCRATCH;
        fs::create_directories(root);
        path = (root / pattern).string();
        // mkstemp overwrites the XXXXXX in place, so path then holds the real name; the pattern
        // must end in those six characters.
        fd = mkstemp(path.data());
        if (fd < 0) ADD_FAILURE() << "cannot create a capture file in " << root;
    }
    ~CaptureFile() {
        if (fd >= 0) close(fd);
        fs::remove(path);
    }
    // Reads the file by name from its start, since the descriptor's offset is shared with the
    // child and stands where the child stopped writing. Call it after the child has ended. Setting
    // fd to -1 keeps the destructor from closing the number a second time.
    std::string text() {
        if (fd >= 0) close(fd);
        fd = -1;
        return slurp(path);
    }
    std::string path;
    int fd = -1;
};

// Reads until end of file, which a pipe reports only once every write end is closed, the caller's
// own included. An error other than EINTR ends the reading with what has arrived.
std::string readAll(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

RunResult runRenderer(const std::vector<std::string>& args, const std::string& program) {
    CaptureFile out("run-out-XXXXXX"), err("run-err-XXXXXX");
    if (out.fd < 0 || err.fd < 0) return {};
    const pid_t pid = spawnRenderer(args, out.fd, err.fd, program);
    RunResult result = pid > 0 ? waitFor(pid) : RunResult{};
    result.out = out.text();
    result.err = err.text();
    return result;
}

// outputPipe takes precedence over outputPath, and without either the output goes to a capture
// file. The order of steps after the spawn matters: close the child's ends, feed and read at the
// same time, then join, then wait.
RunResult runRenderer(const RunSetup& setup, const std::vector<std::string>& args) {
    CaptureFile err("run-err-XXXXXX");
    std::optional<CaptureFile> out;
    int outFd = -1, outRead = -1, inFd = -1, inWrite = -1;
    if (setup.outputPipe) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe for standard output";
        outRead = fds[0];
        outFd = fds[1];
    } else if (!setup.outputPath.empty()) {
        outFd = open(setup.outputPath.c_str(), O_WRONLY | O_CLOEXEC);
        if (outFd < 0) ADD_FAILURE() << "cannot open " << setup.outputPath;
    } else {
        out.emplace("run-out-XXXXXX");
        // A duplicate, so that the loop below can close outFd in each of the three cases while the
        // CaptureFile still owns its own descriptor.
        outFd = dup(out->fd);
    }
    // An input that is set but empty still gives the child a pipe, which then reports end of file
    // at once; an unset one gives it /dev/null.
    if (setup.input) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe for standard input";
        inFd = fds[0];
        inWrite = fds[1];
    }
    const pid_t pid = spawnRenderer(args, outFd, err.fd, setup.program, inFd, setup.fileSizeLimit);
    // The child has its own copies by now. An outFd kept open here would stop readAll from ever
    // seeing the end, and an inFd kept open would leave the feeder blocked on a full pipe after
    // the child is gone. This also lets both finish when the spawn failed.
    for (int fd : {outFd, inFd})
        if (fd >= 0) close(fd);
    // Standard input is fed from its own thread while standard output is read
    // here, so that neither side waits for the other; a renderer that stops
    // reading early only ends the feeding.
    std::thread feeder;
    if (inWrite >= 0) {
        feeder = std::thread([&] {
            // A write to a pipe the renderer has closed fails with EPIPE
            // here instead of stopping the test program.
            sigset_t pipeSignal;
            // The mask is this thread's alone, and the child was spawned earlier from another
            // thread, so the renderer does not inherit a blocked SIGPIPE.
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            const auto& bytes = *setup.input;
            std::size_t done = 0;
            // A write may take only part of the data, so each round goes on from the count already
            // accepted.
            while (done < bytes.size()) {
                const ssize_t n = write(inWrite, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            // Closing the write end is what tells the child its input is over; a child reading to
            // the end would otherwise wait forever.
            close(inWrite);
        });
    }
    std::string piped;
    if (outRead >= 0) {
        // This comes before the wait because a child with more output than the pipe holds cannot
        // exit until someone reads it.
        piped = readAll(outRead);
        close(outRead);
    }
    // The thread refers to locals of this function, so it must be joined before they go out of
    // scope.
    if (feeder.joinable()) feeder.join();
    RunResult result = pid > 0 ? waitFor(pid) : RunResult{};
    result.out = out ? out->text() : piped;
    result.err = err.text();
    return result;
}

RendererProcess::RendererProcess(const std::vector<std::string>& args, int errorFd)
    : pid_(spawnRenderer(args, -1, errorFd)) {}

// A process not waited for is killed with SIGKILL, which it cannot catch, and then reaped, so a
// test that leaves early leaves no renderer or zombie behind.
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
    // Once reaped, the id may be given to another process. Forgetting it turns later calls of
    // signal() and the destructor into no-ops, and makes a second wait() return a default result.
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
        // Comparing bits rather than values tells 0.0 from -0.0 and lets a NaN match the same NaN,
        // neither of which == would do.
        for (std::size_t i = 0; i < expected[c].size(); ++i)
            if (bitsOf(expected[c][i]) != bitsOf(actual[c][i]))
                return ::testing::AssertionFailure()
                       << "channel " << c << ", frame " << i << ": expected " << expected[c][i] << " (bits "
                       << hexBits(expected[c][i]) << "), got " << actual[c][i] << " (bits " << hexBits(actual[c][i]) << ")";
    }
    return ::testing::AssertionSuccess();
}

void expectErrors(const ErrorContract& contract, const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        contract.prepare(scratch);
        // Taken after prepare(), so the files it made count as expected. The listing holds names
        // only, which is why the content of the kept file is compared separately below.
        const auto before = scratch.entries();
        std::vector<std::string> args;
        // "@in.wav" becomes the full path of in.wav in this case's scratch directory; other
        // arguments pass unchanged.
        for (const auto& a : c.args) args.push_back(a.starts_with("@") ? scratch / a.substr(1) : a);
        const RunResult run = contract.run(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_TRUE(run.err.starts_with(contract.tool + ": ")) << run.err;
        for (const auto& part : c.message) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(scratch.entries(), before) << "files left behind";
        const auto kept = readBytes(scratch / contract.keptFile);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), contract.kept) << "the existing output was changed";
    }
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

Scratch::Scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
    // Parameterized tests have slashes in their suite and test names, which would otherwise name
    // directories that do not exist.
    std::replace(name.begin(), name.end(), '/', '_');
    const fs::path root = FERROWIND_RENDER_SCRATCH;
    fs::create_directories(root);
    std::string pattern = (root / (name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a scratch directory in " << root;
    dir_ = pattern;
}

Scratch::~Scratch() {
    // The overload with an error code does not throw on a failed removal, as a destructor must
    // not.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::vector<std::string> Scratch::entriesOf(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting makes two listings comparable with ==.
    // Subdirectories appear by name, without their contents.
    std::sort(names.begin(), names.end());
    return names;
}

// The first channel sets the frame count, so the others must be at least as long. A failed ASSERT
// leaves only this function: the test goes on unless the caller checks for it.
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
                // libsndfile takes the top bits of a 32-bit int for narrower formats, so the code
                // is moved up there. At 16 bits 0.5 becomes 16384, then 16384 << 16 = 1073741824.
                // The shift is done on an unsigned value so that negative codes keep their bit
                // pattern: -1.0 becomes -32768, then 0x80000000. Shifting whole codes avoids any
                // rounding in the library.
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

// Returns samples as doubles, with integer formats scaled to fractions of full scale. A file that
// cannot be opened fails the test and gives an Audio without channels.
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
    audio.samples.assign(static_cast<std::size_t>(info.channels), {});
    // Block by block: a stream written into a pipe does not give its length.
    std::vector<double> interleaved(4096 * static_cast<std::size_t>(info.channels));
    sf_count_t got = 0;
    while ((got = sf_readf_double(file, interleaved.data(), 4096)) > 0)
        for (sf_count_t i = 0; i < got; ++i)
            for (int c = 0; c < info.channels; ++c) audio.samples[c].push_back(interleaved[i * info.channels + c]);
    EXPECT_EQ(sf_error(file), SF_ERR_NO_ERROR) << "reading " << path << ": " << sf_strerror(file);
    // SF_COUNT_MAX stands for an unknown length; any other count in the header must match the
    // frames really read.
    if (info.frames != SF_COUNT_MAX) {
        EXPECT_EQ(static_cast<sf_count_t>(audio.frames()), info.frames) << path;
    }
    sf_close(file);
    return audio;
}

// Sizes its buffer from the header's frame count, unlike readAudio, so the file must state its
// length. 'bits' must be the width of the file's samples.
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
    // Undoes the shift in writeAudio: 1073741824 >> 16 gives 16384 again, and the sign is kept for
    // negative codes.
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < info.channels; ++c) codes[c].push_back(interleaved[i * info.channels + c] >> (32 - bits));
    return codes;
}

Audio makeNoise(int channels, std::size_t frames, int sampleRate, std::uint32_t seed, int bits) {
    Audio audio;
    audio.sampleRate = sampleRate;
    for (int c = 0; c < channels; ++c) {
        // Each channel has its own seed, 1000 apart, so that swapped or mixed channels show up:
        // seed 7 gives 7, 1007, 2007.
        NoiseSource source(seed + 1000u * static_cast<std::uint32_t>(c));
        std::vector<double> channel;
        for (std::size_t i = 0; i < frames; ++i) {
            const float v = source.nextFloat(0.8f);
            // Rounds down to a multiple of 2^(1-bits). At 16 bits 0.3 scales to about 9830.4, is
            // floored to 9830 and becomes 9830/32768. Scaling by powers of two is exact, so
            // writeAudio finds a whole number again.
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

// Header fields take 56 bytes: the size at offset 4, the form at 8, the name from 28 to 55.
// Nothing is checked for consistency; parameterCount, for one, is written as given and not taken
// from the parameters.
std::vector<std::uint8_t> FxpBuilder::bytes() const {
    std::vector<std::uint8_t> out;
    putCode(out, chunkMagic);
    putWord(out, 0);  // the size, below
    putCode(out, form);
    putWord(out, static_cast<std::uint32_t>(version));
    putCode(out, pluginId);
    putWord(out, static_cast<std::uint32_t>(pluginVersion));
    putWord(out, static_cast<std::uint32_t>(parameterCount));
    // The name field has a fixed 28 bytes; a name of 28 or more characters fills it with no
    // terminating zero.
    for (std::size_t i = 0; i < 28; ++i)
        out.push_back(i < programName.size() ? static_cast<std::uint8_t>(programName[i]) : 0);
    // Only "FPCh" writes a chunk, after its own size field; any other form, an invalid one
    // included, writes the parameters as big-endian floats.
    if (form == "FPCh") {
        putWord(out, static_cast<std::uint32_t>(static_cast<std::int64_t>(chunk.size()) + chunkSizeDelta));
        out.insert(out.end(), chunk.begin(), chunk.end());
    } else {
        for (float v : parameters) putWord(out, std::bit_cast<std::uint32_t>(v));
    }
    // The size leaves out the magic and the size field itself, hence the 8. A 16-byte chunk makes
    // a file of 56 + 4 + 16 = 76 bytes and a size of 68. The sum is signed and 64 bits wide, so a
    // negative delta works, and a result below zero wraps to a huge size.
    const auto size = static_cast<std::uint32_t>(static_cast<std::int64_t>(out.size()) - 8 + byteSizeDelta);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    // The cut comes last, so a truncated file still claims its full size, and the size bytes
    // patched above exist however short the cut is.
    if (truncateTo < out.size()) out.resize(truncateTo);
    return out;
}

// Built by shifts, so the order does not depend on the host: 1.0f is 0x3F800000 and gives 00 00 80
// 3F.
std::vector<std::uint8_t> littleEndianFloats(const std::vector<float>& values) {
    std::vector<std::uint8_t> out;
    for (float v : values) {
        const auto word = std::bit_cast<std::uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    return out;
}

}  // namespace ferrowind::testing

// No run loses a file the user had: a preset or an output never lands on
// an audio file the run reads or writes, however the path is spelled; only
// regular files are replaced, and they keep their mode and owner; a long
// name, a full disk, a size limit or a crashing plug-in leaves no half-written
// file behind, and every failure says so on one line with a failing exit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <map>

#include "render/render_harness.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

namespace fs = std::filesystem;

const std::string kProbe = PROBE_PLUGIN;
const std::string kKeep = "an earlier render, to be kept";

// Everything a run could change about a directory's entries: kind, mode,
// owner, size, link target and contents.
std::map<std::string, std::string> snapshot(const Scratch& scratch) {
    std::map<std::string, std::string> state;
    for (const auto& name : scratch.entries()) {
        const std::string path = scratch / name;
        struct stat info {};
        lstat(path.c_str(), &info);
        std::string what = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + ":" +
                           std::to_string(info.st_gid) + " " + std::to_string(info.st_ino);
        if (S_ISLNK(info.st_mode)) what += " -> " + fs::read_symlink(path).string();
        if (S_ISREG(info.st_mode)) {
            const auto bytes = readBytes(path);
            what += " " + std::to_string(bytes.size()) + " bytes, hash " +
                    std::to_string(fnv1a(bytes.data(), bytes.size()));
        }
        state[name] = what;
    }
    return state;
}

// A socket bound at 'path', which stays as an entry once the descriptor is
// closed. The address is relative, so a long scratch path does not matter.
void makeSocket(const Scratch& scratch, const std::string& name) {
    const fs::path here = fs::current_path();
    fs::current_path(scratch.path(""));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    close(fd);
    fs::current_path(here);
}

// What every refusal here must look like: one line, exit code 1, nothing
// printed on standard output, and not one entry of the directory changed.
void expectRefusal(const Scratch& scratch, const std::map<std::string, std::string>& before, const RunResult& run,
                   const std::vector<std::string>& message) {
    EXPECT_EQ(run.exitCode, 1) << "signal " << run.signal << "; " << run.err;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("ferrowind-render: ")) << run.err;
    for (const auto& part : message) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshot(scratch), before) << "the run changed the directory";
}

// A scratch directory with an input, an earlier output and a subdirectory.
struct Files {
    Files() {
        writeAudio(scratch / "in.wav", makeNoise(2, 1000, 44100, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        writeBytes(scratch / "out.wav", {kKeep.begin(), kKeep.end()});
        fs::create_directory(scratch.path("sub"));
    }
    // Arguments with a leading '@' name a file in the scratch directory.
    std::vector<std::string> args(const std::vector<std::string>& list) const {
        std::vector<std::string> out = {"--plugin", kProbe};
        for (const auto& a : list) out.push_back(a.starts_with("@") ? scratch / a.substr(1) : a);
        return out;
    }
    Scratch scratch;
};

TEST(RendererFileSafety, PresetNeverReplacesAnAudioFileOfTheRun) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* role;  // the audio file's role, as the message names it
    };
    const Case cases[] = {
        {"the output", {"--save-preset", "@out.wav", "@in.wav", "@out.wav"}, "output"},
        {"the input", {"--save-preset", "@in.wav", "@in.wav", "@out.wav"}, "input"},
        {"the output through ./", {"--save-preset", "@./out.wav", "@in.wav", "@out.wav"}, "output"},
        {"the input through ../", {"--save-preset", "@sub/../in.wav", "@in.wav", "@out.wav"}, "input"},
        {"the output through a symbolic link", {"--save-preset", "@link-to-out.fxp", "@in.wav", "@out.wav"},
         "output"},
        {"the input through a hard link", {"--save-preset", "@hard-in.fxp", "@in.wav", "@out.wav"}, "input"},
        {"an output that does not exist yet", {"--save-preset", "@sub/../new.wav", "@in.wav", "@new.wav"}, "output"},
        {"the demo's output", {"--save-preset", "@./demo.wav", "--demo", "@demo.wav"}, "output"},
        {"the demo's dry signal", {"--save-preset", "@sub/../dry.wav", "--demo", "@demo.wav", "--dry", "@dry.wav"},
         "output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        fs::create_symlink("out.wav", files.scratch.path("link-to-out.fxp"));
        fs::create_hard_link(files.scratch.path("in.wav"), files.scratch.path("hard-in.fxp"));
        const auto before = snapshot(files.scratch);
        const RunResult run = runRenderer(files.args(c.args));
        expectRefusal(files.scratch, before, run, {"--save-preset", std::string("the ") + c.role + " file"});
    }
}

TEST(RendererFileSafety, OutputNeverReplacesTheInputUnlessAskedTo) {
    struct Case {
        const char* what;
        std::string input, output;
    };
    const Case cases[] = {
        {"the same name", "@in.wav", "@in.wav"},
        {"through ./", "@in.wav", "@./in.wav"},
        {"through ../", "@sub/../in.wav", "@in.wav"},
        {"through a symbolic link", "@in.wav", "@link-to-in.wav"},
        {"the input through a symbolic link", "@link-to-in.wav", "@in.wav"},
        {"through a hard link", "@in.wav", "@hard-in.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        fs::create_symlink("in.wav", files.scratch.path("link-to-in.wav"));
        fs::create_hard_link(files.scratch.path("in.wav"), files.scratch.path("hard-in.wav"));
        const auto before = snapshot(files.scratch);
        const RunResult run = runRenderer(files.args({c.input, c.output}));
        expectRefusal(files.scratch, before, run, {"is the input", "--overwrite-input"});
    }
}

TEST(RendererFileSafety, OnlyRegularFilesAreReplaced) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"output is a FIFO", {"@in.wav", "@fifo.wav"}},
        {"output is a socket", {"@in.wav", "@socket.wav"}},
        {"output is a device", {"@in.wav", "@device.wav"}},
        {"preset is a FIFO", {"--save-preset", "@fifo.fxp", "@in.wav", "@out.wav"}},
        {"preset is a device", {"--save-preset", "@device.fxp", "--list"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        ASSERT_EQ(mkfifo(files.scratch.path("fifo.wav").c_str(), 0644), 0);
        ASSERT_EQ(mkfifo(files.scratch.path("fifo.fxp").c_str(), 0644), 0);
        makeSocket(files.scratch, "socket.wav");
        fs::create_symlink("/dev/null", files.scratch.path("device.wav"));
        fs::create_symlink("/dev/null", files.scratch.path("device.fxp"));
        const auto before = snapshot(files.scratch);
        const RunResult run = runRenderer(files.args(c.args));
        expectRefusal(files.scratch, before, run, {"is not a regular file"});
    }
}

// A replaced output keeps its permission bits, and its owner and group
// where the caller may give them (root may give any).
TEST(RendererFileSafety, ReplacedFilesKeepModeAndOwner) {
    for (const char* name : {"out.wav", "p.fxp"}) {
        SCOPED_TRACE(name);
        Files files;
        const std::string path = files.scratch / name;
        writeBytes(path, {kKeep.begin(), kKeep.end()});
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        const bool root = geteuid() == 0;
        const uid_t owner = root ? 1234 : geteuid();
        const gid_t group = root ? 2345 : getegid();
        ASSERT_EQ(chown(path.c_str(), owner, group), 0);
        const RunResult run = runRenderer(
            files.args({"--save-preset", "@p.fxp", "@in.wav", "@out.wav"}));
        ASSERT_TRUE(succeeded(run));
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(info.st_uid, owner);
        EXPECT_EQ(info.st_gid, group);
        EXPECT_NE(readBytes(path), std::vector<std::uint8_t>(kKeep.begin(), kKeep.end())) << "not replaced";
    }
}

// The hidden name the file is written under fits every legal name.
TEST(RendererFileSafety, LongestNamesAreWritten) {
    const std::string twoBytes = "\xc3\xa9";  // U+00E9 in UTF-8
    std::string utf8;
    while (utf8.size() + twoBytes.size() + 5 <= 255) utf8 += twoBytes;
    const std::string cases[] = {
        std::string(236, 'a') + ".wav",
        std::string(251, 'b') + ".wav",
        utf8 + std::string(255 - 4 - utf8.size(), 'c') + ".wav",
    };
    for (const std::string& name : cases) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        Files files;
        const std::string preset = name.substr(0, name.size() - 4) + ".fxp";
        const RunResult run = runRenderer(files.args({"--save-preset", "@" + preset, "@in.wav", "@" + name}));
        ASSERT_TRUE(succeeded(run));
        EXPECT_EQ(readAudio(files.scratch / name).frames(), 1000u);
        EXPECT_TRUE(fs::is_regular_file(files.scratch.path(preset)));
        EXPECT_EQ(files.scratch.entries().size(), 5u) << "a temporary file was left";
    }
}

TEST(RendererFileSafety, UnwritableStandardOutputFails) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"--list", {"--list"}},
        {"--help", {"--help"}},
        {"--version", {"--version"}},
        {"the summary line", {"@in.wav", "@new.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        RunSetup setup;
        setup.outputPath = "/dev/full";
        const RunResult run = runRenderer(setup, files.args(c.args));
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err, "ferrowind-render: cannot write to standard output: No space left on device\n");
    }
}

// With a file size limit the write fails (SIGXFSZ is ignored): one line, and
// no unfinished file is left.
TEST(RendererFileSafety, FileSizeLimitFailsCleanly) {
    Files files;
    writeAudio(files.scratch / "long.wav", makeNoise(2, 40000, 44100, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto before = snapshot(files.scratch);
    RunSetup setup;
    setup.fileSizeLimit = 100000;
    const RunResult run = runRenderer(setup, files.args({"@long.wav", "@out.wav"}));
    expectRefusal(files.scratch, before, run, {"cannot write '", "out.wav': ", "File too large"});
}

// A plug-in that crashes the process: its unfinished output is removed,
// one line names the plug-in, and the exit status shows the signal.
TEST(RendererFileSafety, CrashingPluginLeavesNoPartialFile) {
    struct Case {
        const char* plugin;
        int signal;
        const char* name;
    };
    const Case cases[] = {
        {CRASH_SEGV_PLUGIN, SIGSEGV, "SIGSEGV"}, {CRASH_BUS_PLUGIN, SIGBUS, "SIGBUS"},
        {CRASH_ILL_PLUGIN, SIGILL, "SIGILL"},   {CRASH_FPE_PLUGIN, SIGFPE, "SIGFPE"},
        {CRASH_ABRT_PLUGIN, SIGABRT, "SIGABRT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files files;
        writeAudio(files.scratch / "long.wav", makeNoise(2, 512 * 10, 44100, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const auto before = snapshot(files.scratch);
        // The probe crashes in its third processing call: ten blocks of 512.
        const RunResult run = runRenderer({"--plugin", c.plugin, "--block", "512", "--save-preset",
                                           files.scratch / "p.fxp", files.scratch / "long.wav",
                                           files.scratch / "out.wav"});
        EXPECT_EQ(run.signal, c.signal) << "exit code " << run.exitCode << "; " << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_TRUE(run.err.starts_with("ferrowind-render: ")) << run.err;
        EXPECT_NE(run.err.find("'Probe'"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.name), std::string::npos) << run.err;
        EXPECT_EQ(snapshot(files.scratch), before) << "the crash left files behind";
    }
}

// A plug-in that calls exit(0) midway has not rendered the file: the run
// fails with one line naming it and leaves nothing unfinished behind.
TEST(RendererFileSafety, PluginThatExitsMidwayFails) {
    Files files;
    writeAudio(files.scratch / "long.wav", makeNoise(2, 512 * 10, 44100, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto before = snapshot(files.scratch);
    const RunResult run = runRenderer({"--plugin", EXIT_PLUGIN, "--block", "512", "--save-preset",
                                       files.scratch / "p.fxp", files.scratch / "long.wav", files.scratch / "out.wav"});
    expectRefusal(files.scratch, before, run,
                  {"plug-in 'Probe' ended the process (it called exit) before the renderer had finished"});
}

// A rate the output's header cannot hold is refused rather than written
// wrong: WAV's bytes a second are 32 bits, AIFF's rate goes wrong from 2^30
// Hz as libsndfile writes it, and FLAC stops at 655350 Hz.
TEST(RendererFileSafety, SampleRatesTheOutputCannotCarryAreRefused) {
    struct Case {
        int rate;
        int channels;
        std::vector<std::string> options;
        const char* output;
        bool fits;
    };
    const Case cases[] = {
        {2147483647, 1, {}, "out.wav", false},                // 4 bytes a frame: 2^33 - 4 bytes/s
        {1073741824, 2, {"--bits", "16"}, "out.wav", false},  // exactly 2^32 bytes/s
        {2147483647, 1, {"--bits", "16"}, "out.wav", true},   // 2^32 - 2 bytes/s
        {2147483647, 2, {"--bits", "64f"}, "out.aiff", false},
        {1073741823, 2, {"--bits", "64f"}, "out.aiff", true},
        {655351, 2, {}, "out.flac", false},
        {655350, 2, {}, "out.flac", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channel(s), " + c.output);
        Files files;
        Audio in = makeNoise(c.channels, 100, c.rate, 1, 16);
        writeAudio(files.scratch / "fast.wav", in, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        const auto before = snapshot(files.scratch);
        auto args = files.args({"@fast.wav", std::string("@") + c.output});
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = runRenderer(args);
        if (c.fits) {
            ASSERT_TRUE(succeeded(run));
            const Audio out = readAudio(files.scratch / c.output);
            EXPECT_EQ(out.sampleRate, c.rate);
            EXPECT_TRUE(sameBits(in.samples, out.samples));
        } else {
            expectRefusal(files.scratch, before, run, {"cannot carry " + std::to_string(c.rate) + " Hz"});
        }
    }
}

}  // namespace
}  // namespace ferrowind::testing

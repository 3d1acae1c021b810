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

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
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
        {"an output not there yet, through a dangling link", {"--save-preset", "@dangling.fxp", "@in.wav", "@sub/new.wav"},
         "output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        fs::create_symlink("out.wav", files.scratch.path("link-to-out.fxp"));
        fs::create_hard_link(files.scratch.path("in.wav"), files.scratch.path("hard-in.fxp"));
        fs::create_symlink("sub/new.wav", files.scratch.path("dangling.fxp"));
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

// An input the renderer cannot read closes its descriptor once. A second
// close of the same number is harmless alone, but next to renders on other
// threads (the Python module's batches) it can close a file another render
// has just opened under that number; strace shows it as a close that fails.
TEST(RendererFileSafety, AnUnreadableInputIsClosedOnce) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed (tools/install-deps.sh installs it)";
    Scratch scratch;
    {
        std::ofstream junk(scratch / "junk.wav", std::ios::binary);
        for (int i = 0; i < 1000; ++i) junk.put(static_cast<char>((i * 37 + 11) & 0xff));
    }
    const std::string log = scratch / "closes.txt";
    const RunResult run = runRenderer({"-f", "-e", "trace=close", "-o", log, FERROWIND_RENDER_EXE, "--quiet",
                                       scratch / "junk.wav", scratch / "out.wav"},
                                      "/usr/bin/strace");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cannot read input"), std::string::npos) << run.err;
    std::ifstream closes(log);
    std::string line, failed;
    while (std::getline(closes, line))
        if (line.find("EBADF") != std::string::npos) failed += line + "\n";
    EXPECT_EQ(failed, "") << "closes of a descriptor already closed";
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

// An output or a preset that is a symbolic link is written through it, to
// the file it names (atomically, beside that file), and the link stays; a
// link to an open descriptor (standard output by /proc or /dev) is refused.
TEST(RendererFileSafety, SymbolicLinksAreWrittenThroughAndKept) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* link;
        const char* target;  // relative to the scratch directory
    };
    const Case cases[] = {
        {"output to an existing file", {"@in.wav", "@link.wav"}, "link.wav", "out.wav"},
        {"output to a file not there yet", {"@in.wav", "@dangling.wav"}, "dangling.wav", "sub/new.wav"},
        {"output through two links", {"@in.wav", "@chain.wav"}, "chain.wav", "out.wav"},
        {"--overwrite-input through a link", {"--overwrite-input", "@in.wav", "@alias.wav"}, "alias.wav", "in.wav"},
        {"--save-preset", {"--save-preset", "@preset-link.fxp", "--list"}, "preset-link.fxp", "sub/p.fxp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        fs::create_symlink("out.wav", files.scratch.path("link.wav"));
        fs::create_symlink("sub/new.wav", files.scratch.path("dangling.wav"));
        fs::create_symlink("link.wav", files.scratch.path("chain.wav"));
        fs::create_symlink("in.wav", files.scratch.path("alias.wav"));
        fs::create_symlink("sub/p.fxp", files.scratch.path("preset-link.fxp"));
        const auto links = [&] {
            std::map<std::string, std::string> state;
            for (const char* link : {"link.wav", "dangling.wav", "chain.wav", "alias.wav", "preset-link.fxp"})
                state[link] = fs::read_symlink(files.scratch.path(link)).string();
            return state;
        };
        const auto before = links();
        auto args = files.args(c.args);
        args.insert(args.begin() + 2, {"--set", "Gain=0.25"});
        const RunResult run = runRenderer(args);
        ASSERT_TRUE(succeeded(run));
        EXPECT_TRUE(fs::is_symlink(files.scratch.path(c.link))) << c.link << " was replaced";
        EXPECT_EQ(links(), before);
        const std::string target = files.scratch / c.target;
        ASSERT_TRUE(fs::is_regular_file(target)) << target;
        if (std::string(c.target).ends_with(".wav")) {
            // The probe at Gain 0.25 halves the input.
            Audio expected = makeNoise(2, 1000, 44100, 1);
            for (auto& channel : expected.samples)
                for (auto& v : channel) v = static_cast<double>(static_cast<float>(v) * 0.5f);
            EXPECT_TRUE(sameBits(expected.samples, readAudio(target).samples));
        } else {
            EXPECT_EQ(readBytes(target).size(), 60u + 16u);
        }
        for (const auto& name : files.scratch.entries()) EXPECT_FALSE(name.starts_with(".")) << name;
    }
}

TEST(RendererFileSafety, LinksToAnOpenDescriptorAreRefused) {
    for (const char* to : {"/proc/self/fd/1", "/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(to);
        Files files;
        fs::create_symlink(to, files.scratch.path("out-link.wav"));
        fs::create_symlink(to, files.scratch.path("p-link.fxp"));
        for (const char* option : {"output", "--save-preset"}) {
            SCOPED_TRACE(option);
            const auto before = snapshot(files.scratch);
            const RunResult run = runRenderer(std::string(option) == "output"
                                                  ? files.args({"@in.wav", "@out-link.wav"})
                                                  : files.args({"--save-preset", "@p-link.fxp", "--list"}));
            expectRefusal(files.scratch, before, run, {"is a link to an open descriptor", "'-'"});
        }
    }
}

// Every file the run reads (the input, the preset it loads, the plug-in
// library) is refused as a file it writes (an output, --dry, --save-preset),
// however it is spelled.
TEST(RendererFileSafety, NoFileTheRunReadsIsWritten) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> message;
    };
    const Case cases[] = {
        {"output over the loaded preset", {"--load-preset", "@keep.fxp", "--type", "wav", "@in.wav", "@keep.fxp"},
         {"the output '", "keep.fxp' is the preset file '", "--load-preset"}},
        {"--save-preset over the loaded preset", {"--load-preset", "@keep.fxp", "--save-preset", "@./keep.fxp", "--list"},
         {"--save-preset '", "names the preset file '"}},
        {"--save-preset over the plug-in", {"--plugin", "@plug.so", "--save-preset", "@plug.so", "--list"},
         {"--save-preset '", "names the plug-in file '"}},
        {"output over the plug-in", {"--plugin", "@plug.so", "--type", "wav", "@in.wav", "@sub/../plug.so"},
         {"the output '", "is the plug-in file '"}},
        {"--dry over the loaded preset", {"--load-preset", "@keep.fxp", "--demo", "@demo.wav", "--dry", "@keep-link.wav"},
         {"the output '", "is the preset file '"}},
        {"a batch output over the loaded preset", {"--load-preset", "@sub/in.wav", "--out-dir", "@sub", "@in.wav"},
         {"is the preset file '"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        fs::copy_file(kProbe, files.scratch.path("plug.so"));
        ASSERT_TRUE(succeeded(runRenderer(files.args({"--save-preset", "@keep.fxp", "--list"}))));
        fs::copy_file(files.scratch.path("keep.fxp"), files.scratch.path("sub/in.wav"));
        fs::create_symlink("keep.fxp", files.scratch.path("keep-link.wav"));
        const auto before = snapshot(files.scratch);
        std::vector<std::string> args;
        for (const auto& a : c.args) args.push_back(a.starts_with("@") ? files.scratch / a.substr(1) : a);
        if (std::find(args.begin(), args.end(), "--plugin") == args.end()) args.insert(args.begin(), {"--plugin", kProbe});
        const RunResult run = runRenderer(args);
        expectRefusal(files.scratch, before, run, c.message);
    }
}

// Standard output opened on a file the run reads (1<>, >>) is refused before
// anything is written to it, audio or text.
TEST(RendererFileSafety, StandardOutputThatIsAFileTheRunReadsIsRefused) {
    struct Case {
        const char* what;
        std::string script;
        std::string message;
    };
    const std::string r = "\"$0\" --plugin \"$1\" ";
    const Case cases[] = {
        {"audio into the input, in place", r + "--type wav in.wav - 1<> in.wav", "standard output is the input file 'in.wav'"},
        {"audio appended to the input", r + "--type flac in.flac - >> in.flac", "standard output is the input file 'in.flac'"},
        {"the summary into the input", r + "in.wav out.wav 1<> in.wav", "standard output is the input file 'in.wav'"},
        {"standard input and output on one file", r + "--type wav - - < in.wav 1<> in.wav",
         "standard output is the file standard input reads"},
        {"the listing into the loaded preset", r + "--load-preset keep.fxp --list 1<> keep.fxp",
         "standard output is the preset file 'keep.fxp'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        writeAudio(files.scratch / "in.flac", makeNoise(2, 1000, 44100, 1, 16), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        ASSERT_TRUE(succeeded(runRenderer(files.args({"--save-preset", "@keep.fxp", "--list"}))));
        const auto before = snapshot(files.scratch);
        const RunResult run = runRenderer(
            {"-c", "cd \"$2\" && " + c.script, FERROWIND_RENDER_EXE, kProbe, files.scratch.path("").string()},
            "/bin/sh");
        expectRefusal(files.scratch, before, run, {c.message});
    }
}

// A write-protected file (no write permission for the caller, root included)
// is replaced only with --force, as cp and sox users expect, and keeps its mode.
TEST(RendererFileSafety, WriteProtectedFilesNeedForce) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* file;
    };
    const Case cases[] = {
        {"output", {"@in.wav", "@out.wav"}, "out.wav"},
        {"preset", {"--save-preset", "@p.fxp", "--list"}, "p.fxp"},
        {"batch output", {"--out-dir", "@sub", "@in.wav"}, "sub/in.wav"},
        {"output through a link", {"@in.wav", "@link.wav"}, "out.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        fs::create_symlink("out.wav", files.scratch.path("link.wav"));
        const std::string path = files.scratch / c.file;
        writeBytes(path, {kKeep.begin(), kKeep.end()});
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        const auto before = snapshot(files.scratch);
        expectRefusal(files.scratch, before, runRenderer(files.args(c.args)),
                      {"cannot write '", "is write-protected (mode 0444): --force replaces it"});
        auto forced = files.args(c.args);
        forced.insert(forced.begin(), "--force");
        ASSERT_TRUE(succeeded(runRenderer(forced)));
        EXPECT_NE(readBytes(path), std::vector<std::uint8_t>(kKeep.begin(), kKeep.end())) << "not replaced";
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0444u);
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

// A plug-in that calls exit(0) (or quick_exit) midway has not rendered the
// file: the run fails with one line naming it and leaves nothing
// unfinished behind.
TEST(RendererFileSafety, PluginThatExitsMidwayFails) {
    for (const char* plugin : {EXIT_PLUGIN, QUICK_EXIT_PLUGIN}) {
        SCOPED_TRACE(plugin);
        Files files;
        writeAudio(files.scratch / "long.wav", makeNoise(2, 512 * 10, 44100, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const auto before = snapshot(files.scratch);
        const RunResult run = runRenderer({"--plugin", plugin, "--block", "512", "--save-preset", files.scratch / "p.fxp",
                                           files.scratch / "long.wav", files.scratch / "out.wav"});
        expectRefusal(files.scratch, before, run,
                      {"plug-in 'Probe' ended the process (it called exit) before the renderer had finished"});
    }
}

// The chunk names of an IFF-style file (RIFF little-endian, FORM big-endian)
// at its top level, and whether its size fields add up to the file's size.
std::vector<std::string> chunksOf(const std::vector<std::uint8_t>& bytes, bool bigEndian, bool& sizesAgree) {
    auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(bytes[at + i]) << (bigEndian ? 8 * (3 - i) : 8 * i);
        return v;
    };
    std::vector<std::string> chunks;
    sizesAgree = bytes.size() >= 12 && word(4) + 8 == bytes.size();
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        chunks.emplace_back(bytes.begin() + at, bytes.begin() + at + 4);
        const std::uint32_t size = word(at + 4);
        at += 8 + size + (size & 1);
    }
    sizesAgree = sizesAgree && at == bytes.size();
    return chunks;
}

// Every format holds a render of 0 to 8 frames as a valid file that reads
// back bit for bit: an empty FLAC file is a FLAC stream, an empty AIFF has
// its sound chunk, a short float AIFF holds its samples and not its header.
TEST(RendererFileSafety, ShortRendersAreValidFilesInEveryFormat) {
    struct Format {
        const char* extension;
        const char* bits;
    };
    const Format formats[] = {{"wav", "16"},  {"wav", "24"},  {"wav", "32f"},  {"wav", "64f"},  {"aiff", "16"},
                              {"aiff", "24"}, {"aiff", "32f"}, {"aiff", "64f"}, {"flac", "16"}, {"flac", "24"}};
    for (std::size_t frames = 0; frames <= 8; ++frames) {
        Files files;
        const Audio in = makeNoise(2, frames, 44100, 3, 16);
        writeAudio(files.scratch / "short.wav", in, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        for (const Format& f : formats) {
            const std::string name = std::string("out-") + f.bits + "." + f.extension;
            SCOPED_TRACE(std::to_string(frames) + " frames, " + name);
            ASSERT_TRUE(succeeded(runRenderer(files.args({"--bits", f.bits, "@short.wav", "@" + name}))));
            const auto bytes = readBytes(files.scratch / name);
            const std::string kind = std::string(f.extension);
            if (kind == "flac") {
                ASSERT_GE(bytes.size(), 42u) << "no STREAMINFO";
                EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "fLaC");
            } else {
                bool sizesAgree = false;
                const auto chunks = chunksOf(bytes, kind == "aiff", sizesAgree);
                EXPECT_TRUE(sizesAgree) << "the size fields do not add up to the file's " << bytes.size() << " bytes";
                const char* sound = kind == "aiff" ? "SSND" : "data";
                EXPECT_EQ(std::count(chunks.begin(), chunks.end(), sound), 1) << "one " << sound << " chunk";
            }
            EXPECT_TRUE(sameBits(in.samples, readAudio(files.scratch / name).samples));
        }
    }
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

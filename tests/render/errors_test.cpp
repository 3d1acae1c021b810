// Bad input: every error is one line on standard error and a non-zero exit
// code, and leaves nothing behind: no output, no temporary file, and an
// existing output file untouched.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "render/render_harness.h"

namespace ferrowind::testing {
namespace {

// Runs the command-line renderer on bad input and checks its exit code and message. The tables go
// through the local expectErrors, which hands the harness the program's name, prepare as the
// set-up step, and the earlier output with its contents. In the tables, code 2 marks a command
// line refused as written, and code 1 a failure that depends on a file, a library or the plug-in's
// own parameters. Two tests look at usage text and tiny values, and the last one stops a running
// render with signals and compares the directory before and after.
const std::string kProbe = PROBE_PLUGIN;
// The contents of out.wav before a run. Prepare writes it, and both the error helper and the
// signal test are given it to compare with, so the text must stay the same in all three places.
const std::string kKeep = "an earlier render, to be kept";

// What each case finds in its scratch directory.
void prepare(const Scratch& scratch) {
    // The valid stereo input. It must be written first, because the cut-off file below is made
    // from its bytes.
    writeAudio(scratch / "in.wav", makeNoise(2, 1000, 44100, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeAudio(scratch / "six.wav", makeNoise(6, 100, 44100, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    auto wav = readBytes(scratch / "in.wav");
    // Thirty bytes are too few for the 12-byte RIFF header and a 24-byte format chunk. The file
    // still begins like a WAV, but its format is incomplete and it holds no samples.
    wav.resize(30);
    writeBytes(scratch / "cut.wav", wav);
    writeBytes(scratch / "text.wav", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', '\n'});
    mkdir(scratch.path("dir").c_str(), 0755);
    // The directory carries a .wav name so that the output format can be told from it and the
    // refusal is about the directory itself.
    mkdir(scratch.path("folder.wav").c_str(), 0755);
    writeBytes(scratch / "out.wav", {kKeep.begin(), kKeep.end()});
}

// Takes only the cases, as the rest of the set-up is the same for each table in this file.
void expectErrors(const std::vector<ErrorCase>& cases) {
    // The qualified name reaches the harness function of the same name. The lambda is there
    // because runRenderer can be called in several ways, with a program or a set-up as well; it
    // picks the one that takes arguments alone.
    ferrowind::testing::expectErrors({"ferrowind-render", "out.wav", kKeep, prepare,
                                      [](const std::vector<std::string>& args) { return runRenderer(args); }},
                                     cases);
}

// Each case exits with 1. Where a message quotes a path, the expected text is split around the
// scratch directory, which differs between runs: "cannot open input '" comes before it and
// "missing.wav': No such file or directory" after it.
TEST(RendererErrors, AudioFilesAndPaths) {
    expectErrors({
        {"missing input", {"--plugin", kProbe, "@missing.wav", "@out.wav"}, 1,
         {"cannot open input '", "missing.wav': No such file or directory"}},
        {"input is a directory", {"--plugin", kProbe, "@dir", "@out.wav"}, 1, {"is not a regular file"}},
        {"input is not audio", {"--plugin", kProbe, "@text.wav", "@out.wav"}, 1,
         {"cannot read input '", "text.wav' as audio: "}},
        {"input is a cut-off WAV", {"--plugin", kProbe, "@cut.wav", "@out.wav"}, 1, {"cut.wav' as audio: "}},
        {"six channels", {"--plugin", kProbe, "@six.wav", "@out.wav"}, 1,
         {"six.wav' has 6 channels: only mono and stereo files can be rendered"}},
        {"unknown output extension", {"--plugin", kProbe, "@in.wav", "@out.mp3"}, 1,
         {"cannot tell the output format from '", "out.mp3': name it .wav, .aif, .aiff, .flac or .raw, or give --type"}},
        {"float FLAC", {"--plugin", kProbe, "--bits", "32f", "@in.wav", "@out.flac"}, 1,
         {"FLAC holds only integer samples"}},
        {"output directory missing", {"--plugin", kProbe, "@in.wav", "@nowhere/out.wav"}, 1,
         {"nowhere' does not exist"}},
        {"output is a directory", {"--plugin", kProbe, "@in.wav", "@folder.wav"}, 1, {"folder.wav': it is a directory"}},
        {"output under a file", {"--plugin", kProbe, "@in.wav", "@in.wav/out.wav"}, 1, {"is not a directory"}},
        {"demo output directory missing", {"--plugin", kProbe, "--demo", "@nowhere/demo.wav"}, 1,
         {"does not exist"}},
        {"preset output directory missing", {"--plugin", kProbe, "--save-preset", "@nowhere/p.fxp", "@in.wav", "@out.wav"},
         1, {"does not exist"}},
    });
}

// The stub libraries come from build macros, and each fails at a different step: loading, finding
// the entry, calling it, checking the magic, asking for 64-bit samples. The magic is printed as
// text and as hex with the first letter in the highest byte, so 'Nope' is 4e 6f 70 65.
TEST(RendererErrors, PluginLibraries) {
    expectErrors({
        {"no such library", {"--plugin", "@none.so", "@in.wav", "@out.wav"}, 1,
         {"cannot load plug-in '", "none.so': ", "No such file or directory"}},
        {"bare name not found in the current directory", {"--plugin", "none.so", "--list"}, 1,
         {"cannot load plug-in 'none.so'"}},
        {"not a library", {"--plugin", "@text.wav", "@in.wav", "@out.wav"}, 1, {"cannot load plug-in '"}},
        {"no entry", {"--plugin", NO_ENTRY_PLUGIN, "@in.wav", "@out.wav"}, 1,
         {"is not a VST 2.4 plug-in: it exports neither VSTPluginMain nor main"}},
        {"entry returns null", {"--plugin", NULL_ENTRY_PLUGIN, "@in.wav", "@out.wav"}, 1,
         {"created no instance: its entry returned null"}},
        {"wrong magic", {"--plugin", BAD_MAGIC_PLUGIN, "@in.wav", "@out.wav"}, 1,
         {"is not a VST 2.4 plug-in: its entry returned a record with magic 'Nope' (0x4e6f7065) instead of "
          "'VstP' (0x56737450)"}},
        {"no double path", {"--plugin", THIRD_PARTY_PLUGIN, "--double", "@in.wav", "@out.wav"}, 1,
         {"'3 Band EQ' cannot process 64-bit samples"}},
    });
}

// A malformed value or a missing '=' gives 2. A well-formed setting whose name or index the
// plug-in lacks gives 1. The probe has 8 parameters, so 7 is the last valid index and 8 the first
// refused. Names are not trimmed: 'Gain ' with its space is a different name. The nan case matters
// because comparisons with NaN are false, so a test for "below 0 or above 1" alone would accept
// it.
TEST(RendererErrors, Parameters) {
    expectErrors({
        {"unknown name", {"--plugin", kProbe, "--set", "Volume=0.5", "@in.wav", "@out.wav"}, 1,
         {"'Probe' has no parameter named 'Volume' (--list shows its parameters)"}},
        {"name with a trailing space", {"--plugin", kProbe, "--set", "Gain =0.5", "@in.wav", "@out.wav"}, 1,
         {"no parameter named 'Gain '"}},
        {"index out of range", {"--plugin", kProbe, "--set", "8=0.5", "@in.wav", "@out.wav"}, 1,
         {"'Probe' has no parameter with index 8 (it has 8)"}},
        {"above 1", {"--plugin", kProbe, "--set", "Gain=1.5", "@in.wav", "@out.wav"}, 2,
         {"--set Gain=1.5: the value must be a number from 0 to 1"}},
        {"below 0", {"--plugin", kProbe, "--set", "Gain=-0.1", "@in.wav", "@out.wav"}, 2, {"from 0 to 1"}},
        {"not a number", {"--plugin", kProbe, "--set", "Gain=loud", "@in.wav", "@out.wav"}, 2, {"from 0 to 1"}},
        {"trailing text", {"--plugin", kProbe, "--set", "Gain=0.5x", "@in.wav", "@out.wav"}, 2, {"from 0 to 1"}},
        {"nan", {"--plugin", kProbe, "--set", "Gain=nan", "@in.wav", "@out.wav"}, 2, {"from 0 to 1"}},
        {"infinity", {"--plugin", kProbe, "--set", "Gain=inf", "@in.wav", "@out.wav"}, 2, {"from 0 to 1"}},
        {"empty value", {"--plugin", kProbe, "--set", "Gain=", "@in.wav", "@out.wav"}, 2, {"from 0 to 1"}},
        {"no value", {"--plugin", kProbe, "--set", "Gain", "@in.wav", "@out.wav"}, 2,
         {"--set takes NAME=VALUE, not 'Gain'"}},
        {"no name", {"--plugin", kProbe, "--set", "=0.5", "@in.wav", "@out.wav"}, 2, {"--set takes NAME=VALUE"}},
#ifdef FERROWIND_VST_PATH
        {"a control the VST 2.4 library does not have", {"--plugin", FERROWIND_VST_PATH, "--set", "mix=0.5", "@in.wav",
                                                         "@out.wav"},
         1, {"Mix is a control of Ferrowind's VST 3, CLAP and LV2 plug-ins, not of the VST 2.4 library: --input-gain, "
             "--mix and --gain do what Input Trim, Mix and Output Level do"}},
#endif
    });
}

// A value too small for a 32-bit float is a value from 0 to 1 all the same:
// the plug-in gets the float nearest to it, 0.
TEST(RendererErrors, ValuesBelowTheSmallestFloatAreZero) {
    // The smallest positive float is about 1.4e-45, so 1e-50 rounds to 0 as a float, though both
    // values here are still above 0 as doubles.
    const RunResult run = runRenderer({"--plugin", kProbe, "--set", "Gain=1e-50", "--set", "Swap=1e-300", "--list"});
    ASSERT_TRUE(succeeded(run));
    // The spacing is part of the check: index, name, value and display text must stand in these
    // columns.
    EXPECT_NE(run.out.find("    0  Gain      0             0.000000"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    1  Swap      0             0.000000"), std::string::npos) << run.out;
}

// Each case exits with 2. The block cases 0 and 1048577 lie just outside the two ends of the
// accepted range. In "missing value" the option has to come last, or the argument after it would
// be taken as its value.
TEST(RendererErrors, CommandLine) {
    expectErrors({
        {"unknown option", {"--plugin", kProbe, "--volume", "2", "@in.wav", "@out.wav"}, 2,
         {"unknown option '--volume' (--help lists the options)"}},
        {"block of zero", {"--plugin", kProbe, "--block", "0", "@in.wav", "@out.wav"}, 2,
         {"--block takes a whole number of frames from 1 to 1048576, not '0'"}},
        {"block not a number", {"--plugin", kProbe, "--block", "big", "@in.wav", "@out.wav"}, 2, {"--block takes"}},
        {"block too large", {"--plugin", kProbe, "--block", "1048577", "@in.wav", "@out.wav"}, 2, {"--block takes"}},
        {"bits 32", {"--plugin", kProbe, "--bits", "32", "@in.wav", "@out.wav"}, 2,
         {"--bits takes 16, 24, 32f or 64f, not '32'"}},
        {"missing value", {"--plugin", kProbe, "@in.wav", "@out.wav", "--block"}, 2, {"--block needs a value"}},
        {"value on a flag", {"--plugin", kProbe, "--quiet=yes", "@in.wav", "@out.wav"}, 2, {"--quiet takes no value"}},
        {"input only", {"--plugin", kProbe, "@in.wav"}, 2, {"missing OUTPUT after INPUT"}},
        {"three files", {"--plugin", kProbe, "@in.wav", "@out.wav", "@more.wav"}, 2, {"too many files"}},
        {"demo with files", {"--plugin", kProbe, "--demo", "@d.wav", "@in.wav", "@out.wav"}, 2,
         {"--demo makes its own input"}},
        {"nothing to do", {"--plugin", kProbe}, 2, {"nothing to do"}},
        {"demo without a file name", {"--plugin", kProbe, "--demo="}, 2, {"--demo needs an output file"}},
        {"empty output name", {"--plugin", kProbe, "@in.wav", ""}, 2, {"an input or output file name is empty"}},
        {"preset to standard output", {"--plugin", kProbe, "--save-preset", "-", "--list"}, 2,
         {"--save-preset writes a file: give it a name, not '-'"}},
        {"dry signal to standard output", {"--plugin", kProbe, "--demo", "@d.wav", "--dry", "-"}, 2,
         {"--dry writes a file: give it a name, not '-'"}},
    });
}

TEST(RendererErrors, NoArgumentsPrintsUsage) {
    // Usage goes to standard error with code 2 when nothing was asked for, and to standard output
    // with success when --help asked for it.
    const RunResult run = runRenderer({});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.starts_with("usage: ferrowind-render [options] INPUT OUTPUT\n")) << run.err;
    const RunResult help = runRenderer({"--help"});
    EXPECT_TRUE(succeeded(help));
    EXPECT_TRUE(help.out.starts_with("usage: ferrowind-render [options] INPUT OUTPUT\n")) << help.out;
}

// Stopped midway by any signal that ends a process, the renderer removes
// its unfinished file and leaves the earlier one as it was.
TEST(RendererErrors, StoppedRenderLeavesNoPartialFile) {
    // 1500 calls of 20 ms each: half a minute, time enough to stop it midway
    // however slowly a loaded machine runs this test; stopped, it ends at once.
    const Audio noise = makeNoise(2, 512 * 1500, 44100, 1);
    // By default each of these signals ends a process. SIGKILL cannot be on the list, since no
    // process can catch it to clean up.
    for (int stop : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU, SIGRTMIN + 3}) {
        SCOPED_TRACE("signal " + std::to_string(stop));
        Scratch scratch;
        prepare(scratch);
        writeAudio(scratch / "long.wav", noise, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        // Taken after the input is written and before the renderer starts, so a new name in the
        // later listing can only come from the run.
        const auto before = scratch.entries();
        // The block size belongs to the timing: 768000 frames in blocks of 512 make the 1500 slow
        // calls, and larger blocks would shorten the render.
        RendererProcess process({"--plugin", kProbe, "--set", "Stall=1", "--block", "512", scratch / "long.wav",
                                 scratch / "out.wav"});
        ASSERT_TRUE(process.started());
        // Wait (up to a minute) until the unfinished file exists, then stop the render.
        bool partial = false;
        // A steady clock keeps the limit right even if the system time is changed meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!partial && std::chrono::steady_clock::now() < deadline) {
            // Only the start of the hidden name is compared, as what follows the dash is not fixed
            // here. Once true, the flag stays true for the remaining entries.
            for (const auto& name : scratch.entries()) partial = partial || name.starts_with(".out.wav.partial-");
            if (!partial) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Without an unfinished file the signal would have nothing to clean up, and the checks
        // below would pass without proving anything.
        ASSERT_TRUE(partial) << "no temporary file appeared";
        // Lets the render go on a little, so that the signal does not arrive just as the file is
        // created.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        process.signal(stop);
        // The directory may be looked at only once the process has ended, since its clean-up runs
        // before that.
        const RunResult run = process.wait();
        // The process must be seen to die of the signal itself; cleaning up and then exiting with
        // an ordinary code would fail here.
        EXPECT_EQ(run.signal, stop);
        EXPECT_EQ(scratch.entries(), before);
        // The listing above compares names alone, so the contents of the earlier output are
        // checked separately.
        const auto kept = readBytes(scratch / "out.wav");
        EXPECT_EQ(std::string(kept.begin(), kept.end()), kKeep);
    }
}

}  // namespace
}  // namespace ferrowind::testing

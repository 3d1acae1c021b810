// Bad input: every error is one line on standard error and a non-zero exit
// code, and leaves nothing behind: no output, no temporary file, and an
// existing output file untouched, also when the analyser is stopped midway.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "analyze/analyze_harness.h"
#include "core/version.h"

namespace ferrowind::testing {
namespace {

// Runs ferrowind-analyze as a separate process on bad input and checks its exit code, its message
// and what is left in a scratch directory. Tables of cases go through the local expectErrors;
// tests that need a size limit, a redirected standard output or a signal start the program
// themselves through runRenderer. The code tells the kinds apart: 2 for a bad option, frequency or
// level, 1 for a plug-in, preset or file that fails. This text is the content out.png has before a
// run, so a changed output shows.
const std::string kKeep = "an earlier plot, to be kept";

// folder.png is a directory whose name has a valid plot extension, so a run gets past the format
// check and fails on the directory itself. text.fxp can be opened but holds plain text, which
// separates a bad preset from a missing one.
void prepare(const Scratch& scratch) {
    mkdir(scratch.path("folder.png").c_str(), 0755);
    writeBytes(scratch / "out.png", {kKeep.begin(), kKeep.end()});
    writeBytes(scratch / "text.fxp", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'e', 's', 'e', 't'});
}

// Supplies the setup most tables share, so a test passes only its cases. The call inside must stay
// qualified: that lookup finds the harness function of the same name in the enclosing namespace,
// not this one.
void expectErrors(const std::vector<ErrorCase>& cases) {
    ferrowind::testing::expectErrors({"ferrowind-analyze", "out.png", kKeep, prepare, runAnalyzer}, cases);
}

// The last column holds pieces of the expected message. The numeric cases sit at or outside the
// accepted ranges: for --per-octave, 0 and 481 are the nearest whole numbers outside 1 to 480.
TEST(AnalyzerErrors, CommandLine) {
    const std::string k = kKnown;
    expectErrors({
        {"unknown option", {"--plugin", k, "--bogus", "@out.png"}, 2, {"unknown option '--bogus'"}},
        {"no output", {"--plugin", k}, 2, {"missing OUTPUT"}},
        {"two outputs", {"--plugin", k, "@out.png", "@other.png"}, 2, {"too many files"}},
        {"option without its value", {"@out.png", "--level"}, 2, {"--level needs a value"}},
        {"flag with a value", {"--double=1", "@out.png"}, 2, {"--double takes no value"}},
        {"two measurements", {"--response", "--bands", "@out.png"}, 2, {"--response and --bands"}},
        {"--set without a value", {"--set", "Gain", "@out.png"}, 2, {"--set takes NAME=VALUE"}},
        {"--set above 1", {"--set", "Gain=1.5", "@out.png"}, 2, {"the value must be a number from 0 to 1"}},
        {"--rate not a number", {"--rate", "fast", "@out.png"}, 2, {"--rate takes a whole number"}},
        {"--rate too low", {"--rate", "100", "@out.png"}, 2, {"from 8000 to 384000"}},
        {"--value outside 0 to 1", {"--bands", "--value", "-0.1", "@out.png"}, 2, {"--value takes a parameter value"}},
        {"--value without --bands", {"--value", "0.6", "@out.png"}, 2, {"--value sets the values of --bands"}},
        {"--per-octave of 0", {"--per-octave", "0", "@out.png"}, 2, {"--per-octave takes a whole number of tones from 1 to 480, not '0'"}},
        {"--per-octave too fine", {"--bands", "--per-octave", "481", "@out.png"}, 2, {"from 1 to 480"}},
        {"--per-octave for one tone", {"--transfer", "--per-octave", "48", "@out.png"}, 2,
         {"--per-octave sets the tones of --response and --bands, not of --transfer"}},
        {"--freq without a tone", {"--freq", "100", "@out.png"}, 2, {"--freq sets the tone"}},
        {"--level with --transfer", {"--transfer", "--level", "-6", "@out.png"}, 2, {"give no --level"}},
        {"two levels for --harmonics", {"--harmonics", "--level", "-6", "--level", "-3", "@out.png"}, 2,
         {"--harmonics takes one --level"}},
    });
}

// --version names the project's version; what is printed on a full device is
// lost, and the run says so and fails, also after a plot was written.
TEST(AnalyzerErrors, VersionAndAStandardOutputThatCannotBeWritten) {
    const RunResult version = runAnalyzer({"--version"});
    ASSERT_TRUE(succeeded(version));
    EXPECT_EQ(version.out, std::string("ferrowind-analyze ") + kVersionString + "\n");
    // Two runs only print; the third makes a whole plot first. It leaves out --quiet because it
    // must print something for the full device to refuse.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"--help"}, {"--plugin", kKnown, "@out.png"}}) {
        // A new directory for each run, so a plot written by one cannot affect the next.
        Scratch scratch;
        std::vector<std::string> given;
        // A leading @ stands for the scratch directory: "@out.png" becomes the path of out.png in
        // it, and other arguments pass unchanged.
        for (const auto& a : args) given.push_back(a.starts_with("@") ? scratch / a.substr(1) : a);
        RunSetup setup;
        setup.program = FERROWIND_ANALYZE_EXE;
        // On Linux each write to /dev/full fails with ENOSPC, whose text ends the message expected
        // below.
        setup.outputPath = "/dev/full";
        const RunResult run = runRenderer(setup, given);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err, "ferrowind-analyze: cannot write to standard output: No space left on device\n");
    }
}

// The upper bound is half the sample rate and is itself refused: 48000 / 2 = 24000 Hz fails, and
// --rate 44100 lowers the bound to 22050 Hz. With several levels the message names the offending
// one, here 3 and not -6.
TEST(AnalyzerErrors, FrequenciesAndLevels) {
    const std::string k = kKnown;
    expectErrors({
        {"below 10 Hz", {"--plugin", k, "--harmonics", "--freq", "9.99", "@out.png"}, 2,
         {"--freq 9.99 is outside 10 Hz to the Nyquist frequency (24000 Hz at 48000 Hz)"}},
        {"at the Nyquist frequency", {"--plugin", k, "--transfer", "--freq", "24000", "@out.png"}, 2,
         {"--freq 24000 is outside"}},
        {"above the Nyquist frequency of --rate", {"--plugin", k, "--freq", "30000", "--rate", "44100", "--harmonics", "@out.png"}, 2,
         {"(22050 Hz at 44100 Hz)"}},
        {"frequency not a number", {"--harmonics", "--freq", "1k", "@out.png"}, 2, {"--freq takes a frequency"}},
        {"frequency not finite", {"--harmonics", "--freq", "inf", "@out.png"}, 2, {"--freq takes a frequency"}},
        {"level above 0 dBFS", {"--plugin", k, "--level", "0.5", "@out.png"}, 2, {"--level 0.5 is above 0 dBFS"}},
        {"level above 0 dBFS among others", {"--level", "-6", "--level", "3", "@out.png"}, 2, {"--level 3 is above"}},
        {"level too low", {"--level", "-200.5", "@out.png"}, 2, {"below -200 dBFS"}},
        {"level not a number", {"--level", "nan", "@out.png"}, 2, {"--level takes a level in dBFS"}},
    });
}

// Messages that quote a scratch path are matched in pieces around it, as the directory differs
// between runs. A --set name made of digits is taken as an index, so "7=0.5" reports an index and
// "Drive=0.5" a name.
TEST(AnalyzerErrors, PluginsPresetsAndFiles) {
    const std::string k = kKnown;
    expectErrors({
        {"plug-in missing", {"--plugin", "@missing.so", "@out.png"}, 1, {"cannot load plug-in '", "missing.so'"}},
        {"not a plug-in", {"--plugin", NO_ENTRY_PLUGIN, "@out.png"}, 1,
         {"is not a VST 2.4 plug-in: it exports neither VSTPluginMain nor main"}},
        {"unknown parameter", {"--plugin", k, "--set", "Drive=0.5", "@out.png"}, 1,
         {"'Known' has no parameter named 'Drive'"}},
        {"parameter index out of range", {"--plugin", k, "--set", "7=0.5", "@out.png"}, 1,
         {"has no parameter with index 7"}},
        {"unknown output extension", {"--plugin", k, "@out.jpg"}, 1,
         {"cannot tell the output format from '", "out.jpg': name it .png, .svg, .pdf or .csv"}},
        {"no extension", {"--plugin", k, "@out"}, 1, {"cannot tell the output format"}},
        {"output directory missing", {"--plugin", k, "@nowhere/out.png"}, 1, {"does not exist"}},
        {"output is a directory", {"--plugin", k, "@folder.png"}, 1, {"it is a directory"}},
        {"preset missing", {"--plugin", k, "--load-preset", "@none.fxp", "@out.png"}, 1, {"cannot open preset"}},
        {"preset not a preset", {"--plugin", k, "--load-preset", "@text.fxp", "@out.png"}, 1,
         {"is not a VST preset"}},
    });
}

// The renderer's handling of a plug-in that ends the process, shared: a
// crash ends with its signal and an exit() with code 1, each after one line,
// and neither leaves the unfinished plot behind.
TEST(AnalyzerErrors, APluginThatCrashesOrExitsLeavesNothingBehind) {
    // The -1 stands for a run ended by a signal, which has no exit code. The plug-in's exit(0)
    // must still come out as 1, or a script would take the unfinished run for a success.
    expectErrors({
        {"plug-in crashes", {"--plugin", CRASH_SEGV_PLUGIN, "@out.png"}, -1,
         {"the analyser crashed with SIGSEGV while running plug-in 'Probe'; no unfinished file is left"}},
        {"plug-in calls exit(0)", {"--plugin", EXIT_PLUGIN, "@out.png"}, 1,
         {"plug-in 'Probe' ended the process (it called exit) before the analyser had finished"}},
    });
}

// Past a file size limit the write fails and says so; nothing is left.
TEST(AnalyzerErrors, AFileSizeLimitFailsCleanly) {
    Scratch scratch;
    prepare(scratch);
    // Taken after prepare, so that only what the run itself adds or removes makes a difference.
    const auto before = scratch.entries();
    RunSetup setup;
    setup.program = FERROWIND_ANALYZE_EXE;
    // In bytes; it must stay below the size of the plot, or the write would succeed.
    setup.fileSizeLimit = 2000;
    const RunResult run = runRenderer(setup, {"--plugin", kKnown, scratch / "out.png"});
    // Passing a file size limit raises SIGXFSZ, which by default ends the process; code 1 shows an
    // ordinary failure instead, and the signal is printed to tell the two apart.
    EXPECT_EQ(run.exitCode, 1) << "signal " << run.signal << "; " << run.err;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_EQ(run.err, "ferrowind-analyze: cannot write '" + scratch / "out.png" + "': File too large\n");
    EXPECT_EQ(scratch.entries(), before) << "files left behind";
}

// The renderer's rules for the files a run reads and writes hold here too:
// no file the run reads is written, a link to an open descriptor is refused,
// a write-protected output needs --force.
TEST(AnalyzerErrors, FilesTheRunReadsAndProtectedFilesAreNotWritten) {
    const std::string k = kKnown;
    const auto prepareMore = [](const Scratch& scratch) {
        prepare(scratch);
        // Not a valid preset, yet the case expects the complaint about the output: the clash must
        // be found before the preset is read.
        writeBytes(scratch / "keep.csv", {'k', 'e', 'p', 't'});
        // The .png name lets the copy pass as an output, so the refusal can only come from its
        // being the plug-in.
        std::filesystem::copy_file(KNOWN_PLUGIN, scratch.path("plug.png"));
        // /proc/self is resolved by the process that opens it, so this link leads to the
        // analyser's own standard output.
        std::filesystem::create_symlink("/proc/self/fd/1", scratch.path("fd.csv"));
        writeBytes(scratch / "locked.csv", {'l', 'o', 'c', 'k', 'e', 'd'});
        chmod((scratch / "locked.csv").c_str(), 0444);
    };
    // Calls the harness directly because these cases need prepareMore. The preset is given as
    // keep.csv and the output as ./keep.csv, so comparing the two spellings would not find the
    // clash.
    ferrowind::testing::expectErrors(
        {"ferrowind-analyze", "out.png", kKeep, prepareMore, runAnalyzer},
        {
            {"output over the loaded preset", {"--plugin", k, "--load-preset", "@keep.csv", "@./keep.csv"}, 1,
             {"the output '", "is the preset file '"}},
            {"output over the plug-in", {"--plugin", "@plug.png", "@plug.png"}, 1,
             {"the output '", "is the plug-in file '"}},
            {"output a link to standard output", {"--plugin", k, "@fd.csv"}, 1, {"is a link to an open descriptor"}},
            {"write-protected output", {"--plugin", k, "@locked.csv"}, 1,
             {"is write-protected (mode 0444): --force replaces it"}},
        });
}

// An output through a symbolic link is written to the file it names, the
// link kept; --force replaces a write-protected output, keeping its mode.
TEST(AnalyzerErrors, LinksAreWrittenThroughAndForceReplacesAProtectedOutput) {
    Scratch scratch;
    std::filesystem::create_directory(scratch.path("sub"));
    // The target is relative to the link's own directory and does not exist yet, so the run has to
    // create it through the link.
    std::filesystem::create_symlink("sub/plot.csv", scratch.path("link.csv"));
    ASSERT_TRUE(succeeded(runAnalyzer({"--plugin", kKnown, "--quiet", scratch / "link.csv"})));
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.path("link.csv")));
    EXPECT_GT(readCsv(scratch / "sub/plot.csv").fields.size(), 100u);

    writeBytes(scratch / "locked.csv", {'l', 'o', 'c', 'k', 'e', 'd'});
    ASSERT_EQ(chmod((scratch / "locked.csv").c_str(), 0444), 0);
    ASSERT_TRUE(succeeded(runAnalyzer({"--plugin", kKnown, "--quiet", "--force", scratch / "locked.csv"})));
    EXPECT_GT(readCsv(scratch / "locked.csv").fields.size(), 100u);
    struct stat info {};
    ASSERT_EQ(stat((scratch / "locked.csv").c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits, including set-id and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0444u);
}

TEST(AnalyzerErrors, StandardOutputThatIsTheLoadedPresetIsRefused) {
    Scratch scratch;
    // Saves a genuine preset, so the refusal below cannot come from its content.
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", kKnown, "--save-preset", scratch / "p.fxp", "--list"})));
    const auto before = readBytes(scratch / "p.fxp");
    // After the script, sh takes the arguments as $0 (analyser), $1 (plug-in) and $2 (directory).
    // The redirection is 1<> because a plain > would empty the preset before the analyser started.
    const RunResult run = runRenderer({"-c", "cd \"$2\" && \"$0\" --plugin \"$1\" --load-preset p.fxp out.csv 1<> p.fxp",
                                       FERROWIND_ANALYZE_EXE, kKnown, scratch.path("").string()},
                                      "/bin/sh");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "ferrowind-analyze: standard output is the preset file 'p.fxp': send it elsewhere\n");
    EXPECT_EQ(readBytes(scratch / "p.fxp"), before);
    EXPECT_FALSE(std::filesystem::exists(scratch.path("out.csv")));
}

TEST(AnalyzerErrors, AStopMidwayLeavesNothingBehind) {
    Scratch scratch;
    prepare(scratch);
    const auto before = scratch.entries();
    // The probe plug-in sleeps 20 ms in each call when Stall is set, so the
    // measurement is still running when the temporary file is there.
    const std::string script =
        "exe=$0; dir=$1; shift\n"
        "\"$exe\" \"$@\" & pid=$!\n"
        "i=0; until ls -A \"$dir\" | grep -q '^\\.out\\.png\\.partial-'; do\n"
        "  i=$((i + 1)); [ $i -gt 1000 ] && break; sleep 0.01\n"
        "done\n"
        "ls -A \"$dir\" | grep -c '^\\.out\\.png\\.partial-'\n"
        "kill -TERM $pid; wait $pid; echo \"status $?\"\n";
    // The script keeps the analyser as $0 and the directory as $1, then shifts, so "$@" holds just
    // the analyser's arguments. It polls every 10 ms for the temporary file and gives up after
    // about 1000 tries, some 10 seconds, so a failure does not hang the test.
    const RunResult run = runRenderer({"-c", script, FERROWIND_ANALYZE_EXE, scratch.path("").string(), "--plugin",
                                       PROBE_PLUGIN, "--set", "Stall=1", scratch / "out.png"},
                                      "/bin/sh");
    // The 1 is the count of temporary files just before the signal; 143 is the shell's 128 plus
    // 15, SIGTERM. A run that finished too early would report its own exit code instead.
    EXPECT_EQ(run.out, "1\nstatus 143\n") << "one temporary file, then ended by SIGTERM; " << run.err;
    EXPECT_EQ(scratch.entries(), before) << "files left behind";
    const auto kept = readBytes(scratch / "out.png");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), kKeep);
}

}  // namespace
}  // namespace ferrowind::testing

// .fxp programs: saved from the plug-in's state, restored through its chunk
// or its parameters, and refused when they are corrupt, truncated, banks,
// or for another plug-in.
#include <gtest/gtest.h>

#include <limits>

#include "render/render_harness.h"

namespace ferrowind::testing {
namespace {

// The tests drive the renderer through runRenderer on files under a Scratch of their own, and
// judge it by exit code, printed text and the files it leaves. The probe keeps its state in a
// 16-byte chunk of four floats, so its programs can be built byte for byte with probeProgram. The
// third-party plug-in covers programs stored as parameter values.
const std::string kProbe = PROBE_PLUGIN;
const std::string kThirdParty = THIRD_PARTY_PLUGIN;
const std::string kFixtures = FERROWIND_FIXTURES;

// Two lowercase digits, high half first, and a space after each byte, the last one included: 0x3f
// 0x40 gives "3f 40 ". Expected strings need that trailing space.
std::string hexDump(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

// The probe's program as the renderer should save it.
FxpBuilder probeProgram(std::vector<float> values, const std::string& name = "Probe") {
    // Version 3 and the count of 8 are what the probe reports in its AEffect. The count stays 8
    // although the chunk holds only the first four parameters. The plug-in ID is left at the
    // builder's default, which has to be the probe's 'prob' for these programs to load.
    FxpBuilder fxp;
    fxp.pluginVersion = 3;
    fxp.parameterCount = 8;
    fxp.programName = name;
    fxp.chunk = littleEndianFloats(values);
    return fxp;
}

TEST(RendererPresets, SavesTheChunkFormForAPluginWithChunks) {
    Scratch scratch;
    ASSERT_TRUE(succeeded(runRenderer(
        {"--plugin", kProbe, "--set", "Gain=0.25", "--set", "Swap=1", "--save-preset", scratch / "p.fxp"})));
    // Report and Stall were not set, so they appear with their default of 0. Comparing the whole
    // file also pins the header: sizes, ID, version, parameter count and the name "Probe", which
    // the probe starts with.
    const auto expected = probeProgram({0.25f, 1.0f, 0.0f, 0.0f}).bytes();
    const auto saved = readBytes(scratch / "p.fxp");
    EXPECT_EQ(saved, expected) << "expected " << hexDump(expected) << "\ngot      " << hexDump(saved);
}

TEST(RendererPresets, SavedProgramRestoresTheSameRender) {
    Scratch scratch;
    writeAudio(scratch / "in.wav", makeNoise(2, 3000, 44100, 8), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // One run both saves the program and renders with the same settings, so set.wav is the
    // reference for the render from the loaded file.
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", kProbe, "--set", "Gain=0.3", "--set", "Swap=1", "--save-preset",
                                       scratch / "p.fxp", scratch / "in.wav", scratch / "set.wav"})));
    ASSERT_TRUE(succeeded(
        runRenderer({"--plugin", kProbe, "--load-preset", scratch / "p.fxp", scratch / "in.wav", scratch / "loaded.wav"})));
    // Equality to the bit is a fair demand here: the chunk carries the exact float bits, and the
    // probe computes each sample from them with no other state. EXPECT_TRUE keeps a failure from
    // printing both files byte by byte.
    EXPECT_TRUE(readBytes(scratch / "set.wav") == readBytes(scratch / "loaded.wav"));
    // --set after --load-preset changes the loaded program.
    const RunResult run =
        runRenderer({"--plugin", kProbe, "--load-preset", scratch / "p.fxp", "--set", "Swap=0", "--list"});
    ASSERT_TRUE(succeeded(run));
    // 0.300000012 is the float nearest to 0.3, and the last column is the probe's own display text
    // with six decimals. Gain must still hold the loaded value while Swap, 1 in the file, shows
    // the 0 given after it.
    EXPECT_NE(run.out.find("    0  Gain      0.300000012   0.300000"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    1  Swap      0             0.000000"), std::string::npos) << run.out;
}

TEST(RendererPresets, HandBuiltProgramsOfBothFormsLoad) {
    struct Case {
        const char* what;
        FxpBuilder fxp;
        const char* gainLine;
        std::vector<std::string> options;
    };
    FxpBuilder params;
    params.form = "FxCk";
    params.parameterCount = 8;
    params.programName = "Params";
    // The parameter form needs one value for each of the 8 parameters, though the probe's
    // setParameter ignores indexes 4 to 7.
    params.parameters = {0.75f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // A chunk holding the first value only, restored as asked for: the probe
    // reads all four, and finds zeros after the end rather than whatever
    // lies past the block.
    FxpBuilder shortChunk = probeProgram({0.125f}, "Short");
    // The values are exact in binary, so the listing shows them without rounding digits. The third
    // text runs on into the Swap line: the chunk has 4 of the 16 bytes the probe copies, and Swap
    // is the first value read past its end, so it must be 0.
    const Case cases[] = {
        {"chunk", probeProgram({0.625f, 1.0f, 0.0f, 0.0f}, "Bright"), "    0  Gain      0.625         0.625000", {}},
        {"parameters", params, "    0  Gain      0.75          0.750000", {}},
        {"short chunk, forced", shortChunk, "    0  Gain      0.125         0.125000\n    1  Swap      0  ",
         {"--force-preset"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        writeBytes(scratch / "p.fxp", c.fxp.bytes());
        std::vector<std::string> args = {"--plugin",    kProbe, "--load-preset", scratch / "p.fxp",
                                         "--list",      "--save-preset", scratch / "again.fxp"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = runRenderer(args);
        ASSERT_TRUE(succeeded(run));
        EXPECT_NE(run.out.find(c.gainLine), std::string::npos) << run.out;
        // Saved again, the program keeps its name.
        const auto again = readBytes(scratch / "again.fxp");
        // The name field starts at byte 28 and the header ends at 56, so a shorter file would make
        // the reads below run past its end.
        ASSERT_GE(again.size(), 56u);
        // Only as many characters as the name has are compared: "Bright" covers bytes 28 to 33. A
        // program saved under the probe's initial name, "Probe", would fail here.
        EXPECT_EQ(std::string(again.begin() + 28, again.begin() + 28 + c.fxp.programName.size()), c.fxp.programName);
    }
}

#ifdef FERROWIND_VST_PATH
// A forced chunk the plug-in does not take (Ferrowind ignores one shorter
// than its own) fails with one line instead of rendering the old state.
TEST(RendererPresets, AForcedChunkThePluginIgnoresFails) {
    Scratch scratch;
    writeAudio(scratch / "in.wav", makeNoise(2, 100, 44100, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", FERROWIND_VST_PATH, "--set", "0=0.9", "--save-preset",
                                       scratch / "whole.fxp", "--list"})));
    const auto whole = readBytes(scratch / "whole.fxp");
    // 56 bytes of header and 4 of chunk size come before the chunk. The size must be strictly
    // greater than 68, or the 8 bytes taken below would be the whole chunk and not a short one.
    ASSERT_GT(whole.size(), 60u + 8u);
    FxpBuilder cut;
    // The ID has to be the plug-in's own, or the program would be refused as another plug-in's and
    // its chunk never tried.
    cut.pluginId = "frwd";
    cut.pluginVersion = (whole[16] << 24) | (whole[17] << 16) | (whole[18] << 8) | whole[19];
    cut.parameterCount = (whole[20] << 24) | (whole[21] << 16) | (whole[22] << 8) | whole[23];
    cut.chunk.assign(whole.begin() + 60, whole.begin() + 68);
    writeBytes(scratch / "short.fxp", cut.bytes());
    // Taken once the input and the short program are written, so any later difference is a file
    // the renderer left, out.wav for one.
    const auto before = scratch.entries();
    const RunResult run = runRenderer({"--plugin", FERROWIND_VST_PATH, "--load-preset", scratch / "short.fxp",
                                       "--force-preset", scratch / "in.wav", scratch / "out.wav"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("preset '" + scratch / "short.fxp" + "': 'Ferrowind' did not take its chunk of 8 bytes"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(scratch.entries(), before);
}
#endif

TEST(RendererPresets, ParameterFormForAPluginWithoutChunks) {
    Scratch scratch;
    writeAudio(scratch / "in.wav", makeNoise(2, 3000, 44100, 8), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", kThirdParty, "--set", "low=0.75", "--save-preset",
                                       scratch / "eq.fxp", scratch / "in.wav", scratch / "set.wav"})));
    const auto saved = readBytes(scratch / "eq.fxp");
    // A 56-byte header and six 4-byte values, 80 bytes with no chunk size between them. This is an
    // ASSERT because the checks below read at fixed offsets.
    ASSERT_EQ(saved.size(), 56u + 6 * 4);
    EXPECT_EQ(std::string(saved.begin() + 8, saved.begin() + 12), "FxCk");
    EXPECT_EQ(std::string(saved.begin() + 16, saved.begin() + 20), "D3EQ");
    // The first value, 0.75, big-endian.
    EXPECT_EQ(hexDump({saved.begin() + 56, saved.begin() + 60}), "3f 40 00 00 ");
    // Restored value by value, the program lists as the settings did. (Its
    // render need not be the same bit for bit: this plug-in recomputes its
    // filters from every value it is given, the untouched ones included.)
    const RunResult set = runRenderer({"--plugin", kThirdParty, "--set", "low=0.75", "--list"});
    const RunResult loaded = runRenderer({"--plugin", kThirdParty, "--load-preset", scratch / "eq.fxp", "--list",
                                          scratch / "in.wav", scratch / "loaded.wav"});
    ASSERT_TRUE(succeeded(set));
    ASSERT_TRUE(succeeded(loaded));
    // The loaded run also renders a file, so its output may go on after the listing; only the
    // beginning has to match.
    EXPECT_TRUE(loaded.out.starts_with(set.out)) << "set:\n" << set.out << "loaded:\n" << loaded.out;
    // Shows that --set took effect. Without it, two listings of the default values would also
    // agree.
    EXPECT_NE(set.out.find("    0  Low            0.75 "), std::string::npos) << set.out;
}

// Every refusal is one line naming the file, exit code 1, and no output.
TEST(RendererPresets, CorruptTruncatedForeignAndBankFilesAreRefused) {
    // Each string in 'message' is looked for separately in the error line, so a case can name
    // several parts without the words between them.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string plugin;
        std::vector<std::string> message;
    };
    // The probe's 76-byte program, changed by 'change'.
    auto chunk = [](auto change) {
        FxpBuilder f = probeProgram({0.5f, 0.0f, 0.0f, 0.0f});
        change(f);
        return f.bytes();
    };
    // 'count' goes into the header and 'values' is how many floats follow, so the two can
    // disagree: params(9, 8) claims 56 + 36 = 92 bytes in a file of 88.
    auto params = [](int count, int values, float value = 0.5f) {
        FxpBuilder fxp;
        fxp.form = "FxCk";
        fxp.parameterCount = count;
        fxp.parameters.assign(static_cast<std::size_t>(values), value);
        return fxp.bytes();
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Most size cases start from 56 + 4 + 16 = 76 bytes. A chunk size one too large gives 60 + 17
    // = 77. A delta of -17 turns 16 into -1, and 0x7fffffff - 16 turns it into the largest signed
    // 32-bit value, where adding the 60 bytes before the chunk would overflow 32-bit arithmetic.
    const std::vector<Case> cases = {
        {"wrong magic", chunk([](FxpBuilder& f) { f.chunkMagic = "CcnX"; }), kProbe,
         {"is not a VST preset: it does not start with 'CcnK'"}},
        {"empty file", {}, kProbe, {"does not start with 'CcnK'"}},
        {"a WAV file", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, kProbe, {"does not start with 'CcnK'"}},
        {"unknown kind", chunk([](FxpBuilder& f) { f.form = "FQCh"; }), kProbe,
         {"is not a VST program: its kind is 'FQCh' (0x46514368) instead of 'FPCh' or 'FxCk'"}},
        {"size field one too large", chunk([](FxpBuilder& f) { f.byteSizeDelta = 1; }), kProbe,
         {"is truncated: its header gives 77 bytes, but the file has 76"}},
        {"size field one too small", chunk([](FxpBuilder& f) { f.byteSizeDelta = -1; }), kProbe,
         {"is corrupt: its sizes do not add up"}},
        {"cut inside the chunk", chunk([](FxpBuilder& f) { f.truncateTo = 70; }), kProbe,
         {"is truncated: its header gives 76 bytes, but the file has 70"}},
        {"cut inside the header", chunk([](FxpBuilder& f) { f.truncateTo = 6; }), kProbe,
         {"is truncated: it ends inside its header"}},
        {"cut before the name ends, size field to match",
         chunk([](FxpBuilder& f) {
             // Cutting 76 bytes to 40 and lowering the size field by the same 36 makes the two
             // agree. The comparison of sizes then finds nothing, and the header check itself must
             // refuse the file.
             f.truncateTo = 40;
             f.byteSizeDelta = -36;
         }),
         kProbe, {"is truncated: it ends inside its header"}},
        {"no chunk size, size field to match",
         chunk([](FxpBuilder& f) {
             // With an empty chunk the file is 60 bytes. Cutting it to 56 removes just the chunk
             // size field, and -4 keeps the size field in step, so the header is whole but nothing
             // follows it.
             f.chunk.clear();
             f.truncateTo = 56;
             f.byteSizeDelta = -4;
         }),
         kProbe, {"is truncated: it ends before its chunk size"}},
        {"chunk size one too large", chunk([](FxpBuilder& f) { f.chunkSizeDelta = 1; }), kProbe,
         {"is corrupt: its sizes do not add up (its chunk size gives 77 bytes"}},
        {"negative chunk size", chunk([](FxpBuilder& f) { f.chunkSizeDelta = -17; }), kProbe,
         {"is corrupt: its sizes do not add up"}},
        {"huge chunk size", chunk([](FxpBuilder& f) { f.chunkSizeDelta = 0x7fffffff - 16; }), kProbe,
         {"is corrupt: its sizes do not add up"}},
        {"more parameters than values", params(9, 8), kProbe,
         {"is corrupt: its sizes do not add up (9 parameters give 92 bytes"}},
        {"negative parameter count", params(-1, 8), kProbe, {"is corrupt: its sizes do not add up"}},
        {"value above 1", params(8, 8, 1.5f), kProbe, {"is corrupt: parameter 0 holds a value outside 0 to 1"}},
        {"value not a number", params(8, 8, nan), kProbe, {"outside 0 to 1"}},
        {"a chunk shorter than the plug-in's own", probeProgram({0.125f, 1.0f}).bytes(), kProbe,
         {"holds a chunk of 8 bytes, shorter than the 16 bytes 'Probe' saves", "--force-preset"}},
        {"fewer parameters than the plug-in", params(7, 7), kProbe,
         {"holds 7 parameter values, but 'Probe' has 8 parameters"}},
        {"another plug-in's ID", chunk([](FxpBuilder& f) { f.pluginId = "abcd"; }), kProbe,
         {"is for the plug-in with ID 'abcd' (0x61626364), not for 'Probe' with ID 'prob' (0x70726f62)"}},
        {"a Ferrowind program", readBytes(kFixtures + "/ferrowind-chunk.fxp"), kProbe,
         {"is for the plug-in with ID 'frwd' (0x66727764), not for 'Probe' with ID 'prob' (0x70726f62)"}},
        {"a chunk bank", chunk([](FxpBuilder& f) { f.form = "FBCh"; }), kProbe,
         {"is a bank of programs ('FBCh'", "only .fxp programs"}},
        {"a parameter bank", chunk([](FxpBuilder& f) { f.form = "FxBk"; }), kProbe,
         {"is a bank of programs ('FxBk'", "only .fxp programs"}},
        {"a chunk for a plug-in without chunks", chunk([](FxpBuilder& f) { f.pluginId = "D3EQ"; }), kThirdParty,
         {"holds an opaque state ('FPCh'), but '3 Band EQ' takes its programs as parameter values"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        writeAudio(scratch / "in.wav", makeNoise(2, 100, 44100, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        writeBytes(scratch / "p.fxp", c.bytes);
        // Taken after both inputs are written. The run below asks for a saved program and a
        // render, so either one left behind changes the list.
        const auto before = scratch.entries();
        const RunResult run = runRenderer({"--plugin", c.plugin, "--load-preset", scratch / "p.fxp", "--save-preset",
                                           scratch / "saved.fxp", scratch / "in.wav", scratch / "out.wav"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("ferrowind-render: preset '" + scratch / "p.fxp" + "' "), std::string::npos) << run.err;
        for (const auto& part : c.message) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
        EXPECT_EQ(scratch.entries(), before) << "files left behind";
    }
}

TEST(RendererPresets, MissingPresetFile) {
    Scratch scratch;
    const RunResult run = runRenderer({"--plugin", kProbe, "--load-preset", scratch / "none.fxp", "--list"});
    EXPECT_EQ(run.exitCode, 1);
    // The whole error output is compared, so a second line or a changed prefix fails too. The
    // ending is the system's text for a file that does not exist.
    EXPECT_EQ(run.err, "ferrowind-render: cannot open preset '" + scratch / "none.fxp" + "': No such file or directory\n");
}

}  // namespace
}  // namespace ferrowind::testing

// The Ferrowind plug-in rendered through the command line: its output must
// equal, bit for bit, a SignalCore driven directly with the same blocks.
// Compiled in where the build has the plug-in's target.
#ifdef FERROWIND_VST_PATH

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/signal_core.h"
#include "render/render_harness.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

namespace fs = std::filesystem;

// Renders noise through the built Ferrowind library with the command-line program and compares the
// result with reference(), which feeds the same samples to a SignalCore inside the test process.
// The comparison holds only if both sides use the same settings, block length, sample type and
// random seeds, so the tests state these once as options and once as arguments to reference().
// Other tests pin down the listing, the names --set accepts, preset files and how the library is
// found when none is given.
const std::string kFerrowind = FERROWIND_VST_PATH;
const std::string kFixtures = FERROWIND_FIXTURES;
// Index and value of the ten parameters as the two preset fixtures hold them. The pairs have the
// shape of Settings, so they go straight into reference(); a changed fixture needs the same change
// here.
const std::vector<std::pair<int, float>> kFixtureValues = {{0, 0.7f}, {1, 0.25f}, {2, 0.5f}, {3, 0.6f},
                                                           {4, 0.4f}, {5, 0.5f},  {6, 0.55f}, {7, 0.3f},
                                                           {8, 0.5f}, {9, 0.8f}};

using Settings = std::vector<std::pair<int, float>>;

// What the plug-in must give: a core made as the plug-in makes its own,
// from the process's first two rand() draws (glibc's generator before any
// srand is the one srand(1) gives), fed the same blocks at the same rate.
// A mono file feeds both inputs and keeps the left output.
template <class T>
std::vector<std::vector<double>> reference(const Audio& in, const Settings& settings, int block) {
    // Seeding has to come directly before the core is made, as any rand() call in between would
    // shift its seeds. It is repeated on each call because the test process builds many cores, and
    // a later one would otherwise get later draws.
    std::srand(1);
    auto core = std::make_unique<SignalCore>();
    // Settings are in place before the first block, so no value changes midway through the audio.
    for (const auto& [index, value] : settings) core->parameters.set(index, value);
    const std::size_t n = in.frames();
    std::vector<T> l(n), r(n), outL(n), outR(n);
    for (std::size_t i = 0; i < n; ++i) {
        l[i] = static_cast<T>(in.samples[0][i]);
        // back() is the right channel of a stereo file and the only channel of a mono one, which
        // is how mono reaches both inputs.
        r[i] = static_cast<T>(in.samples.back()[i]);
    }
    // The same core runs through all blocks and carries its state from one to the next, so the
    // division into blocks has to match the renderer's. The last block may be short: 6000 frames
    // in blocks of 512 are 11 full blocks and one of 368. A block of 0 would never end the loop.
    for (std::size_t at = 0; at < n; at += block) {
        const auto frames = static_cast<std::int32_t>(std::min<std::size_t>(block, n - at));
        const T* inputs[2] = {l.data() + at, r.data() + at};
        T* outputs[2] = {outL.data() + at, outR.data() + at};
        if constexpr (std::is_same_v<T, float>)
            core->processFloatBlock(inputs, outputs, frames, in.sampleRate);
        else
            core->processDoubleBlock(inputs, outputs, frames, in.sampleRate);
    }
    // Widening a float to a double is exact, so results of the float path can still be compared
    // bit for bit in this common type.
    std::vector<std::vector<double>> out = {{outL.begin(), outL.end()}};
    if (in.samples.size() == 2) out.push_back({outR.begin(), outR.end()});
    return out;
}

// Digital silence at the start: the plug-in replaces zero input with its
// noise words there, so the output shows whether its seeds were the
// process's first rand() draws, as they are in the reference.
Audio withLeadingSilence(Audio audio) {
    // Works on its own copy of the audio, which must have at least 700 frames in each channel.
    // With blocks of 512 the silence fills the first block and 188 frames of the second.
    for (auto& channel : audio.samples) std::fill(channel.begin(), channel.begin() + 700, 0.0);
    return audio;
}

TEST(FerrowindRender, OutputEqualsTheSignalCoreBitForBit) {
    struct Case {
        const char* what;
        int channels;
        int rate;
        const char* input;
        int inputFormat;
        int grid;  // 0: 32-bit floats; 16 or 24: that integer format's values
        // Goes to the renderer, while settings, block and doublePrecision go to the reference.
        // Each row must say the same thing in both forms, or the comparison fails for no fault of
        // the plug-in.
        std::vector<std::string> options;
        Settings settings;
        int block;
        bool doublePrecision;
    };
    // Rows without --block expect 512, the renderer's default. The double rows ask for 64f output,
    // since a 32-bit file would round the results before they are compared.
    const Case cases[] = {
        {"stereo float WAV at the defaults", 2, 44100, "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, {}, {}, 512, false},
        {"mono float WAV, 48 kHz, block 300", 1, 48000, "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0,
         {"--block", "300"}, {}, 300, false},
        {"16-bit WAV, settings by name in any case", 2, 44100, "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16,
         {"--set", "Hell=0.7", "--set", "l meat=0.6"}, {{0, 0.7f}, {7, 0.6f}}, 512, false},
        {"24-bit AIFF, 96 kHz, by index, block 64", 2, 96000, "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24,
         {"--set", "9=0.9", "--set", "CRTICAL=0.2", "--block", "64"}, {{9, 0.9f}, {5, 0.2f}}, 64, false},
        {"mono 16-bit FLAC", 1, 44100, "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, {"--set", "Swing=1"},
         {{8, 1.0f}}, 512, false},
        {"stereo on the double path", 2, 44100, "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0,
         {"--double", "--bits", "64f", "--set", "Danger=0.65"}, {{4, 0.65f}}, 512, true},
        {"mono 24-bit on the double path, block 1000", 1, 32000, "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24,
         {"--double", "--bits", "64f", "--block", "1000", "--set", "h meat=0"}, {{6, 0.0f}}, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        // The grid keeps the noise on values the input format can hold, so writing the file loses
        // nothing and both sides start from the same samples.
        const Audio in = withLeadingSilence(makeNoise(c.channels, 6000, c.rate, 21, c.grid));
        writeAudio(scratch / c.input, in, c.inputFormat);
        std::vector<std::string> args = {"--plugin", kFerrowind, scratch / c.input, scratch / "out.wav"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_TRUE(succeeded(runRenderer(args)));
        // The sample type follows the path the renderer was told to take, because the core has a
        // separate function for each.
        const auto expected = c.doublePrecision ? reference<double>(in, c.settings, c.block)
                                                : reference<float>(in, c.settings, c.block);
        EXPECT_TRUE(sameBits(expected, readAudio(scratch / "out.wav").samples));
    }
}

TEST(FerrowindRender, IntegerOutputIsTheRoundedCoreOutput) {
    for (int bits : {16, 24}) {
        SCOPED_TRACE(std::to_string(bits) + "-bit output");
        Scratch scratch;
        const Audio in = makeNoise(2, 3000, 44100, 23);
        writeAudio(scratch / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        ASSERT_TRUE(succeeded(runRenderer({"--plugin", kFerrowind, "--set", "Satan=0.8", "--bits",
                                           std::to_string(bits), scratch / "in.wav", scratch / "out.wav"})));
        const auto expected = reference<float>(in, {{3, 0.8f}}, 512);
        const auto codes = readIntegers(scratch / "out.wav", bits);
        // Full scale is 2^(bits-1): 32768 for 16 bits and 8388608 for 24. Multiplying by a power
        // of two adds no rounding of its own.
        const double full = std::ldexp(1.0, bits - 1);
        for (int c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < expected[c].size(); ++i) {
                // Rounds first and clamps after. At 16 bits, 0.5 becomes 16384, while 1.0 would
                // become 32768 and is held at 32767; -1.0 fits as -32768. In the default rounding
                // mode a tie goes to the even code, so 2.5 gives 2.
                const auto code = static_cast<std::int32_t>(std::clamp(std::nearbyint(expected[c][i] * full), -full, full - 1));
                // An assertion that ends the test at the first wrong sample, instead of reporting
                // thousands of them.
                ASSERT_EQ(codes[c][i], code) << "channel " << c << ", frame " << i << ", core output " << expected[c][i];
            }
    }
}

TEST(FerrowindRender, ListShowsIdentityParametersValuesAndDisplayTexts) {
    const RunResult run = runRenderer({"--plugin", kFerrowind, "--set", "Hell=0.7", "--set", "rarely=1", "--list"});
    ASSERT_TRUE(succeeded(run));
    // The whole text is compared, so a change of spacing or order fails too. The float nearest to
    // 0.7 prints as 0.699999988 with nine digits, and the display text 0.699999 is that value cut
    // off, not rounded. The flags add up from the three named: 0x10, 0x20 and 0x1000.
    EXPECT_EQ(run.out,
              "plug-in:        Ferrowind\n"
              "vendor:         mossbridge\n"
              "product:        mossbridge Ferrowind\n"
              "vendor version: 1000\n"
              "unique ID:      'frwd' (0x66727764)\n"
              "version:        1\n"
              "inputs:         2\n"
              "outputs:        2\n"
              "programs:       0\n"
              "flags:          0x1030 (replacing, program chunks, double replacing)\n"
              "parameters:     10\n"
              "index  name     value         display     label\n"
              "    0  Hell     0.699999988   0.699999\n"
              "    1  Fizz     0.5           0.500000\n"
              "    2  Pick     0.5           0.500000\n"
              "    3  Satan    0.5           0.500000\n"
              "    4  Danger   0.5           0.500000\n"
              "    5  Crtical  0.5           0.500000\n"
              "    6  H Meat   0.5           0.500000\n"
              "    7  L Meat   0.5           0.500000\n"
              "    8  Swing    0.5           0.500000\n"
              "    9  Rarely   1             1.000000\n");
    EXPECT_EQ(run.err, "");
}

// "Crtical" keeps its spelling in every host; the word a user types finds it
// too, in any letter case, and the listing still shows the plug-in's name.
TEST(FerrowindRender, CriticalSetsTheParameterShownAsCrtical) {
    for (const char* typed : {"Crtical", "Critical", "CRITICAL"}) {
        SCOPED_TRACE(typed);
        const RunResult run = runRenderer({"--plugin", kFerrowind, "--set", std::string(typed) + "=0.25", "--list"});
        ASSERT_TRUE(succeeded(run)) << run.err;
        EXPECT_NE(run.out.find("    5  Crtical  0.25          0.250000\n"), std::string::npos) << run.out;
        // The search respects case and "Crtical" does not contain "Critical", so this finds the
        // corrected spelling only if the listing were to print it.
        EXPECT_EQ(run.out.find("Critical"), std::string::npos) << run.out;
    }
    // One letter more must not match: the word is compared as a whole, not by its beginning.
    const RunResult wrong = runRenderer({"--plugin", kFerrowind, "--set", "Criticals=0.25", "--list"});
    EXPECT_FALSE(succeeded(wrong));
    EXPECT_NE(wrong.err.find("no parameter named 'Criticals'"), std::string::npos) << wrong.err;
}

// Ferrowind's parameters also answer to their symbols, the names LV2 hosts
// and sessions use; another plug-in's names alone count.
TEST(FerrowindRender, SetTakesTheParametersSymbols) {
    const RunResult run = runRenderer({"--plugin", kFerrowind, "--set", "h_meat=0.7", "--set", "CRTICAL=0.25", "--list"});
    ASSERT_TRUE(succeeded(run)) << run.err;
    // The expected text spans two lines, so both settings are checked together with their order in
    // the listing.
    EXPECT_NE(run.out.find("    5  Crtical  0.25          0.250000\n    6  H Meat   0.699999988   0.699999\n"),
              std::string::npos)
        << run.out;
    // The symbol is written with an underscore; a hyphen in its place is not taken as the same
    // name.
    const RunResult unknown = runRenderer({"--plugin", kFerrowind, "--set", "h-meat=0.7", "--list"});
    EXPECT_FALSE(succeeded(unknown));
}

TEST(FerrowindRender, FixturesOfBothFormsLoadAndSaveAsTheChunkForm) {
    const auto chunkFixture = readBytes(kFixtures + "/ferrowind-chunk.fxp");
    // An FXP file in chunk form has 60 bytes before its data, the last four of them the chunk's
    // size, which leaves 40 bytes of chunk here.
    ASSERT_EQ(chunkFixture.size(), 100u);
    Scratch scratch;
    const Audio in = makeNoise(2, 4000, 44100, 31);
    writeAudio(scratch / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // One reference serves both fixtures, as the two forms must load to the same ten values.
    const auto expected = reference<float>(in, kFixtureValues, 512);
    for (const char* fixture : {"ferrowind-chunk.fxp", "ferrowind-params.fxp"}) {
        SCOPED_TRACE(fixture);
        ASSERT_TRUE(succeeded(runRenderer({"--plugin", kFerrowind, "--load-preset", kFixtures + "/" + fixture,
                                           "--save-preset", scratch / "saved.fxp", scratch / "in.wav",
                                           scratch / "out.wav"})));
        EXPECT_TRUE(sameBits(expected, readAudio(scratch / "out.wav").samples));
        // Whichever form was loaded, the saved file must equal the chunk fixture in every byte,
        // header included.
        EXPECT_TRUE(readBytes(scratch / "saved.fxp") == chunkFixture);
    }
}

TEST(FerrowindRender, SavedPresetRestoresTheSameRender) {
    Scratch scratch;
    writeAudio(scratch / "in.wav", makeNoise(2, 4000, 44100, 32), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Both values differ from the default of 0.5, so a preset that was saved or loaded without
    // effect would show in the second render.
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", kFerrowind, "--set", "Fizz=0.9", "--set", "Pick=0.1",
                                       "--save-preset", scratch / "p.fxp", scratch / "in.wav", scratch / "a.wav"})));
    ASSERT_TRUE(succeeded(
        runRenderer({"--plugin", kFerrowind, "--load-preset", scratch / "p.fxp", scratch / "in.wav", scratch / "b.wav"})));
    // Compares whole files, so the headers must agree as well as the samples.
    EXPECT_TRUE(readBytes(scratch / "a.wav") == readBytes(scratch / "b.wav"));
    const auto saved = readBytes(scratch / "p.fxp");
    // Has to stop the test on a wrong size, because the lines below reach into the bytes at fixed
    // offsets.
    ASSERT_EQ(saved.size(), 100u);
    // In an FXP file the four bytes at offset 8 tell the form, 'FPCh' for an opaque chunk, and the
    // four at offset 16 hold the plug-in's unique ID.
    EXPECT_EQ(std::string(saved.begin() + 8, saved.begin() + 12), "FPCh");
    EXPECT_EQ(std::string(saved.begin() + 16, saved.begin() + 20), "frwd");
}

// Without --plugin the renderer finds the plug-in in its build tree, and in
// an installed tree at ../lib/vst/ from the program.
TEST(FerrowindRender, DefaultPluginBesideTheProgram) {
    Scratch scratch;
    writeAudio(scratch / "in.wav", makeNoise(2, 2000, 44100, 33), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The render with the library named outright is the yardstick for the two that have to find it
    // themselves.
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", kFerrowind, scratch / "in.wav", scratch / "given.wav"})));
    ASSERT_TRUE(succeeded(runRenderer({scratch / "in.wav", scratch / "built.wav"})));
    EXPECT_TRUE(readBytes(scratch / "given.wav") == readBytes(scratch / "built.wav"));

    fs::create_directories(scratch.path("bin"));
    const std::string program = scratch / "bin/ferrowind-render";
    fs::copy_file(FERROWIND_RENDER_EXE, program);
    // Run before lib/vst exists: the copied program must report that the plug-in is absent and not
    // fall back on the one in the build tree.
    RunResult run = runRenderer({"--list"}, program);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the Ferrowind plug-in is not installed beside this program"), std::string::npos) << run.err;

    fs::create_directories(scratch.path("lib/vst"));
    // The directory has to be made first, since copy_file creates none. The library keeps its own
    // file name in the new place.
    fs::copy_file(kFerrowind, scratch.path("lib/vst") / fs::path(kFerrowind).filename());
    ASSERT_TRUE(succeeded(runRenderer({scratch / "in.wav", scratch / "installed.wav"}, program)));
    EXPECT_TRUE(readBytes(scratch / "given.wav") == readBytes(scratch / "installed.wav"));
}

TEST(FerrowindRender, DemoRendersThroughTheDefaultPlugin) {
    Scratch scratch;
    const RunResult run = runRenderer({"--demo", scratch / "demo.wav"});
    ASSERT_TRUE(succeeded(run));
    // The division binds tighter than the additions, so the scratch path is formed first and then
    // joined into the message.
    EXPECT_EQ(run.out, "wrote 4.00 s of stereo 32-bit float WAV through 'Ferrowind' to " + scratch / "demo.wav" + "\n");
    const Audio demo = readAudio(scratch / "demo.wav");
    ASSERT_EQ(demo.samples.size(), 2u);
    // Four seconds at 44100 Hz are 176400 frames, which agrees with the 4.00 s in the message.
    EXPECT_EQ(demo.frames(), 4u * 44100u);
}

}  // namespace
}  // namespace ferrowind::testing

#endif  // FERROWIND_VST_PATH

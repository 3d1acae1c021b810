// Real hosts render files through the bundle: lilv's lv2apply, lv2file, a
// headless Ardour session (tests/hosts/ardour), and FFmpeg, GStreamer and
// ecasound with the README's command lines. Each output must equal what
// ferrowind-render makes of the same file with the VST library, bit for bit.
//
// The noise words. The plug-in seeds them from the process's first rand()
// draws, and every host here is a fresh process, as the renderer is. A host
// that drew from rand() or seeded it before making the instance would give
// the plug-in other words; rand_probe.so, preloaded into the host, logs every
// call with the object that made it. What it finds (no host here touches
// the generator before the plug-in's two draws; ecasound makes a second
// instance, which draws after the first) is checked, and whatever a host did
// first is repeated in the renderer's process through the same probe, so the
// words agree either way.
// The input has stretches of exact silence, where the input guard turns the
// noise words into signal: wrong words show at once.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/parameter_table.h"
#include "core/parameters.h"
#include "lv2/identity.h"
#include "lv2/ports.h"
#include "support/export_comparison.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

namespace fs = std::filesystem;

struct Setting {
    int index;
    float value;
};

struct Audio {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    std::size_t frames() const { return channels != 0 ? samples.size() / std::size_t(channels) : 0; }
};

void writeWav(const fs::path& path, const Audio& audio) {
    SF_INFO info{};
    info.samplerate = audio.rate;
    info.channels = audio.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_float(file, audio.samples.data(), sf_count_t(audio.frames())), sf_count_t(audio.frames()));
    sf_close(file);
}

Audio readWav(const fs::path& path) {
    Audio audio;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return audio;
    audio.rate = info.samplerate;
    audio.channels = info.channels;
    audio.samples.resize(std::size_t(info.frames) * std::size_t(info.channels));
    sf_readf_float(file, audio.samples.data(), info.frames);
    sf_close(file);
    return audio;
}

// Noise kept away from zero (the guard never replaces it), broken by exact
// silence, a full-scale stretch and DC, so that the filters' state, the
// drive and the noise words all show in the output.
Audio testSignal(int rate, std::size_t frames, std::uint32_t seed, bool withSilence = true) {
    Audio a{rate, 2, {}};
    NoiseSource noise(seed);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t part = (i * 8) / frames;
        for (int c = 0; c < 2; ++c) {
            float v = noise.nextFloat(part == 5 ? 1.0f : 0.7f);
            if (v > -1.0f / 256 && v < 1.0f / 256) v = 1.0f / 128;
            if (part == 3 && withSilence) v = 0.0f;
            if (part == 6) v = c == 0 ? 0.5f : -0.25f;
            a.samples.push_back(v);
        }
    }
    return a;
}

std::string shellQuoted(const std::string& s) {
    std::string q(1, '\'');
    for (char ch : s) {
        if (ch == '\'') q += "'\\''";
        else q += ch;
    }
    q += '\'';
    return q;
}

// The words of argv, each quoted for the shell.
std::string commandLine(const std::vector<std::string>& argv) {
    std::string command;
    for (const std::string& a : argv) {
        if (!command.empty()) command += ' ';
        command += shellQuoted(a);
    }
    return command;
}

// Runs a command line through the shell, with nothing on its standard input;
// its output goes to log.
int run(const std::string& environment, const std::string& command, const fs::path& log) {
    const std::string line = environment + " " + command + " < /dev/null > " + shellQuoted(log.string()) + " 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a host did with the generator before the plug-in's first draw.
struct RandomUse {
    bool plugInDrew = false;
    long drawsBefore = 0;
    bool seeded = false;
    unsigned long seed = 0;
    long plugInDraws = 0;  // all of the plug-in's, from its first on, in every instance
    long othersAfter = 0;  // calls by anything else after the plug-in's first draw
    std::string firstCalls;  // for messages
};

RandomUse randomUse(const fs::path& log, const std::string& plugInObject) {
    struct Call {
        std::string name, object;
        long value, pid;
    };
    std::vector<Call> calls;
    std::istringstream lines(contents(log));
    Call call;
    while (lines >> call.name >> call.value >> call.pid >> call.object) calls.push_back(call);
    RandomUse use;
    long process = -1;  // the process the plug-in drew in
    for (const Call& c : calls)
        if (c.name == "rand" && c.object.find(plugInObject) != std::string::npos) {
            process = c.pid;
            break;
        }
    for (const Call& c : calls) {
        if (c.pid != process) continue;
        if (use.firstCalls.size() < 400) {
            std::ostringstream line;
            line << c.name << " " << c.value << " from " << c.object << "\n";
            use.firstCalls += line.str();
        }
        const bool draw = c.name == "rand" || c.name == "random";
        const bool byPlugIn = c.object.find(plugInObject) != std::string::npos;
        if (draw && byPlugIn) {
            use.plugInDrew = true;
            ++use.plugInDraws;
        } else if (use.plugInDrew) {
            ++use.othersAfter;
        } else if (draw) {
            ++use.drawsBefore;
        } else {  // srand or srandom: what was drawn before no longer matters
            use.seeded = true;
            use.seed = static_cast<unsigned long>(c.value);
            use.drawsBefore = 0;
        }
    }
    return use;
}

// The plug-in's library as the probe names the caller.
const std::string kPlugInObject = std::string(lv2::kBundleName) + "/" + lv2::kBinaryName;

class Lv2Hosts : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(FERROWIND_HOSTS_SCRATCH) / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    std::string lv2Path() const {
        std::string path = fs::path(FERROWIND_LV2_BUNDLE).parent_path().string();
        path += ":/usr/lib/lv2";
        return shellQuoted(path);
    }

    // ferrowind-render's output for the same file and settings, with the
    // generator where the host had it when the plug-in drew.
    Audio expected(const fs::path& in, const std::vector<Setting>& settings, const RandomUse& use, int block) {
        std::vector<std::string> argv = {FERROWIND_RENDER_EXE, "--quiet", "--block", std::to_string(block)};
        for (const Setting& s : settings) {
            argv.push_back("--set");
            argv.push_back(std::string(kParameterNames[s.index]) + "=" + std::to_string(s.value));
        }
        argv.push_back(in.string());
        argv.push_back((dir / "expected.wav").string());
        const fs::path log = dir / "render.log";
        std::ostringstream environment;
        environment << "env LD_PRELOAD=" << shellQuoted(FERROWIND_RAND_PROBE) << " FERROWIND_RAND_SKIP=" << use.drawsBefore;
        if (use.seeded) environment << " FERROWIND_RAND_SEED=" << use.seed;
        EXPECT_EQ(run(environment.str(), commandLine(argv), log), 0) << contents(log);
        return readWav(dir / "expected.wav");
    }

    // Runs a host with the probe preloaded; what it did with the generator
    // before the plug-in drew comes back.
    RandomUse runHost(const std::vector<std::string>& argv) { return runHostCommand(commandLine(argv), argv[0]); }

    // The same for a command line as a reader types it, run in dir (the
    // scratch folder) by bash. GStreamer keeps its list of elements there
    // too, rather than in the home.
    RandomUse runHostTyped(const std::string& typed) {
        const std::string folder = shellQuoted(dir.string());
        return runHostCommand("bash -c " + shellQuoted("cd " + folder + " && export GST_REGISTRY=" + folder +
                                                       "/gst-registry.bin && " + typed),
                              typed);
    }

    fs::path dir;

private:
    RandomUse runHostCommand(const std::string& command, const std::string& what) {
        const fs::path randLog = dir / "host-rand.log";
        fs::remove(randLog);
        std::ostringstream environment;
        environment << "env LV2_PATH=" << lv2Path() << " FERROWIND_RAND_LOG=" << shellQuoted(randLog.string())
                    << " LD_PRELOAD=" << shellQuoted(FERROWIND_RAND_PROBE);
        const fs::path log = dir / "host.log";
        EXPECT_EQ(run(environment.str(), command, log), 0) << what << " failed:\n" << contents(log);
        return randomUse(randLog, kPlugInObject);
    }
};

// Empty when expected and got agree bit for bit in frames from..to-1;
// otherwise the first difference in audio terms. allowedTies one-step
// differences are let through where the noise words may differ (see Ardour).
std::string difference(const Audio& expected, const Audio& got, std::size_t from, std::size_t to,
                       int allowedTies = 0, int* ties = nullptr) {
    if (got.channels != expected.channels || got.rate != expected.rate || got.frames() != expected.frames() ||
        expected.channels != 2) {
        std::ostringstream text;
        text << "expected " << expected.frames() << " frames of " << expected.channels << " channels at "
             << expected.rate << " Hz, got " << got.frames() << " of " << got.channels << " at " << got.rate;
        return text.str();
    }
    const FramesCompared compared = compareFrames(expected.samples, got.samples, from, to, allowedTies);
    if (ties != nullptr && compared.difference.empty()) *ties = compared.oneStep;
    return compared.difference;
}

struct FileCase {
    const char* name;
    int rate;
    std::vector<Setting> settings;
};

const FileCase kFileCases[] = {
    {"Defaults44k", 44100, {}},
    {"FifteenStages48k", 48000, {{0, 1.0f}, {7, 0.3f}}},
    {"Trimmed96k", 96000, {{8, 0.2f}, {2, 0.8f}}},
    {"AllSet22k", 22050, {{0, 0.2f}, {1, 0.9f}, {2, 0.35f}, {3, 0.7f}, {4, 0.5f}, {5, 0.0f}, {6, 1.0f}, {7, 0.6f},
                          {8, 0.45f}, {9, 0.8f}}},
};

TEST_F(Lv2Hosts, Lv2applyEqualsTheRenderer) {
    for (const FileCase& c : kFileCases) {
        SCOPED_TRACE(c.name);
        const fs::path in = dir / "in.wav", out = dir / "lv2apply.wav";
        writeWav(in, testSignal(c.rate, 24000, 7));
        std::vector<std::string> argv = {"lv2apply", "-i", in.string(), "-o", out.string()};
        for (const Setting& s : c.settings) {
            argv.insert(argv.end(), {"-c", kParameterTable[s.index].symbol, std::to_string(s.value)});
        }
        argv.push_back(lv2::kPluginUri);
        const RandomUse use = runHost(argv);
        ASSERT_TRUE(use.plugInDrew) << "the plug-in never drew from rand()";
        EXPECT_FALSE(use.seeded || use.drawsBefore != 0) << "lv2apply used the generator first:\n" << use.firstCalls;
        const Audio expect = expected(in, c.settings, use, 512);
        EXPECT_EQ(difference(expect, readWav(out), 0, expect.frames()), "");
    }
}

TEST_F(Lv2Hosts, Lv2fileEqualsTheRenderer) {
    for (const FileCase& c : kFileCases) {
        for (int block : {1, 4096}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", blocks of " << block);
            const fs::path in = dir / "in.wav", out = dir / "lv2file.wav";
            fs::remove(out);
            writeWav(in, testSignal(c.rate, 24000, 8));
            std::vector<std::string> argv = {"lv2file", "-i", in.string(), "-o", out.string(), "-b", std::to_string(block)};
            for (const Setting& s : c.settings)
                argv.push_back("--parameters=" + std::string(kParameterTable[s.index].symbol) + ":" + std::to_string(s.value));
            argv.push_back(lv2::kPluginUri);
            const RandomUse use = runHost(argv);
            ASSERT_TRUE(use.plugInDrew) << "the plug-in never drew from rand()";
            EXPECT_FALSE(use.seeded || use.drawsBefore != 0) << "lv2file used the generator first:\n" << use.firstCalls;
            const Audio expect = expected(in, c.settings, use, block);
            EXPECT_EQ(difference(expect, readWav(out), 0, expect.frames()), "");
        }
    }
}

// Ardour 7, headless, "None (Dummy)" backend: a stereo track holding the file
// as its region, Ferrowind LV2 on it, the master bus exported as 32-bit float
// (tests/hosts/ardour/run_session.sh). What Ardour does to the audio, found
// by running it:
// - the export is aligned: its frame k is session frame k, the region's
//   frame k; nothing is added or trimmed, and the bus, fader and panner pass
//   the samples unchanged;
// - it fades: a region gets a 64-frame fade-in and fade-out by default
//   ("keep"), applied before the track's plug-ins, so the plug-in's input
//   differs there, and at the end nothing follows to let it recover;
// - before the export reaches frame 0, Ardour has run the plug-in on silence
//   all along (from its insertion, while the transport stood, some hundred
//   thousand frames, never the same number) without deactivating or
//   activating it. So at frame 0 the filters hold their response to the
//   input guard's noise, and the noise words are that many steps on. The
//   output agrees again bit for bit once the filters have forgotten the
//   difference, within about 3600 frames at 44.1 kHz and fifteen stages;
//   the first kLeadIn frames are not compared. The input has no silence
//   after that, so the words meet the signal only in the dither, which can
//   round a sample the other way where it lies within 2^-51 of a float
//   boundary (about one sample in 10^8): a few such one-step differences are
//   let through, and counted.
// Ardour draws nothing from rand() before the plug-in does (checked).
TEST_F(Lv2Hosts, ArdourExportEqualsTheRendererAfterItsLeadIn) {
    constexpr std::size_t kLeadIn = 16384;
    struct ArdourCase {
        const char* name;
        int rate;
        std::vector<Setting> settings;
        const char* fades;
    };
    const ArdourCase cases[] = {
        {"FifteenStagesTrimmed44kRegionFades", 44100, {{0, 1.0f}, {3, 0.1f}, {8, 0.2f}}, "keep"},
        {"Mixed96kNoFades", 96000, {{1, 0.9f}, {4, 0.3f}, {6, 0.7f}, {9, 0.55f}}, "off"},
    };
    for (const ArdourCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = dir / "in.wav", out = dir / "ardour.wav";
        const std::size_t frames = kLeadIn + std::size_t(c.rate) / 2;
        writeWav(in, testSignal(c.rate, frames, 9, false));
        std::vector<std::string> argv = {FERROWIND_ARDOUR_SESSION, "--type", "LV2", "--id", lv2::kPluginUri,
                                         "--input", in.string(), "--output", out.string(), "--work",
                                         (dir / "ardour").string(), "--plugin-path",
                                         fs::path(FERROWIND_LV2_BUNDLE).parent_path().string(), "--fades", c.fades};
        for (const Setting& s : c.settings) argv.insert(argv.end(), {"--param", std::to_string(s.index) + "=" + std::to_string(s.value)});
        const RandomUse use = runHost(argv);
        ASSERT_TRUE(use.plugInDrew) << "the plug-in never drew from rand()";
        EXPECT_FALSE(use.seeded || use.drawsBefore != 0) << "Ardour used the generator first:\n" << use.firstCalls;
        const Audio expect = expected(in, c.settings, use, 512);
        const Audio got = readWav(out);
        const std::size_t end = frames - (std::string(c.fades) == "keep" ? 64 : 0);
        int ties = 0;
        EXPECT_EQ(difference(expect, got, kLeadIn, end, 4, &ties), "")
            << "compared frames " << kLeadIn << " to " << end - 1;
        if (ties != 0) std::printf("%s: %d one-step dither differences\n", c.name, ties);
        EXPECT_NE(difference(expect, got, 0, kLeadIn), "") << "Ardour no longer runs the plug-in before the export: "
                                                               "the lead-in can be compared too";
    }
}

// FFmpeg's lv2 filter, GStreamer's LV2 element and ecasound's -elv2, run
// with the command lines of the README's part on them, as a reader types
// them (LV2_PATH=$PWD/build/release/lib/lv2:... included: the scratch folder
// has that path to the built bundle), at several settings. The README's own
// lines are these for Satan 0.59 and L Meat 0.6; each test first finds its
// tool's line there, so that the two cannot drift apart.
struct TypedTool {
    const char* program;
    const char* package;  // Debian's
    const char* output;   // the file the command writes, in the folder it runs in
    std::string (*command)(const std::vector<Setting>&);
    // How many instances the tool makes, one after the other, before it
    // processes with the last (found by running it).
    int instances;
};

// A value as a reader writes it: the shortest text that reads back as it.
std::string valueText(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string ffmpegCommand(const std::vector<Setting>& settings) {
    // The URI's colons escaped for the filter graph and then for the options.
    std::string uri;
    for (const char* c = lv2::kPluginUri; *c != '\0'; ++c) uri += *c == ':' ? std::string("\\\\:") : std::string(1, *c);
    std::string command = "ffmpeg -i in.wav -af 'lv2=p=" + uri;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        command += i == 0 ? ":c=" : "|";
        command += kParameterTable[settings[i].index].symbol;
        command += '=';
        command += valueText(settings[i].value);
    }
    command += "' -c:a pcm_f32le out-ffmpeg.wav";
    return command;
}

std::string gstreamerCommand(const std::vector<Setting>& settings) {
    std::string element = lv2::kPluginUri;  // GStreamer's name for it
    for (char& c : element)
        if (c == ':') c = '-';
    std::string command = "gst-launch-1.0 filesrc location=in.wav ! wavparse ! audioconvert ! " + element;
    for (const Setting& s : settings) {
        command += ' ';
        command += kParameterTable[s.index].symbol;
        command += '=';
        command += valueText(s.value);
    }
    command += " ! wavenc ! filesink location=out-gst.wav";
    return command;
}

std::string ecasoundCommand(const std::vector<Setting>& settings) {
    std::vector<float> values(std::size_t(kParameterCount), 0.5f);
    for (const Setting& s : settings) values[std::size_t(s.index)] = s.value;
    std::string command = "ecasound -f:f32_le -i in.wav -o out-ecasound.wav -elv2:" + std::string(lv2::kPluginUri);
    for (float v : values) {
        command += ',';
        command += valueText(v);
    }
    return command;
}

const TypedTool kFfmpeg{"ffmpeg", "ffmpeg", "out-ffmpeg.wav", ffmpegCommand, 1};
const TypedTool kGstreamer{"gst-launch-1.0", "gstreamer1.0-tools", "out-gst.wav", gstreamerCommand, 1};
const TypedTool kEcasound{"ecasound", "ecasound", "out-ecasound.wav", ecasoundCommand, 2};

const std::string kTypedLv2Path = "LV2_PATH=$PWD/build/release/lib/lv2:/usr/lib/lv2 ";
const std::vector<Setting> kReadmeSettings = {{3, 0.59f}, {7, 0.6f}};

class Lv2CommandLines : public Lv2Hosts {
protected:
    void SetUp() override {
        Lv2Hosts::SetUp();
        fs::create_directories(dir / "build/release/lib");
        fs::create_directory_symlink(fs::path(FERROWIND_LV2_BUNDLE).parent_path(), dir / "build/release/lib/lv2");
    }

    // The tool's command for each file case and for files of digital
    // silence, against the renderer.
    void checkTool(const TypedTool& tool) {
        ASSERT_EQ(std::system(("command -v " + std::string(tool.program) + " > /dev/null").c_str()), 0)
            << tool.program << " is missing (Debian: " << tool.package << "; tools/install-deps.sh installs it)";
        const std::string readmeLine = kTypedLv2Path + tool.command(kReadmeSettings);
        EXPECT_NE(("\n" + contents(fs::path(FERROWIND_SOURCE_DIR) / "README.md")).find("\n" + readmeLine + "\n"),
                  std::string::npos)
            << "the README has no line\n" << readmeLine;

        struct TypedCase {
            FileCase file;
            bool silent;  // the whole file digital silence
        };
        std::vector<TypedCase> cases;
        for (const FileCase& c : kFileCases) cases.push_back({c, false});
        cases.push_back({{"ReadmeSettings44k", 44100, kReadmeSettings}, false});
        cases.push_back({{"Silence48kRaised", 48000, {{2, 0.7f}, {9, 0.62f}}}, true});
        cases.push_back({{"SilenceDefaults44k", 44100, {}}, true});
        for (const TypedCase& c : cases) {
            SCOPED_TRACE(c.file.name);
            Audio signal = testSignal(c.file.rate, 48000, 11);
            if (c.silent) std::fill(signal.samples.begin(), signal.samples.end(), 0.0f);
            checkTyped(kTypedLv2Path + tool.command(c.file.settings), tool, signal, c.file.settings);
        }
    }

    // Runs a command line as typed, which makes the tool's output from
    // in.wav (signal), and compares that with the renderer's file for the
    // settings: a render with the generator where the instance the tool
    // processes with found it, or a lone render as a user makes it.
    void checkTyped(const std::string& typed, const TypedTool& tool, const Audio& signal,
                    const std::vector<Setting>& settings, bool againstLoneRender = false) {
        SCOPED_TRACE(typed);
        const fs::path in = dir / "in.wav", out = dir / tool.output;
        fs::remove(out);
        writeWav(in, signal);
        RandomUse use = runHostTyped(typed);
        ASSERT_TRUE(use.plugInDrew) << "the plug-in never drew from rand()";
        EXPECT_FALSE(use.seeded || use.drawsBefore != 0) << "the host used the generator first:\n" << use.firstCalls;
        EXPECT_EQ(use.othersAfter, 0) << "the host used the generator between the plug-in's draws:\n" << use.firstCalls;
        ASSERT_EQ(use.plugInDraws % tool.instances, 0)
            << tool.program << " was to make " << tool.instances << " instances, but the plug-in drew "
            << use.plugInDraws << " times";
        if (!againstLoneRender) use.drawsBefore += use.plugInDraws / tool.instances * (tool.instances - 1);
        const Audio expect = expected(in, settings, use, 8192);
        EXPECT_EQ(difference(expect, readWav(out), 0, expect.frames()), "");
    }
};

TEST_F(Lv2CommandLines, FfmpegEqualsTheRenderer) { checkTool(kFfmpeg); }

TEST_F(Lv2CommandLines, GstreamerEqualsTheRenderer) { checkTool(kGstreamer); }

// ecasound makes two instances, one after the other, and processes with the
// second, whose noise words (the input guard's noise in digital silence, the
// dither) are not a lone render's: the renderer starts where the second found
// the generator. What the README says of it is checked too: a file without
// silence gives a lone render's bits all the same, and ecasound sets the
// values it is not given to 0, so that with the URI alone it is the renderer
// at all ten 0.
TEST_F(Lv2CommandLines, EcasoundEqualsTheRenderer) {
    checkTool(kEcasound);
    {
        SCOPED_TRACE("no silence in the file, against a lone render");
        checkTyped(kTypedLv2Path + ecasoundCommand(kReadmeSettings), kEcasound, testSignal(48000, 96000, 12, false),
                   kReadmeSettings, true);
    }
    std::vector<Setting> zeros;
    for (int i = 0; i < int(std::size_t(kParameterCount)); ++i) zeros.push_back({i, 0.0f});
    SCOPED_TRACE("the URI alone");
    checkTyped(kTypedLv2Path + "ecasound -f:f32_le -i in.wav -o out-ecasound.wav -elv2:" + lv2::kPluginUri,
               kEcasound, testSignal(44100, 48000, 13), zeros);
}

}  // namespace
}  // namespace ferrowind::testing

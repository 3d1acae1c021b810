// Standard input and output as '-': every format that can go through a pipe
// does, and gives what rendering the same file gives, bit for bit; standard
// output carries nothing but the audio then.
#include <gtest/gtest.h>

#include "render/render_harness.h"

namespace ferrowind::testing {
namespace {

// Renders the same noise once by file name and once through standard input or output, and compares
// the two results. RunSetup describes the streams of a run: the bytes to feed in, and whether
// standard output is a pipe, a file or a given path; what the renderer writes there comes back in
// RunResult. The reference file has to be rendered with the same plug-in settings as the streamed
// run, since any difference between them counts as an error of the streaming. The later tests turn
// to messages, refusals and a device that cannot be written.
const std::string kProbe = PROBE_PLUGIN;

// Puts the common options in front, so that the file names in the list keep their order. Sharing
// them between both runs of a comparison keeps the plug-in's settings equal.
std::vector<std::string> withProbe(std::vector<std::string> args) {
    args.insert(args.begin(), {"--plugin", kProbe, "--set", "Swap=1", "--quiet"});
    return args;
}

TEST(RendererPipes, StandardInputRendersAsTheFileDoes) {
    struct Case {
        const char* what;
        int format;
        int grid;  // 0: float samples, else that integer grid
        std::vector<std::string> options;
    };
    // Leaves out --input-bits, so the renderer has to settle on 16 bits by itself for signed
    // integers. The floating-point case without a width has to be taken as 32 bits in the same
    // way.
    const std::vector<std::string> raw16 = {"--rate", "48000", "--channels", "2", "--encoding", "signed-integer"};
    // Formats with a header need no options. Raw data says nothing about itself, so its rate,
    // channels and encoding are given, and they go to the file run as well as to the pipe run.
    const Case cases[] = {
        {"float WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, {}},
        {"16-bit WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, {}},
        {"24-bit AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24, {}},
        {"16-bit FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, {}},
        {"24-bit FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24, {}},
        {"raw 16-bit, its width given", SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 16,
         {"--rate", "48000", "--channels", "2", "--encoding", "signed-integer", "--input-bits", "16"}},
        {"raw 24-bit", SF_FORMAT_RAW | SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE, 24,
         {"--rate", "48000", "--channels", "2", "--encoding", "signed-integer", "--input-bits", "24"}},
        {"raw 16-bit, its width by default", SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 16, raw16},
        {"raw 32-bit float", SF_FORMAT_RAW | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE, 0,
         {"--rate", "48000", "--channels", "2", "--encoding", "floating-point"}},
        {"raw 64-bit float", SF_FORMAT_RAW | SF_FORMAT_DOUBLE | SF_ENDIAN_LITTLE, 0,
         {"--rate", "48000", "--channels", "2", "--encoding", "floating-point", "--input-bits", "64"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        // Longer than a pipe holds at once, so that reading goes on past the header.
        writeAudio(scratch / "in.audio", makeNoise(2, 100000, 48000, 7, c.grid), c.format);
        auto fromFile = withProbe({scratch / "in.audio", scratch / "file.wav"});
        fromFile.insert(fromFile.end(), c.options.begin(), c.options.end());
        ASSERT_TRUE(succeeded(runRenderer(fromFile)));
        RunSetup setup;
        // Read from the very file the first run rendered, so both runs get identical input. As raw
        // 16-bit stereo this is 100000 * 2 * 2 = 400000 bytes, well over the 64 KiB a Linux pipe
        // holds by default.
        setup.input = readBytes(scratch / "in.audio");
        auto fromPipe = withProbe({"-", scratch / "pipe.wav"});
        fromPipe.insert(fromPipe.end(), c.options.begin(), c.options.end());
        const RunResult run = runRenderer(setup, fromPipe);
        ASSERT_TRUE(succeeded(run));
        // Two renders cut short at the same place would still be equal, so the full length is
        // checked on its own.
        EXPECT_EQ(readAudio(scratch / "file.wav").frames(), 100000u);
        EXPECT_TRUE(readBytes(scratch / "file.wav") == readBytes(scratch / "pipe.wav"));
    }
}

// 'bytes' (a WAV or AIFF file) with a chunk of 'size' bytes of 'id' put
// before its audio, and its outer size field grown to match.
std::vector<std::uint8_t> withChunkBeforeAudio(std::vector<std::uint8_t> bytes, const std::string& id, std::size_t size) {
    const bool aiff = std::string(bytes.begin(), bytes.begin() + 4) == "FORM";
    auto put = [&](std::vector<std::uint8_t>& to, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) to[at + i] = static_cast<std::uint8_t>(v >> (aiff ? 8 * (3 - i) : 8 * i));
    };
    auto get = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(bytes[at + i]) << (aiff ? 8 * (3 - i) : 8 * i);
        return v;
    };
    const std::string audio = aiff ? "SSND" : "data";
    std::size_t at = 12;
    while (std::string(bytes.begin() + at, bytes.begin() + at + 4) != audio) at += 8 + get(at + 4) + (get(at + 4) & 1);
    std::vector<std::uint8_t> chunk(8 + size + (size & 1), 0);
    std::copy(id.begin(), id.end(), chunk.begin());
    put(chunk, 4, static_cast<std::uint32_t>(size));
    for (std::size_t i = 0; i < size; ++i) chunk[8 + i] = static_cast<std::uint8_t>('a' + i % 26);
    bytes.insert(bytes.begin() + at, chunk.begin(), chunk.end());
    put(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
    return bytes;
}

// Chunks before the audio, however long (metadata, padding, an embedded
// picture), are read past in a pipe as in a file: both give the same render,
// or the same refusal where libsndfile itself turns the chunk down (it
// refuses an odd-sized APPL and a long ANNO even by path).
TEST(RendererPipes, LongChunksBeforeTheAudioAreReadPast) {
    struct Case {
        const char* container;
        int format;
        const char* id;
        bool renders;  // by path, at every size
    };
    const Case cases[] = {
        {"WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "LIST", true},   {"WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "id3 ", true},
        {"WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "JUNK", true},    {"WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "bext", true},
        {"WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "iXML", true},   {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "MARK", true},
        {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "FWzz", true}, {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "APPL", false},
        {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "ANNO", false},
    };
    for (const Case& c : cases) {
        for (std::size_t size : {std::size_t{65535}, std::size_t{65536}, std::size_t{1} << 20, std::size_t{9} << 20}) {
            SCOPED_TRACE(std::string(c.container) + " with " + c.id + " of " + std::to_string(size) + " bytes");
            Scratch scratch;
            const Audio in = makeNoise(2, 50000, 48000, 5, 16);
            writeAudio(scratch / "plain", in, c.format);
            const auto bytes = withChunkBeforeAudio(readBytes(scratch / "plain"), c.id, size);
            writeBytes(scratch / "in.audio", bytes);
            const RunResult byPath = runRenderer(withProbe({scratch / "in.audio", scratch / "file.wav"}));
            if (c.renders) {
                ASSERT_TRUE(succeeded(byPath));
            }
            RunSetup setup;
            setup.input = bytes;
            const RunResult byPipe = runRenderer(setup, withProbe({"-", scratch / "pipe.wav"}));
            ASSERT_EQ(byPipe.exitCode, byPath.exitCode) << "by path: " << byPath.err << "by pipe: " << byPipe.err;
            if (byPath.exitCode != 0) continue;
            EXPECT_EQ(readAudio(scratch / "file.wav").frames(), 50000u);
            EXPECT_TRUE(readBytes(scratch / "file.wav") == readBytes(scratch / "pipe.wav"));
        }
    }
}

// Headers with a few bytes changed (sizes, offsets, rates, counts) are read
// alike by path and by pipe: the same refusal, or the same render.
TEST(RendererPipes, MutatedHeadersAreTreatedAlikeByFileAndByPipe) {
    Scratch scratch;
    std::vector<std::vector<std::uint8_t>> bases;
    for (int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                       SF_FORMAT_AIFF | SF_FORMAT_PCM_24, SF_FORMAT_FLAC | SF_FORMAT_PCM_16}) {
        writeAudio(scratch / "base", makeNoise(2, 20000, 44100, 11, 16), format);
        bases.push_back(readBytes(scratch / "base"));
    }
    std::uint32_t state = 12345;
    auto next = [&](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    int differ = 0;
    for (int i = 0; i < 240; ++i) {
        auto bytes = bases[next(static_cast<std::uint32_t>(bases.size()))];
        for (std::uint32_t k = next(4) + 1; k > 0; --k) bytes[next(128)] = static_cast<std::uint8_t>(next(256));
        writeBytes(scratch / "in.audio", bytes);
        const RunResult byPath =
            runRenderer(withProbe({scratch / "in.audio", scratch / "file.wav"}));
        RunSetup setup;
        setup.input = bytes;
        const RunResult byPipe = runRenderer(setup, withProbe({"-", scratch / "pipe.wav"}));
        const bool same = byPath.exitCode == byPipe.exitCode &&
                          (byPath.exitCode != 0 || readBytes(scratch / "file.wav") == readBytes(scratch / "pipe.wav"));
        if (!same && ++differ <= 3)
            ADD_FAILURE() << "mutation " << i << ": by path exit " << byPath.exitCode << " " << byPath.err
                          << "by pipe exit " << byPipe.exitCode << " " << byPipe.err;
        std::filesystem::remove(scratch.path("file.wav"));
        std::filesystem::remove(scratch.path("pipe.wav"));
    }
    EXPECT_EQ(differ, 0) << "of 240 mutated files, read differently by path and by pipe";
}

// A file that ends before the audio its header gives (a copy cut short) is
// refused in every format, unless --allow-truncated: then what is there
// renders, with a warning. So is the same file through a pipe; a stream too
// long to be read whole first gets the warning and renders (its writer may
// not have known its length), but a FLAC stream cut mid-frame fails in its
// decoder as the file does.
TEST(RendererPipes, TruncatedInputsFailUnlessAllowed) {
    struct Case {
        const char* what;
        int format;
        std::size_t frames, kept;  // given by the header, and left
        std::string message;       // without --allow-truncated
    };
    const std::string given = "its header gives 144000 frames, only 71997 are there";
    const Case cases[] = {
        {"16-bit WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 144000, 71997, given},
        {"float WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 144000, 71997, given},
        {"24-bit AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 144000, 71997, given},
        {"16-bit FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 144000, 0,
         "frames its header gives (--allow-truncated renders them)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        writeAudio(scratch / "whole", makeNoise(2, c.frames, 48000, 9, 16), c.format);
        auto bytes = readBytes(scratch / "whole");
        // The end of the audio goes (and with it what follows: PEAK, a tag).
        const std::size_t frameBytes = (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 ? 4
                                       : (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24 ? 6 : 8;
        if ((c.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC) {
            const std::string text(bytes.begin(), bytes.end());
            const bool aiff = (c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
            const std::size_t audioEnd = text.find(aiff ? "SSND" : "data") + (aiff ? 16 : 8);
            bytes.resize(audioEnd + c.kept * frameBytes + 1);  // and a part of the next frame
        } else {
            bytes.resize(bytes.size() / 2);
        }
        writeBytes(scratch / "cut", bytes);
        const auto before = scratch.entries();
        for (bool pipe : {false, true}) {
            SCOPED_TRACE(pipe ? "by pipe" : "by path");
            RunSetup setup;
            if (pipe) setup.input = bytes;
            const std::string input = pipe ? "-" : scratch / "cut";
            const bool flac = (c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
            const RunResult refused = runRenderer(setup, withProbe({input, scratch / "out.wav"}));
            EXPECT_EQ(lineCount(refused.err), 1) << refused.err;
            const std::string what = pipe ? "standard input" : "input '" + scratch / "cut" + "'";
            EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
            EXPECT_EQ(refused.exitCode, 1) << refused.err;
            EXPECT_NE(refused.err.find(flac ? "cannot read " + what + ": " : what + " is cut short: "),
                      std::string::npos)
                << refused.err;
            EXPECT_EQ(scratch.entries(), before);

            const RunResult allowed = runRenderer(setup, withProbe({"--allow-truncated", input, scratch / "out.wav"}));
            ASSERT_TRUE(succeeded(allowed));
            EXPECT_EQ(lineCount(allowed.err), 1) << allowed.err;
            EXPECT_TRUE(allowed.err.starts_with("ferrowind-render: warning: ")) << allowed.err;
            EXPECT_NE(allowed.err.find("is cut short"), std::string::npos) << allowed.err;
            const std::size_t frames = readAudio(scratch / "out.wav").frames();
            if ((c.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC) {
                EXPECT_EQ(frames, c.kept);
            }
            EXPECT_GT(frames, 0u);
            EXPECT_LT(frames, c.frames);
            std::filesystem::remove(scratch.path("out.wav"));
        }
    }
}

// A stream longer than the reader takes in before it starts (64 MiB), cut
// short of its header's length, is rendered with a warning: its writer may
// not have known the length (an estimate, a recording stopped by hand).
TEST(RendererPipes, ALongStreamThatEndsEarlyRendersWithAWarning) {
    const std::uint32_t given = 80u << 20, sent = 70u << 20;  // bytes of 16-bit stereo
    std::vector<std::uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                       16, 0, 0, 0, 1, 0, 2, 0, 0x80, 0xbb, 0, 0, 0, 0xee, 2, 0, 4, 0, 16, 0,
                                       'd', 'a', 't', 'a', 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<std::uint8_t>((given + 36) >> (8 * i));
        bytes[40 + i] = static_cast<std::uint8_t>(given >> (8 * i));
    }
    bytes.resize(bytes.size() + sent, 0);
    RunSetup setup;
    setup.input = bytes;
    setup.outputPath = "/dev/null";
    const RunResult run = runRenderer(setup, withProbe({"--type", "raw", "-", "-"}));
    ASSERT_TRUE(succeeded(run));
    EXPECT_EQ(run.err, "ferrowind-render: warning: standard input is cut short: its header gives " +
                           std::to_string(given / 4) + " frames, only " + std::to_string(sent / 4) +
                           " are there; rendered those\n");
}

// The lengths stream writers put in a header they cannot come back to
// (0xFFFFFFFF, 0x7FFFFFFF, sox's 0x7FFFF000) say nothing: such a file or stream renders
// whole, with no warning.
TEST(RendererPipes, StreamLengthsOfUnknownSizeAreNoTruncation) {
    for (std::uint32_t size : {0xffffffffu, 0x7fffffffu, 0x7ffff000u}) {
        SCOPED_TRACE(size);
        Scratch scratch;
        writeAudio(scratch / "whole.wav", makeNoise(2, 30000, 48000, 4, 16), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        auto bytes = readBytes(scratch / "whole.wav");
        const std::size_t data = std::string(bytes.begin(), bytes.end()).find("data");
        for (int i = 0; i < 4; ++i) {
            bytes[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
            bytes[data + 4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        }
        writeBytes(scratch / "stream.wav", bytes);
        const RunResult byPath = runRenderer(withProbe({scratch / "stream.wav", scratch / "file.wav"}));
        ASSERT_TRUE(succeeded(byPath));
        EXPECT_EQ(byPath.err, "");
        RunSetup setup;
        setup.input = bytes;
        const RunResult byPipe = runRenderer(setup, withProbe({"-", scratch / "pipe.wav"}));
        ASSERT_TRUE(succeeded(byPipe));
        EXPECT_EQ(byPipe.err, "");
        EXPECT_EQ(readAudio(scratch / "pipe.wav").frames(), 30000u);
        EXPECT_TRUE(readBytes(scratch / "file.wav") == readBytes(scratch / "pipe.wav"));
    }
}

// Standard output opened for writing only ('> out.aiff') cannot be read
// back, and still carries the same bytes as the file: the float AIFF's PEAK
// time stamp included, which is set to 0 from what was written.
TEST(RendererPipes, StandardOutputForWritingOnlyCarriesTheFilesBytes) {
    const std::vector<std::string> cases[] = {{"--type", "aiff"}, {"--type", "aiff", "--bits", "64f"},
                                              {"--type", "aiff", "--bits", "16"}, {"--type", "wav"},
                                              {"--type", "flac"}};
    for (const auto& options : cases) {
        SCOPED_TRACE(options[1] + (options.size() > 2 ? " " + options[3] : ""));
        Scratch scratch;
        writeAudio(scratch / "in.wav", makeNoise(2, 30000, 44100, 8), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        auto toFile = withProbe({scratch / "in.wav", scratch / ("out." + options[1])});
        toFile.insert(toFile.end(), options.begin(), options.end());
        ASSERT_TRUE(succeeded(runRenderer(toFile)));
        writeBytes(scratch / "streamed", {});
        RunSetup setup;
        setup.outputPath = scratch / "streamed";
        auto toOutput = withProbe({scratch / "in.wav", "-"});
        toOutput.insert(toOutput.end(), options.begin(), options.end());
        ASSERT_TRUE(succeeded(runRenderer(setup, toOutput)));
        EXPECT_TRUE(readBytes(scratch / "streamed") == readBytes(scratch / ("out." + options[1])));
    }
}

TEST(RendererPipes, StandardOutputCarriesWhatTheFileWould) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* file;
        bool pipe;     // standard output a pipe, else a file
        bool exactly;  // the same bytes; else the same samples (a pipe
                       // cannot take back the length a FLAC header gives)
    };
    // WAV and AIFF appear only with standard output as a file, where the header can be completed
    // once the length is known. Raw data has no header, so it has to be the same bytes even
    // through a pipe.
    const Case cases[] = {
        {"FLAC into a pipe", {"--type", "flac"}, "out.flac", true, false},
        {"16-bit FLAC into a pipe", {"--type", "flac", "--bits", "16"}, "out.flac", true, false},
        {"raw floats into a pipe", {"--type", "raw"}, "out.raw", true, true},
        {"raw 24-bit into a pipe", {"--type", "raw", "--bits", "24"}, "out.raw", true, true},
        {"WAV into a file", {"--type", "wav"}, "out.wav", false, true},
        {"AIFF into a file", {"--type", "aiff", "--bits", "16"}, "out.aiff", false, true},
        {"FLAC into a file", {"--type", "flac"}, "out.flac", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        writeAudio(scratch / "in.wav", makeNoise(2, 30000, 44100, 8), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        // This run gets the same --type as the streamed one, which agrees with the extension of
        // its output file.
        auto toFile = withProbe({scratch / "in.wav", scratch / c.file});
        toFile.insert(toFile.end(), c.options.begin(), c.options.end());
        ASSERT_TRUE(succeeded(runRenderer(toFile)));
        RunSetup setup;
        setup.outputPipe = c.pipe;
        auto toOutput = withProbe({scratch / "in.wav", "-"});
        toOutput.insert(toOutput.end(), c.options.begin(), c.options.end());
        const RunResult run = runRenderer(setup, toOutput);
        ASSERT_TRUE(succeeded(run));
        // The captured output is a string of char, so it is copied into unsigned bytes to compare
        // with what readBytes gives. Zero bytes in the audio survive, as the string carries its
        // own length.
        const std::vector<std::uint8_t> streamed(run.out.begin(), run.out.end());
        if (c.exactly) {
            EXPECT_TRUE(streamed == readBytes(scratch / c.file))
                << streamed.size() << " bytes on standard output, " << readBytes(scratch / c.file).size()
                << " in the file";
        } else {
            // The stream is stored under a name of its own, so that it can be decoded like any
            // other file without overwriting the out.flac it is compared with.
            writeBytes(scratch / "streamed.flac", streamed);
            EXPECT_TRUE(sameBits(readAudio(scratch / c.file).samples, readAudio(scratch / "streamed.flac").samples));
        }
    }
}

// Pipe in, pipe out, the listing and the summary on standard error.
TEST(RendererPipes, MessagesStayOffStandardOutputWhenItCarriesAudio) {
    Scratch scratch;
    writeAudio(scratch / "in.wav", makeNoise(2, 20000, 44100, 9), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The reference run is quiet, while the streamed run below asks for the listing and leaves out
    // --quiet. Both use the probe's default settings, so the audio has to agree.
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", kProbe, "--quiet", scratch / "in.wav", scratch / "file.raw"})));
    RunSetup setup;
    setup.input = readBytes(scratch / "in.wav");
    setup.outputPipe = true;
    const RunResult run = runRenderer(setup, {"--plugin", kProbe, "--list", "--type", "raw", "-", "-"});
    ASSERT_TRUE(succeeded(run));
    // Equality of all bytes also shows that no message got in between, before or after the
    // samples.
    EXPECT_TRUE(std::vector<std::uint8_t>(run.out.begin(), run.out.end()) == readBytes(scratch / "file.raw"));
    // The listing has to come first on standard error, with nothing ahead of it.
    EXPECT_TRUE(run.err.starts_with("plug-in:        Probe\n")) << run.err;
    // 20000 frames at 44100 Hz are 0.4535 s, printed as 0.45.
    EXPECT_NE(run.err.find("wrote 0.45 s of stereo 32-bit float raw through 'Probe' to standard output\n"),
              std::string::npos)
        << run.err;
}

TEST(RendererPipes, RefusalsSayWhatWouldDo) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool pipe;
        int exitCode;
        std::string message;
    };
    // WAV and AIFF are refused only because standard output is a pipe here; the test above writes
    // both into a file. A missing type is refused even for a file, as '-' has no extension. Exit
    // code 2 goes with option values that are wrong or incomplete, 1 with a command line that is
    // well formed but cannot be carried out.
    const Case cases[] = {
        {"WAV into a pipe", {"--type", "wav", "@in.wav", "-"}, true, 1,
         "32-bit float WAV cannot be written into a pipe, as its header gives the length: give --type flac or "
         "--type raw, or send standard output to a file"},
        {"AIFF into a pipe", {"--type", "aiff", "@in.wav", "-"}, true, 1,
         "cannot be written into a pipe, as its header gives the length: give --type flac or --type raw"},
        {"no type for standard output", {"@in.wav", "-"}, false, 1,
         "standard output has no extension to tell its format by: give --type wav, aiff, flac or raw"},
        {"an unknown type", {"--type", "mp3", "@in.wav", "-"}, false, 2,
         "--type takes wav, aiff, flac or raw, not 'mp3'"},
        {"raw input without its rate", {"--channels", "2", "--encoding", "signed-integer", "@in.wav", "@out.wav"},
         false, 2, "raw input needs --rate, --channels and --encoding: --rate is missing"},
        {"raw input of an odd width",
         {"--rate", "8000", "--channels", "1", "--encoding", "floating-point", "--input-bits", "16", "@in.wav",
          "@out.wav"},
         false, 2, "--encoding floating-point comes in 32 or 64 bits, not --input-bits 16"},
        {"an unknown encoding", {"--rate", "8000", "--channels", "1", "--encoding", "signed", "@in.wav", "@out.wav"},
         false, 2, "--encoding takes signed-integer, unsigned-integer, floating-point, a-law or u-law, not 'signed'"},
        {"three channels", {"--rate", "8000", "--channels", "3", "--encoding", "u-law", "@in.wav", "@out.wav"}, false,
         2, "--channels takes a number of channels from 1 to 2, not '3'"},
        {"raw data without raw options", {"@noise.raw", "@out.wav"}, false, 1,
         "as audio: Format not recognised (raw samples need --rate, --channels and --encoding)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        writeAudio(scratch / "in.wav", makeNoise(2, 1000, 44100, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        // Sixteen bytes that start with no known signature, so that the format cannot be
        // recognised and the hint about raw samples is due.
        writeBytes(scratch / "noise.raw", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        const auto before = scratch.entries();
        std::vector<std::string> args = {"--plugin", kProbe};
        // Names starting with '@' are turned into paths in the scratch folder. A plain '-' goes
        // through unchanged and still means standard output.
        for (const auto& a : c.args) args.push_back(a.starts_with("@") ? scratch / a.substr(1) : a);
        RunSetup setup;
        setup.outputPipe = c.pipe;
        const RunResult run = runRenderer(setup, args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A refusal has to come before the first byte goes out, or the reader at the other end
        // would get the start of a file that never follows.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(scratch.entries(), before);
    }
}

// Standard output that fails while the audio goes out: one line, exit 1.
TEST(RendererPipes, FullStandardOutputFails) {
    Scratch scratch;
    writeAudio(scratch / "in.wav", makeNoise(2, 20000, 44100, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (const char* type : {"wav", "raw", "flac", "aiff"}) {
        SCOPED_TRACE(type);
        RunSetup setup;
        setup.outputPath = "/dev/full";
        const RunResult run = runRenderer(setup, {"--plugin", kProbe, "--type", type, scratch / "in.wav", "-"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("cannot write standard output: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    }
}

// A standard output the caller closed (>&-) is named so, whether audio or
// text was to go there.
TEST(RendererPipes, ClosedStandardOutputSaysSo) {
    Scratch scratch;
    writeAudio(scratch / "in.wav", makeNoise(2, 1000, 44100, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"audio", {"--type", "wav", scratch / "in.wav", "-"}, "cannot write standard output: it is closed"},
        {"the listing", {"--list"}, "cannot write to standard output: Bad file descriptor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"-c", "\"$0\" \"$@\" >&-; echo \"status $?\" >&2", FERROWIND_RENDER_EXE,
                                         "--plugin", kProbe};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = runRenderer(args, "/bin/sh");
        EXPECT_EQ(run.err, "ferrowind-render: " + c.message + "\nstatus 1\n");
    }
}

// A reader that stops early (head) closes the pipe: the write fails with
// one line and exit code 1, not a silent end by SIGPIPE, and neither the
// unprocessed signal nor the preset of the failed run is left, finished or not.
TEST(RendererPipes, ClosedDownstreamPipeFailsWithOneLine) {
    Scratch scratch;
    const std::string script =
        "{ \"$0\" \"$@\"; echo \"status $?\" >&2; } | head -c 1000 > /dev/null\n";
    const RunResult run =
        runRenderer({"-c", script, FERROWIND_RENDER_EXE, "--plugin", kProbe, "--type", "raw", "--demo", "-", "--dry",
                     scratch / "dry.wav", "--save-preset", scratch / "p.fxp"},
                    "/bin/sh");
    EXPECT_EQ(run.err, "ferrowind-render: cannot write standard output: Broken pipe\nstatus 1\n");
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{}) << "files left behind";
}

}  // namespace
}  // namespace ferrowind::testing

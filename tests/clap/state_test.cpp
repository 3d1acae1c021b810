// The state extension: exactly the VST plug-in's 40-byte chunk through the
// host's streams, however they cut the bytes; anything else refused with
// nothing changed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <tuple>

#include "clap_test_host.h"
#include "core/parameters.h"
#include "support/vst_test_host.h"

namespace ferrowind::testing {
namespace {

using Bytes = std::vector<unsigned char>;

// The reference to an array of exactly ten floats makes the compiler reject a shorter or longer
// list, so the fixed 40 matches both the source and the vector.
Bytes bytesOf(const float (&values)[10]) {
    Bytes b(40);
    std::memcpy(b.data(), values, 40);  // both targets are little-endian, as the chunk is
    return b;
}

// Asks the plug-in for its chunk through the pointer it fills in, and copies the bytes at once, so
// the result does not depend on how long the plug-in keeps its buffer. A size other than 40 gives
// an empty vector, which cannot equal a 40-byte save, so the comparison in the caller fails
// instead of reading out of bounds.
Bytes vstChunk(Instance& vst) {
    void* data = nullptr;
    const VstIntPtr size = vst.dispatch(effGetChunk, 0, 0, &data);
    const auto* p = static_cast<const unsigned char*>(data);
    return size == 40 ? Bytes(p, p + 40) : Bytes{};
}

std::string valuesText(ClapInstance& plugin) {
    std::string text;
    for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) text += std::to_string(plugin.value(id)) + (id < 9 ? " " : "");
    return text;
}

TEST(ClapState, IsTheVstChunk) {
    ClapInstance plugin;
    const float half[10] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(plugin.save(), bytesOf(half));
    for (std::size_t i = 0; i < 40; i += 4) {
        EXPECT_EQ(plugin.save()[i + 3], 0x3F);  // 0.5 little-endian: 00 00 00 3F
        EXPECT_EQ(plugin.save()[i], 0x00);
    }

    Instance vst;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < ferrowind::kParameterCount; ++i) {
            const float v = round == 0 ? float(i % 2) : unit(rng);
            vst.set(i, v);
            plugin.set(static_cast<clap_id>(i), v);
        }
        ASSERT_EQ(plugin.save(), vstChunk(vst)) << "round " << round;
    }
}

// A state saved by one format means the same in the other: both ways, with
// values outside 0..1 and NaN limited alike.
TEST(ClapState, MeansTheSameInTheVstPlugin) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float given[10] = {-0.2f, 1.7f, 0.3f, nan, 0.5f, -0.0f, 1e-40f, 0.9999999f, 1.0f, -nan};
    const Bytes chunk = bytesOf(given);

    ClapInstance plugin;
    ASSERT_TRUE(plugin.load(chunk));
    Instance vst;
    Bytes copy = chunk;
    vst.dispatch(effSetChunk, 0, 40, copy.data());
    for (int i = 0; i < ferrowind::kParameterCount; ++i)
        EXPECT_EQ(bitsOf(float(plugin.value(static_cast<clap_id>(i)))), bitsOf(vst.get(i))) << "parameter " << i;
    EXPECT_EQ(plugin.save(), vstChunk(vst));

    Instance source;
    for (int i = 0; i < ferrowind::kParameterCount; ++i) source.set(i, 0.05f * float(i + 1));
    ClapInstance restored;
    ASSERT_TRUE(restored.load(vstChunk(source)));
    for (int i = 0; i < ferrowind::kParameterCount; ++i)
        EXPECT_EQ(bitsOf(float(restored.value(static_cast<clap_id>(i)))), bitsOf(source.get(i))) << "parameter " << i;
}

// Save, change everything, load: the values come back bit for bit, a second
// save gives the same bytes, and the next block is what a twin given the
// values one by one gives (the load touches nothing but the values).
TEST(ClapState, RoundTripRestoresValuesOnly) {
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < ferrowind::kParameterCount; ++round) {
        std::srand(500u + unsigned(round));
        ClapInstance plugin;
        std::srand(500u + unsigned(round));
        ClapInstance twin;
        ASSERT_TRUE(plugin.activate(44100));
        ASSERT_TRUE(twin.activate(44100));
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) {
            const double v = unit(rng);
            plugin.set(id, v);
            twin.set(id, v);
        }
        const auto warmup = StereoBuffer<float>::noise(128, 7u + unsigned(round));
        for (ClapInstance* p : {&plugin, &twin}) {
            auto b = warmup;
            p->process(b.update(), b.update(), 128);
        }
        const Bytes saved = plugin.save();
        ASSERT_EQ(saved.size(), 40u);
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) plugin.set(id, unit(rng));
        ASSERT_TRUE(plugin.load(saved));
        EXPECT_EQ(valuesText(plugin), valuesText(twin)) << "round " << round;
        EXPECT_EQ(plugin.save(), saved) << "round " << round;

        auto a = StereoBuffer<float>::noise(256, 70u + unsigned(round));
        auto b = a;
        plugin.process(a.update(), a.update(), 256);
        twin.process(b.update(), b.update(), 256);
        ASSERT_EQ(firstDifference(b, a), "") << "round " << round;
    }
}

// Streams that move a few bytes a call, as some hosts' do.
TEST(ClapState, StreamsThatCutTheBytes) {
    ClapInstance plugin;
    for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) plugin.set(id, 0.1 * id);
    const Bytes expected = plugin.save();
    for (std::size_t perCall : {1u, 3u, 17u, 23u, 39u, 40u, 41u}) {
        SCOPED_TRACE(::testing::Message() << perCall << " bytes a call");
        ClapMemoryStream out;
        out.perCall = perCall;
        const clap_ostream os = out.output();
        ASSERT_TRUE(plugin.state->save(plugin.plugin, &os));
        EXPECT_EQ(out.bytes, expected);

        ClapInstance restored;
        ClapMemoryStream in(expected);
        in.perCall = perCall;
        const clap_istream is = in.input();
        ASSERT_TRUE(restored.state->load(restored.plugin, &is));
        EXPECT_EQ(valuesText(restored), valuesText(plugin));
    }
}

// The band values and the head of an extension that claims `count` pairs but
// carries `pairs` of them.
Bytes extended(const Bytes& band, std::uint32_t count, std::uint32_t pairs) {
    Bytes bytes = band;
    bytes.insert(bytes.end(), {'F', 'w', 'x', 1});
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(count >> (8 * b)));
    bytes.resize(bytes.size() + 8 * pairs, 0);
    return bytes;
}

// Bytes after the band values that are not this plug-in's are left unread or
// ignored, as a VST 2.4 chunk's are: the state loads, and the stream is read
// no further than the band values and an extension's head.
TEST(ClapState, BytesAfterTheStateAreIgnored) {
    std::mt19937 rng(17);
    Bytes random(1 << 20);
    for (auto& b : random) b = static_cast<unsigned char>(rng());
    random[40] = 'x';  // not the extension's tag
    for (const auto& [name, size, perCall] : {std::tuple<const char*, std::size_t, std::size_t>{"41 bytes", 41, 0},
                                              {"80 bytes in pieces", 80, 17},
                                              {"1 MiB of noise", random.size(), 0},
                                              {"1 MiB of noise in pieces", random.size(), 23}}) {
        SCOPED_TRACE(name);
        ClapInstance plugin;
        ClapMemoryStream stream(Bytes(random.begin(), random.begin() + std::ptrdiff_t(size)));
        if (perCall != 0) stream.perCall = perCall;
        const clap_istream is = stream.input();
        ASSERT_TRUE(plugin.state->load(plugin.plugin, &is));
        EXPECT_LE(stream.position, 48u) << "read further than the band values and an extension's head";
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) {
            float stored;
            std::memcpy(&stored, random.data() + 4 * id, 4);
            EXPECT_EQ(bitsOf(float(plugin.value(id))), bitsOf(ferrowind::limitParameter(stored))) << "parameter " << id;
        }
        EXPECT_EQ(plugin.save().size(), 40u) << "saved as the band values alone";
    }
}

// Streams that are not a state: refused, and the values, the next save and
// the next block are as if nothing had happened.
TEST(ClapState, RefusedStreamsChangeNothing) {
    std::mt19937 rng(13);
    Bytes random(1 << 20);
    for (auto& b : random) b = static_cast<unsigned char>(rng());
    const Bytes good(random.begin(), random.begin() + 40);
    Bytes tagOnly = extended(good, 0, 0);
    tagOnly.resize(44);
    struct Case {
        const char* name;
        Bytes bytes;
        std::size_t perCall, failAt;
        bool overclaim;
    };
    const std::size_t never = std::numeric_limits<std::size_t>::max();
    const Case cases[] = {
        {"empty", {}, never, never, false},
        {"one byte", Bytes(1, 0), never, never, false},
        {"39 bytes", Bytes(good.begin(), good.end() - 1), never, never, false},
        {"39 bytes in pieces", Bytes(good.begin(), good.end() - 1), 7, never, false},
        {"a read error at once", good, never, 0, false},
        {"a read error halfway", good, 8, 20, false},
        {"a read error after the 40 bytes", good, never, 40, false},
        {"an extension cut short", extended(good, 3, 2), never, never, false},
        {"an extension cut short in pieces", extended(good, 2, 1), 5, never, false},
        {"an extension's tag without its count", tagOnly, never, never, false},
        {"a stream claiming more than it was asked", good, never, never, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::srand(99);
        ClapInstance plugin;
        std::srand(99);
        ClapInstance twin;
        for (ClapInstance* p : {&plugin, &twin}) {
            for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) p->set(id, 0.05 * (id + 3));
            ASSERT_TRUE(p->activate(48000));
        }
        const Bytes before = plugin.save();
        ClapMemoryStream stream(c.bytes);
        stream.perCall = c.perCall;
        stream.failAt = c.failAt;
        stream.overclaim = c.overclaim;
        const clap_istream is = stream.input();
        EXPECT_FALSE(plugin.state->load(plugin.plugin, &is));
        EXPECT_LE(stream.position, c.bytes.size());
        EXPECT_EQ(plugin.save(), before);
        auto a = StereoBuffer<float>::noise(128, 5);
        auto b = a;
        plugin.process(a.update(), a.update(), 128);
        twin.process(b.update(), b.update(), 128);
        EXPECT_EQ(firstDifference(b, a), "");
    }
    ClapInstance plugin;
    const clap_istream noRead = {kSentinel, nullptr};
    EXPECT_FALSE(plugin.state->load(plugin.plugin, &noRead));
    EXPECT_FALSE(plugin.state->load(plugin.plugin, nullptr));
}

// A save that cannot complete says so, and never waits on a stream that
// takes nothing.
TEST(ClapState, SaveReportsAStreamThatFails) {
    struct Case {
        const char* name;
        std::size_t perCall, failAt;
        bool overclaim;
    };
    const std::size_t never = std::numeric_limits<std::size_t>::max();
    const Case cases[] = {
        {"an error at once", never, 0, false},
        {"an error halfway", 8, 20, false},
        {"a stream that takes nothing", 0, never, false},
        {"a stream claiming more than it was given", never, never, true},
    };
    for (const Case& c : cases) {
        ClapInstance plugin;
        ClapMemoryStream stream;
        stream.perCall = c.perCall;
        stream.failAt = c.failAt;
        stream.overclaim = c.overclaim;
        const clap_ostream os = stream.output();
        EXPECT_FALSE(plugin.state->save(plugin.plugin, &os)) << c.name;
        EXPECT_LE(stream.calls, 40) << c.name;
    }
    ClapInstance plugin;
    const clap_ostream noWrite = {kSentinel, nullptr};
    EXPECT_FALSE(plugin.state->save(plugin.plugin, &noWrite));
    EXPECT_FALSE(plugin.state->save(plugin.plugin, nullptr));
}

}  // namespace
}  // namespace ferrowind::testing

// The component's state: exactly the 40-byte VST chunk at the stream's
// position, read and written whole; anything short or failing changes
// nothing. The controller's own state is empty.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/parameter_table.h"
#include "vst2_twin.h"

namespace ferrowind::testing {
namespace {

using namespace vst3;

using Values = std::array<float, 10>;

constexpr Values kSome = {0.1f, 0.25f, 0.7f, 0.0f, 1.0f, 0.5f, 0.33f, 0.9f, 0.01f, 0.75f};

class Vst3State : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.ready()) << vst3Module().error(); }

    Values saved() {
        MemoryStream s;
        EXPECT_EQ(plugin.component->getState(&s), kResultOk);
        EXPECT_EQ(s.bytes.size(), 40u);
        Values v{};
        std::memcpy(v.data(), s.bytes.data(), std::min<std::size_t>(40, s.bytes.size()));
        return v;
    }
    void expectValues(const Values& expected, const Values& got, const char* what) {
        for (int i = 0; i < ferrowind::kParameterCount; ++i)
            EXPECT_EQ(bitsOf(got[std::size_t(i)]), bitsOf(expected[std::size_t(i)]))
                << what << ", parameter " << i << ": expected " << expected[std::size_t(i)] << ", got "
                << got[std::size_t(i)];
    }
    Plugin plugin;
};

TEST_F(Vst3State, FreshStateIsTenHalvesAsLittleEndianFloats) {
    MemoryStream s;
    ASSERT_EQ(plugin.component->getState(&s), kResultOk);
    ASSERT_EQ(s.bytes.size(), 40u);
    for (std::size_t i = 0; i < 40; i += 4) {
        EXPECT_EQ(s.bytes[i], 0x00);
        EXPECT_EQ(s.bytes[i + 1], 0x00);
        EXPECT_EQ(s.bytes[i + 2], 0x00);
        EXPECT_EQ(s.bytes[i + 3], 0x3F);
    }
    MemoryStream controllerState;
    EXPECT_EQ(plugin.controller->getState(&controllerState), kResultOk);
    EXPECT_TRUE(controllerState.bytes.empty()) << "the controller keeps nothing of its own";
}

TEST_F(Vst3State, RoundTripIsBitForBitIntoAnotherInstance) {
    MemoryStream s(stateOf(kSome));
    ASSERT_EQ(plugin.component->setState(&s), kResultOk);
    expectValues(kSome, saved(), "after setState");
    Plugin other;
    MemoryStream copy;
    ASSERT_EQ(plugin.component->getState(&copy), kResultOk);
    copy.position = 0;
    ASSERT_EQ(other.component->setState(&copy), kResultOk);
    MemoryStream again;
    ASSERT_EQ(other.component->getState(&again), kResultOk);
    EXPECT_EQ(again.bytes, copy.bytes);
}

// Hosts put the state in a stream of their own, after a header: it is read
// and written at the stream's position, never at 0, and not one byte more.
TEST_F(Vst3State, ReadAndWrittenAtTheStreamsPosition) {
    MemoryStream out(std::vector<unsigned char>(48, 0xAB));
    out.position = 48;
    ASSERT_EQ(plugin.component->getState(&out), kResultOk);
    ASSERT_EQ(out.bytes.size(), 88u);
    for (int i = 0; i < 48; ++i) ASSERT_EQ(out.bytes[std::size_t(i)], 0xAB) << "the host's header was overwritten";

    std::vector<unsigned char> framed(48, 0xCD);
    const auto state = stateOf(kSome);
    framed.insert(framed.end(), state.begin(), state.end());
    framed.insert(framed.end(), 8, 0xEE);  // what the host keeps after it
    MemoryStream in(framed);
    in.position = 48;
    ASSERT_EQ(plugin.component->setState(&in), kResultOk);
    EXPECT_EQ(in.position, 88u) << "read more or less than the state";
    expectValues(kSome, saved(), "from a framed stream");
}

// Streams that hand over a few bytes at a time are read and written whole.
TEST_F(Vst3State, PieceByPieceStreams) {
    for (int piece : {1, 3, 7, 39}) {
        MemoryStream in(stateOf(kSome));
        in.pieceSize = piece;
        ASSERT_EQ(plugin.component->setState(&in), kResultOk) << "pieces of " << piece;
        expectValues(kSome, saved(), "read in pieces");
        MemoryStream out;
        out.pieceSize = piece;
        ASSERT_EQ(plugin.component->getState(&out), kResultOk) << "pieces of " << piece;
        EXPECT_EQ(out.bytes, stateOf(kSome)) << "pieces of " << piece;
        MemoryStream reset(stateOf({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}));
        plugin.component->setState(&reset);
    }
}

// Every malformed stream is refused, for the component and for the
// controller's copy alike, and changes nothing.
TEST_F(Vst3State, MalformedStreamsChangeNothing) {
    struct Case {
        const char* what;
        std::size_t bytes;
        void (*spoil)(MemoryStream&);
    } cases[] = {
        {"empty", 0, nullptr},
        {"one byte", 1, nullptr},
        {"39 bytes", 39, nullptr},
        {"a failing read", 40, [](MemoryStream& s) { s.failReads = true; }},
        {"39 bytes in pieces", 39, [](MemoryStream& s) { s.pieceSize = 5; }},
        {"a stream that never sets its count", 40, [](MemoryStream& s) { s.leaveCountsAlone = true; }},
        {"a stream that reports more than asked", 40, [](MemoryStream& s) { s.overReport = 1; }},
        {"at its end", 40, [](MemoryStream& s) { s.position = 40; }},
    };
    MemoryStream known(stateOf(kSome));
    ASSERT_EQ(plugin.component->setState(&known), kResultOk);
    known.position = 0;
    ASSERT_EQ(plugin.controller->setComponentState(&known), kResultOk);
    for (const Case& c : cases) {
        auto bytes = stateOf({0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f});
        bytes.resize(c.bytes);
        MemoryStream s(bytes);
        if (c.spoil != nullptr) c.spoil(s);
        MemoryStream forController = s;
        EXPECT_NE(plugin.component->setState(&s), kResultOk) << c.what;
        EXPECT_NE(plugin.controller->setComponentState(&forController), kResultOk) << c.what;
        expectValues(kSome, saved(), c.what);
        for (ParamID id = 0; id < ParamID(ferrowind::kParameterCount); ++id)
            EXPECT_EQ(plugin.controller->getParamNormalized(id), double(kSome[id])) << c.what << ", parameter " << id;
    }
    EXPECT_NE(plugin.component->setState(nullptr), kResultOk);
    EXPECT_NE(plugin.component->getState(nullptr), kResultOk);
    EXPECT_NE(plugin.controller->setComponentState(nullptr), kResultOk);
    expectValues(kSome, saved(), "after null streams");
}

TEST_F(Vst3State, FailingWritesAreReported) {
    for (void (*spoil)(MemoryStream&) : {+[](MemoryStream& s) { s.failWrites = true; },
                                         +[](MemoryStream& s) { s.leaveCountsAlone = true; },
                                         +[](MemoryStream& s) { s.overReport = 2; }}) {
        MemoryStream s;
        spoil(s);
        EXPECT_NE(plugin.component->getState(&s), kResultOk);
    }
}

// Values are limited into 0..1 as the VST chunk's are, a NaN as 0; values
// within the range come back bit for bit, -0 included.
TEST_F(Vst3State, ValuesAreLimitedAsInTheVstChunk) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Values given = {-0.2f, 1.7f, nan, -0.0f, inf, -inf, 1e-40f, 0.3f, 1.0f, -nan};
    const Values stored = {0.0f, 1.0f, 0.0f, -0.0f, 1.0f, 0.0f, 1e-40f, 0.3f, 1.0f, 0.0f};
    MemoryStream s(stateOf(given));
    ASSERT_EQ(plugin.component->setState(&s), kResultOk);
    expectValues(stored, saved(), "processor");
    s.position = 0;
    ASSERT_EQ(plugin.controller->setComponentState(&s), kResultOk);
    for (ParamID id = 0; id < ParamID(ferrowind::kParameterCount); ++id)
        EXPECT_EQ(bitsOf(float(plugin.controller->getParamNormalized(id))), bitsOf(stored[id])) << "controller " << id;
}

// The same 40 bytes in both formats: a VST 2.4 chunk restored into the VST 3
// object and its state restored into the VST 2.4 library mean the same, and
// the two then process alike.
TEST(Vst3StateAcrossFormats, TheVst2ChunkAndTheVst3StateAreOneFormat) {
    Twins twins(99);
    ASSERT_TRUE(twins.vst3->ready());
    for (int i = 0; i < ferrowind::kParameterCount; ++i) twins.vst2->set(i, kSome[std::size_t(i)]);
    void* chunk = nullptr;
    ASSERT_EQ(twins.vst2->dispatch(effGetChunk, 0, 0, &chunk), 40);
    MemoryStream fromVst2(std::vector<unsigned char>(static_cast<unsigned char*>(chunk),
                                                     static_cast<unsigned char*>(chunk) + 40));
    ASSERT_EQ(twins.vst3->component->setState(&fromVst2), kResultOk);
    const auto in = StereoBuffer<float>::noise(400, 12);
    EXPECT_EQ(firstDifference(twins.vst2->processed(in), vst3Processed(*twins.vst3, in)), "");

    MemoryStream out;
    ASSERT_EQ(twins.vst3->component->getState(&out), kResultOk);
    Instance other;
    other.dispatch(effSetChunk, 0, 40, out.bytes.data());
    void* back = nullptr;
    ASSERT_EQ(other.dispatch(effGetChunk, 0, 0, &back), 40);
    EXPECT_EQ(std::memcmp(back, out.bytes.data(), 40), 0);
}

// The controller takes the component's bytes as hosts pass them on, and
// its own state is empty: restoring it reads nothing.
TEST_F(Vst3State, ControllerFollowsTheComponentState) {
    MemoryStream s(stateOf(kSome));
    ASSERT_EQ(plugin.controller->setComponentState(&s), kResultOk);
    for (ParamID id = 0; id < ParamID(ferrowind::kParameterCount); ++id) EXPECT_EQ(plugin.controller->getParamNormalized(id), double(kSome[id])) << id;
    expectValues({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, saved(),
                 "the controller's copy is not the processor's");
    MemoryStream own(std::vector<unsigned char>(8, 1));
    EXPECT_EQ(plugin.controller->setState(&own), kResultOk);
    EXPECT_EQ(own.position, 0u) << "the controller read a state it never writes";
    EXPECT_EQ(own.reads, 0);
}

}  // namespace
}  // namespace ferrowind::testing

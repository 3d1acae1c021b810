// Sample-accurate automation: the process call's queues against the VST 2.4
// library given the same block split by hand at the change points, with the
// values set between the pieces. A block without changes is one piece.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/parameter_table.h"
#include "vst2_twin.h"

namespace ferrowind::testing {
namespace {

using namespace vst3;

struct Point {
    ParamID id;
    int32 offset;
    double value;
};
struct Set {
    int index;
    float value;
};
struct Piece {
    int frames;
    std::vector<Set> before;  // setParameter calls before the piece
};
struct AutomationCase {
    const char* name;
    std::vector<std::vector<Point>> queues;  // one queue per inner list, in order
    std::vector<Piece> pieces;               // the block, split by hand
    std::vector<Set> after = {};             // what holds for the next block
    bool failingQueue = false;               // the first queue's points cannot be read
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<AutomationCase> cases() {
    std::vector<AutomationCase> list = {
        {"NoPoints", {}, {{256, {}}}},
        {"OnePointAtZero", {{{2, 0, 0.8}}}, {{256, {{2, 0.8f}}}}},
        {"OnePointMidBlock", {{{7, 100, 0.95}}}, {{100, {}}, {156, {{7, 0.95f}}}}},
        {"TwoParametersAtTwoOffsets", {{{0, 10, 0.9}}, {{9, 200, 0.1}}}, {{10, {}}, {190, {{0, 0.9f}}}, {56, {{9, 0.1f}}}}},
        {"TwoPointsOfOneParameter", {{{4, 50, 0.2}, {4, 120, 0.99}}}, {{50, {}}, {70, {{4, 0.2f}}}, {136, {{4, 0.99f}}}}},
        {"OneOffsetInTwoQueues", {{{1, 64, 0.7}}, {{3, 64, 0.3}}}, {{64, {}}, {192, {{1, 0.7f}, {3, 0.3f}}}}},
        {"PointAtTheLastFrame", {{{5, 255, 1.0}}}, {{255, {}}, {1, {{5, 1.0f}}}}},
        {"PointBeforeTheBlockCountsAtZero", {{{6, -5, 0.75}}}, {{256, {{6, 0.75f}}}}},
        {"PointPastTheBlockHoldsAfterIt", {{{8, 300, 0.05}}}, {{256, {}}}, {{8, 0.05f}}},
        {"PointsPastTheBlockAreTakenInTime",
         {{{1, 0x7FFFFFFF, 0.9}}, {{1, 400, 0.2}}, {{2, 256, 0.6}, {2, 260, 0.3}}},
         {{256, {}}},
         {{1, 0.9f}, {2, 0.3f}}},
        {"ValuesBeyondTheRangeAreLimited",
         {{{0, 0, 1.7}}, {{1, 0, -0.3}}, {{2, 0, kNaN}}, {{3, 0, 1e300}}},
         {{256, {{0, 1.0f}, {1, 0.0f}, {2, 0.0f}, {3, 1.0f}}}}},
        {"PointsOutOfOrderTakeEffectNoEarlierThanTheOneBefore",
         {{{3, 200, 0.9}, {3, 100, 0.2}}},
         {{200, {}}, {56, {{3, 0.9f}, {3, 0.2f}}}}},
        {"OtherIdentifiersAreIgnored", {{{10, 50, 0.9}}, {{0xFFFFFFFF, 20, 0.1}}, {{0x80000000, 0, 0.2}}}, {{256, {}}}},
        {"UnreadablePointsAreSkipped", {{{2, 30, 0.9}}}, {{256, {}}}, {}, true},
        {"SecondQueueOfOneParameter", {{{2, 40, 0.9}}, {{2, 80, 0.1}}}, {{40, {}}, {40, {{2, 0.9f}}}, {176, {{2, 0.1f}}}}},
    };
    // A point on every frame for the first 32 frames of a parameter that
    // changes the stage count.
    AutomationCase dense{"EveryFrame", {{}}, {}};
    for (int i = 0; i < 32; ++i) {
        const float v = float(i) / 31.0f;
        dense.queues[0].push_back({7, i, double(v)});
        dense.pieces.push_back({1, {{7, v}}});
    }
    dense.pieces.push_back({224, {}});
    list.push_back(dense);
    return list;
}

struct Run {
    AutomationCase c;
    bool isDouble;
};

void PrintTo(const Run& run, std::ostream* os) { *os << run.c.name << (run.isDouble ? " (double)" : " (float)"); }

class Vst3Automation : public ::testing::TestWithParam<Run> {};

template <class T>
void runCase(const AutomationCase& c) {
    Twins twins(303);
    ASSERT_TRUE(twins.vst3->ready()) << vst3Module().error();
    twins.vst3->start(48000, sizeof(T) == 8 ? kSample64 : kSample32);
    twins.vst2->dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);

    ParameterChanges changes;
    for (const auto& queue : c.queues) {
        ParamValueQueue& q = changes.addQueue(queue.empty() ? 0 : queue[0].id);
        for (const Point& p : queue) q.points.emplace_back(p.offset, p.value);
    }
    if (c.failingQueue) changes.queues[0].failPoints = true;

    const auto in = StereoBuffer<T>::noise(256, 7);
    const auto got = vst3Processed(*twins.vst3, in, &changes);

    StereoBuffer<T> expected(256);
    std::size_t start = 0;
    for (const Piece& piece : c.pieces) {
        for (const Set& s : piece.before) twins.vst2->set(s.index, s.value);
        StereoBuffer<T> part(std::size_t(piece.frames));
        for (int ch = 0; ch < 2; ++ch)
            for (std::size_t i = 0; i < part.frames(); ++i) part.channel[ch][i] = in.channel[ch][start + i];
        const auto out = twins.vst2->processed(part);
        for (int ch = 0; ch < 2; ++ch)
            for (std::size_t i = 0; i < part.frames(); ++i) expected.channel[ch][start + i] = out.channel[ch][i];
        start += part.frames();
    }
    ASSERT_EQ(start, 256u) << "the hand split does not cover the block";
    EXPECT_EQ(firstDifference(expected, got), "");

    // The values in force afterwards, and the next block with them.
    for (const Set& s : c.after) twins.vst2->set(s.index, s.value);
    const auto next = StereoBuffer<T>::noise(100, 8);
    EXPECT_EQ(firstDifference(twins.vst2->processed(next), vst3Processed(*twins.vst3, next)), "") << "the next block";
}

TEST_P(Vst3Automation, MatchesTheBlockSplitByHand) {
    if (GetParam().isDouble)
        runCase<double>(GetParam().c);
    else
        runCase<float>(GetParam().c);
}

std::vector<Run> runs() {
    std::vector<Run> all;
    for (const AutomationCase& c : cases())
        for (bool isDouble : {false, true}) all.push_back({c, isDouble});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Queues, Vst3Automation, ::testing::ValuesIn(runs()),
                         [](const ::testing::TestParamInfo<Run>& p) {
                             return std::string(p.param.c.name) + (p.param.isDouble ? "Double" : "Float");
                         });

// A call without samples delivers the changes: all their points are taken,
// the last of each queue holding, and nothing is processed.
TEST(Vst3Flush, TakesEveryPointAndProcessesNothing) {
    Twins twins(404);
    ASSERT_TRUE(twins.vst3->ready());
    ParameterChanges changes;
    changes.add(0, 0, 0.2);
    changes.add(0, 512, 0.9);
    changes.add(6, 17, 0.66);
    EXPECT_EQ(twins.vst3->flush(&changes), kResultOk);
    twins.vst2->set(0, 0.9f);
    twins.vst2->set(6, 0.66f);
    const auto in = StereoBuffer<float>::noise(300, 2);
    EXPECT_EQ(firstDifference(twins.vst2->processed(in), vst3Processed(*twins.vst3, in)), "");
    // The processor's state shows them; the controller's values are the
    // host's to set.
    MemoryStream saved;
    ASSERT_EQ(twins.vst3->component->getState(&saved), kResultOk);
    float values[10];
    std::memcpy(values, saved.bytes.data(), sizeof values);
    EXPECT_EQ(values[0], 0.9f);
    EXPECT_EQ(values[6], 0.66f);
    EXPECT_EQ(twins.vst3->controller->getParamNormalized(0), 0.5);
}

// More queues than the plug-in walks at once (hosts send one per changed
// parameter) still leave each queue's last value in force.
TEST(Vst3Flush, QueuesBeyondTheWalkedOnesKeepTheirLastValue) {
    Twins twins(505);
    ASSERT_TRUE(twins.vst3->ready());
    ParameterChanges changes(100);
    for (int q = 0; q < 60; ++q) {
        ParamValueQueue& queue = changes.addQueue(ParamID(q % 10));
        queue.points.emplace_back(q, double(q) / 64.0);
    }
    const auto in = StereoBuffer<float>::noise(128, 3);
    vst3Processed(*twins.vst3, in, &changes);
    MemoryStream saved;
    ASSERT_EQ(twins.vst3->component->getState(&saved), kResultOk);
    float values[10];
    std::memcpy(values, saved.bytes.data(), sizeof values);
    for (int i = 0; i < ferrowind::kParameterCount; ++i) EXPECT_EQ(values[i], float(50 + i) / 64.0f) << "parameter " << i;
}

}  // namespace
}  // namespace ferrowind::testing

// The ten parameters as a host sees them: values, IDs, the parameter list,
// the parameter-info records and value strings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "au/parameter_names.h"
#include "au_host.h"
#include "core/parameter_table.h"
#include "core/parameters.h"
#include "effect_component.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

// Reads and writes the parameters of a live instance through the AudioUnit C calls and compares
// the answers with fixed numbers and with the effect's own tables. gtest builds the fixture anew
// for each test, so a value set in one test never reaches another. Stored values are mostly
// compared through bitsOf, because == calls -0 equal to 0 and a NaN unequal to itself. For the
// info tests, parameterInfo fills the record with marker bytes before the call, which lets them
// tell a field the effect wrote from one it left alone.
class Parameters : public ::testing::Test {
protected:
    Host host{effectComponent()};
};

TEST_F(Parameters, AFreshInstanceHoldsAllTenAtOneHalf) {
    ASSERT_EQ(host.openResult, noErr);
    // 0x3F000000 is exactly 0.5f: sign 0, exponent 126 (a factor of 2^-1), fraction 0.
    for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id) EXPECT_EQ(bitsOf(host.parameter(id)), 0x3F000000u) << "ID " << id;
}

TEST_F(Parameters, ValuesAreStoredAsGiven) {
    // Entry i goes to ID i, so the array needs at least kParameterCount entries. Besides values
    // outside 0 to 1 it holds a negative zero, a NaN, the subnormal 1e-40 and the largest float
    // below 1, which clamping, flushing or rounding would change.
    const float values[] = {0.0f, 1.0f, 0.123456789f, -0.0f, 1.5f, -2.0f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), 1e-40f, 0.99999994f};
    // All values are written before the first is read back, so a write that landed on another ID's
    // value would show.
    for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id) ASSERT_EQ(host.setParameter(id, values[id]), noErr);
    for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id)
        EXPECT_EQ(bitsOf(host.parameter(id)), bitsOf(values[id])) << "ID " << id << ": no clamping, no rounding";
}

TEST_F(Parameters, AddressesOutsideTheTableAreRefused) {
    struct Case {
        AudioUnitParameterID id;
        AudioUnitScope scope;
        AudioUnitElement element;
        OSStatus result;
    };
    // Each case breaks one part of a valid address. ID 10 is the first past the table. The input
    // and output scopes are known but hold no parameter, so they give InvalidParameter, while the
    // group scope itself is refused with InvalidScope.
    const Case cases[] = {
        {10, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidParameter},
        {0xFFFFFFFFu, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidParameter},
        {0, kAudioUnitScope_Input, 0, kAudioUnitErr_InvalidParameter},
        {0, kAudioUnitScope_Output, 0, kAudioUnitErr_InvalidParameter},
        {0, kAudioUnitScope_Global, 1, kAudioUnitErr_InvalidElement},
        {0, kAudioUnitScope_Group, 0, kAudioUnitErr_InvalidScope},
    };
    for (const Case& c : cases) {
        // -3 is neither the default nor the 0.9 set below, so any write by a refused get is
        // visible.
        AudioUnitParameterValue v = -3.0f;
        EXPECT_EQ(AudioUnitGetParameter(host.unit, c.id, c.scope, c.element, &v), c.result) << "get ID " << c.id;
        EXPECT_EQ(v, -3.0f) << "a refused get writes nothing";
        EXPECT_EQ(AudioUnitSetParameter(host.unit, c.id, c.scope, c.element, 0.9f, 0), c.result) << "set ID " << c.id;
    }
    // The refused sets all carried 0.9. A set that returned its error but stored the value anyway,
    // such as ID 0 in the input scope landing on global ID 0, would show here.
    for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id) EXPECT_EQ(host.parameter(id), 0.5f);
    // The address is valid, so the null destination is the only reason left to refuse.
    EXPECT_EQ(AudioUnitGetParameter(host.unit, 0, kAudioUnitScope_Global, 0, nullptr), kAudio_ParamError);
}

TEST_F(Parameters, TheListHoldsIDsZeroToNineInTheGlobalScopeOnly) {
    UInt32 size = 0;
    // Starts true, so the false expected below must come from the call.
    Boolean writable = true;
    ASSERT_EQ(AudioUnitGetPropertyInfo(host.unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                       &writable),
              noErr);
    EXPECT_EQ(size, 40u);
    EXPECT_FALSE(writable);
    // Two slots more than the ten IDs need: size goes in as the capacity, 48 bytes, and must come
    // back as the 40 written.
    AudioUnitParameterID ids[12] = {};
    size = sizeof ids;
    ASSERT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids, &size),
              noErr);
    ASSERT_EQ(size, 40u);
    for (UInt32 i = 0; i < UInt32(ferrowind::kParameterCount); ++i) EXPECT_EQ(ids[i], i);
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        // An empty list is a success of size 0, not an error. Starting from 99 proves that the
        // call wrote the zero.
        size = 99;
        EXPECT_EQ(AudioUnitGetPropertyInfo(host.unit, kAudioUnitProperty_ParameterList, scope, 0, &size, nullptr), noErr);
        EXPECT_EQ(size, 0u) << "scope " << scope;
    }
}

// What GetParameterInfo gives through the property dispatch, for a record
// that starts filled with a marker.
struct InfoResult {
    // Kept beside the record because a refused call can still write part of it.
    OSStatus result;
    AudioUnitParameterInfo info;
};

InfoResult parameterInfo(Host& host, AudioUnitScope scope, AudioUnitParameterID id) {
    InfoResult r{};
    // Must come before the call. Fields the effect does not write, pointers included, still hold
    // the marker afterwards and must not be followed.
    std::memset(&r.info, 0x5A, sizeof r.info);
    UInt32 size = sizeof r.info;
    // This property takes the parameter ID in the element argument.
    r.result = AudioUnitGetProperty(host.unit, kAudioUnitProperty_ParameterInfo, scope, id, &r.info, &size);
    return r;
}

TEST_F(Parameters, InfoGivesNameRangeDefaultAndFlags) {
    for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id) {
        const InfoResult r = parameterInfo(host, kAudioUnitScope_Global, id);
        ASSERT_EQ(r.result, noErr) << "ID " << id;
        EXPECT_STREQ(r.info.name, kParameterNames[id]) << "ID " << id;
        char cfText[52] = {};
        ASSERT_TRUE(CFStringGetCString(r.info.cfNameString, cfText, sizeof cfText, kCFStringEncodingUTF8));
        EXPECT_STREQ(cfText, kParameterNames[id]);
        // Compares the pointers, not the text: the same string object must come back on each call,
        // as the host is not told to release it.
        EXPECT_EQ(r.info.cfNameString, au::kParameterNameTable[id]) << "the constant itself, never released";
        EXPECT_EQ(r.info.unit, kAudioUnitParameterUnit_Generic);
        EXPECT_EQ(bitsOf(r.info.minValue), bitsOf(0.0f));
        EXPECT_EQ(bitsOf(r.info.maxValue), bitsOf(1.0f));
        EXPECT_EQ(bitsOf(r.info.defaultValue), bitsOf(0.5f));
        // 0xC8000000 is 0x80000000 (writable) + 0x40000000 (readable) + 0x08000000 (has a CFString
        // name). The bit that asks the host to release the name is clear.
        EXPECT_EQ(r.info.flags, 0xC8000000u) << "readable, writable, a name string the host does not release";
        // Fields the effect leaves alone keep what the host put there.
        const CFStringRef marker = [] {
            CFStringRef m;
            // Filled by bytes so that it matches the record's marker at any pointer size. It is
            // only compared, never used as a string.
            std::memset(&m, 0x5A, sizeof m);
            return m;
        }();
        EXPECT_EQ(r.info.unitName, marker);
        EXPECT_EQ(r.info.clumpID, 0x5A5A5A5Au);
    }
    // The loop compares with the name table and would follow any change made there; these literals
    // pin three names independently.
    EXPECT_STREQ(parameterInfo(host, kAudioUnitScope_Global, 5).info.name, "Crtical");
    EXPECT_STREQ(parameterInfo(host, kAudioUnitScope_Global, 6).info.name, "H Meat");
    EXPECT_STREQ(parameterInfo(host, kAudioUnitScope_Global, 7).info.name, "L Meat");
}

// Every parameter in the list is its row of the parameter table, whatever
// rows it has: the name, the unit, the range and the default.
// AudioUnitParameterInfo has no field for the row's description.
TEST_F(Parameters, InfosAreTheTablesRows) {
    AudioUnitParameterID ids[64] = {};
    UInt32 size = sizeof ids;
    ASSERT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids, &size),
              noErr);
    ASSERT_EQ(size, sizeof(AudioUnitParameterID) * UInt32(parameterCountIn(kAudioUnit)));
    for (UInt32 i = 0; i < size / sizeof(AudioUnitParameterID); ++i) {
        // The position in the list is turned into a table row, since the two need not be equal. A
        // negative row would index before the table, hence the ASSERT.
        const int row = parameterRowIn(kAudioUnit, i);
        ASSERT_GE(row, 0);
        const ParameterDefinition& p = kParameterTable[row];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(ids[i], p.id);
        const InfoResult r = parameterInfo(host, kAudioUnitScope_Global, ids[i]);
        ASSERT_EQ(r.result, noErr);
        EXPECT_STREQ(r.info.name, p.name);
        char cfText[52] = {};
        ASSERT_TRUE(CFStringGetCString(r.info.cfNameString, cfText, sizeof cfText, kCFStringEncodingUTF8));
        EXPECT_STREQ(cfText, p.name);
        // Any unit other than decibels and percent is expected to be reported as generic.
        const AudioUnitParameterUnit unit = p.unit == ParameterUnit::decibels ? kAudioUnitParameterUnit_Decibels
                                            : p.unit == ParameterUnit::percent ? kAudioUnitParameterUnit_Percent
                                                                               : kAudioUnitParameterUnit_Generic;
        EXPECT_EQ(r.info.unit, unit);
        EXPECT_EQ(bitsOf(r.info.minValue), bitsOf(p.minimum));
        EXPECT_EQ(bitsOf(r.info.maxValue), bitsOf(p.maximum));
        EXPECT_EQ(bitsOf(r.info.defaultValue), bitsOf(p.defaultValue));
        EXPECT_EQ(bitsOf(host.parameter(ids[i])), bitsOf(p.defaultValue)) << "a fresh instance holds the default";
    }
}

TEST_F(Parameters, InfoRefusalsStillSetTheTwoFlags) {
    struct Case {
        AudioUnitScope scope;
        AudioUnitParameterID id;
    };
    for (const Case& c : {Case{kAudioUnitScope_Global, 10}, Case{kAudioUnitScope_Input, 0},
                          Case{kAudioUnitScope_Output, 3}}) {
        const InfoResult r = parameterInfo(host, c.scope, c.id);
        EXPECT_EQ(r.result, kAudioUnitErr_InvalidParameter) << "scope " << c.scope << ", ID " << c.id;
        // This is the 0xC8000000 of a good record without the name bit 0x08000000. Flags alone
        // therefore do not show that a parameter exists; the result has to be checked.
        EXPECT_EQ(r.info.flags, 0xC0000000u);
        EXPECT_EQ(static_cast<unsigned char>(r.info.name[0]), 0x5Au) << "the name is left as it was";
    }
}

TEST_F(Parameters, NoParameterHasValueStrings) {
    // The first ID, the last and one past the end all get the same answer, so the refusal does not
    // depend on the ID.
    for (AudioUnitParameterID id : {0u, 9u, 10u}) {
        UInt32 size = 1234;
        EXPECT_EQ(AudioUnitGetPropertyInfo(host.unit, kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global,
                                           id, &size, nullptr),
                  kAudioUnitErr_InvalidProperty);
        CFArrayRef strings = nullptr;
        size = sizeof strings;
        EXPECT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, id,
                                       &strings, &size),
                  kAudioUnitErr_InvalidProperty);
        EXPECT_EQ(strings, nullptr);
    }
}

}  // namespace
}  // namespace ferrowind::testing

// The dispatcher as a whole: a sequence of host calls with any opcode, index,
// value and float argument, and pointers into a valid buffer (or null where
// the interface allows it), mixed with parameter calls at any index and
// blocks. Besides calls of raw words, the input can make calls of the values
// that mean something (small indices and values, the sample rates, the
// exact canDo texts and their near misses). Whatever the sequence, the
// record keeps its identity, every parameter stays within 0..1, an index
// outside 0..9 reads 0 and changes nothing, only the three texts the
// plug-in can do answer 1 to canDo, and the audio stays sound.
//
// Each call starts with a byte: 0xF0 and up a block, 0xE0 and up a parameter
// set at an index from -3 to 12, 0xD0 to 0xDF a call of meaningful values or
// a parameter call at any index, below that a dispatcher call of raw words.
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/parameter_table.h"
#include "fuzz_input.h"
#include "vst_fuzz_host.h"

using namespace ferrowind::fuzzing;
using ferrowind::testing::minimalHost;

namespace {

constexpr std::size_t kScratch = 1024;

// The texts canDo answers 1 to, then near misses (letter case, a prefix, a
// longer text, a space), texts hosts ask of effects, and texts for names.
constexpr const char* kTexts[] = {
    "plugAsChannelInsert", "plugAsSend",          "x2in2out",    "X2in2out",    "x2in2out ",
    "plugAsSen",           "plugAsSendX",         "plugasSend",  "",            "receiveVstMidiEvent",
    "receiveVstEvents",    "sendVstEvents",       "bypass",      "1in1out",     "2in2out",
    "offline",             "supportsViewDpiScaling", "Hell",     "0.5",         "a program name longer than the 24 characters",
};
constexpr int kCanDoTexts = 3;

// Sample rates and other float arguments worth passing.
constexpr float kFloats[] = {44100.0f, 48000.0f, 96000.0f, 8000.0f, 384000.0f, 0.0f,     -1.0f,
                             1.0f,     0.5f,     1e-30f,   3e38f,   __builtin_inff(), __builtin_nanf("")};

void checkIdentity(AEffect* e) {
    check(e->magic == kEffectMagic, "magic changed");
    check(e->numParams == 10 && e->numInputs == 2 && e->numOutputs == 2, "counts changed");
    check(e->flags == 0x1030, "flags changed", e->flags);
    check(e->uniqueID == fourCharCode('f', 'r', 'w', 'd'), "unique ID changed");
    for (int i = 0; i < ferrowind::kParameterCount; ++i) {
        const float v = e->getParameter(e, i);
        check(v >= 0.0f && v <= 1.0f, "parameter outside 0..1", v);
    }
}

std::array<float, 10> values(AEffect* e) {
    std::array<float, 10> v;
    for (int i = 0; i < ferrowind::kParameterCount; ++i) v[i] = e->getParameter(e, i);
    return v;
}

bool outsideParameters(VstInt32 index) { return index < 0 || index > 9; }

void processBlock(AEffect* e, FuzzInput& in) {
    const int frames = in.byte() % 65;
    const bool wide = (in.byte() & 1) != 0;
    // Full-scale input that is sometimes silent, sometimes not finite.
    const std::uint8_t kind = in.byte();
    auto sample = [&](int i) -> double {
        switch (kind % 4) {
            case 0: return 0.0;
            case 1: return (i % 2 != 0) ? 1.0 : -1.0;
            case 2: return i == 3 ? __builtin_nan("") : 0.5;
            default: return ((i * 37) % 200 - 100) / 100.0;
        }
    };
    if (wide) {
        double l[64], r[64];
        for (int i = 0; i < 64; ++i) l[i] = r[i] = sample(i);
        double* io[2] = {l, r};
        e->processDoubleReplacing(e, io, io, frames);
        checkOutput<double>({l, std::size_t(frames)}, "left");
        checkOutput<double>({r, std::size_t(frames)}, "right");
    } else {
        float l[64], r[64];
        for (int i = 0; i < 64; ++i) l[i] = r[i] = float(sample(i));
        float* io[2] = {l, r};
        e->processReplacing(e, io, io, frames);
        checkOutput<float>({l, std::size_t(frames)}, "left");
        checkOutput<float>({r, std::size_t(frames)}, "right");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AEffect* e = pluginEntry()(minimalHost);
    check(e != nullptr, "entry returned null");
    // The buffer the host's pointers point into: the fuzz input's own bytes,
    // always terminated, and a slot for the pointers some calls write back.
    std::vector<std::uint8_t> scratch(kScratch, 0);
    std::memcpy(scratch.data(), data, size < kScratch - 1 ? size : kScratch - 1);
    // Aligned, and large enough for any text the plug-in writes (65 bytes).
    void* slots[32] = {scratch.data(), scratch.data()};

    // One dispatcher call, its pointers made as a host makes them.
    auto call = [&](VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
        // Where the plug-in writes a pointer back, a host passes an aligned slot or null.
        if (opcode == effGetChunk || opcode == effEditGetRect || opcode == effGetSpeakerArrangement)
            ptr = ptr == nullptr ? nullptr : static_cast<void*>(slots);
        // Where the value is itself a pointer, a host passes a valid one or null.
        if (opcode == effGetSpeakerArrangement || opcode == effSetSpeakerArrangement)
            value = (index & 1) != 0 ? 0 : reinterpret_cast<VstIntPtr>(slots);
        // A host never claims more chunk bytes than it passes: none for a null block.
        if (opcode == effSetChunk) {
            if (ptr == nullptr) {
                value = 0;
            } else {
                value = VstIntPtr(std::uint32_t(value) % 256);
                ptr = scratch.data();
            }
        }
        const VstIntPtr answer = e->dispatcher(e, opcode, index, value, ptr, opt);
        scratch[kScratch - 1] = 0;
        std::memset(slots, 0, sizeof slots);
        slots[0] = slots[1] = scratch.data();
        return answer;
    };

    FuzzInput in(data, size);
    int calls = 0;
    while (in.more() && calls++ < 200) {
        const std::uint8_t what = in.byte();
        if (what >= 0xF0) {
            processBlock(e, in);
        } else if (what >= 0xE0) {
            float v;
            const std::uint32_t bits = in.littleEndianWord();
            std::memcpy(&v, &bits, 4);
            e->setParameter(e, VstInt32(in.littleEndianWord()) % 16 - 3, v);
        } else if (what >= 0xD8) {
            // A parameter call at any index; outside 0..9 it reads 0 and changes nothing.
            const VstInt32 index = VstInt32(in.littleEndianWord());
            const auto before = values(e);
            if ((what & 1) != 0) {
                float v;
                const std::uint32_t bits = in.littleEndianWord();
                std::memcpy(&v, &bits, 4);
                e->setParameter(e, index, v);
                if (outsideParameters(index)) check(values(e) == before, "a set outside 0..9 changed a value", index);
            } else if (outsideParameters(index)) {
                const float v = e->getParameter(e, index);
                check(v == 0.0f, "a parameter outside 0..9 did not read 0", index);
            }
            if ((what & 6) == 6) {
                // The old accumulating entry leaves the outputs as they were.
                float l[16], r[16];
                for (int i = 0; i < 16; ++i) l[i] = r[i] = float(i);
                float* io[2] = {l, r};
                e->process(e, io, io, 16);
                for (int i = 0; i < 16; ++i) check(l[i] == float(i) && r[i] == float(i), "process changed a sample", i);
            }
        } else if (what >= 0xD0) {
            // A call of meaningful values: small signed index and value, a
            // chosen float, and null, a text of the table, a slot or the scratch.
            const VstInt32 opcode = in.byte() % 96;
            if (opcode == effClose) continue;
            const VstInt32 index = static_cast<std::int8_t>(in.byte());
            const VstIntPtr value = static_cast<std::int8_t>(in.byte());
            const std::uint8_t pointerKind = in.byte();
            const float opt = kFloats[in.byte() % std::size(kFloats)];
            void* ptr = nullptr;
            const int text = (pointerKind >> 2) % int(std::size(kTexts));
            switch (pointerKind % 4) {
                case 1:
                    std::memset(scratch.data(), 0, 128);
                    std::memcpy(scratch.data(), kTexts[text], std::strlen(kTexts[text]));
                    ptr = scratch.data();
                    break;
                case 2: ptr = slots; break;
                case 3: ptr = scratch.data(); break;
                default: break;
            }
            const VstIntPtr answer = call(opcode, index, value, ptr, opt);
            if (opcode == effCanDo && pointerKind % 4 == 1)
                check(answer == (text < kCanDoTexts ? 1 : -1), "canDo answered wrongly for a table text", text);
        } else {
            const VstInt32 opcode = what % 96;
            if (opcode == effClose) continue;  // the sequence ends with it below
            const VstInt32 index = VstInt32(in.littleEndianWord());
            VstIntPtr value = VstIntPtr(VstInt32(in.littleEndianWord()));
            const std::uint8_t pointerKind = in.byte();
            std::uint32_t optBits = in.littleEndianWord();
            float opt;
            std::memcpy(&opt, &optBits, 4);
            void* ptr = nullptr;
            if (pointerKind % 3 == 1) ptr = scratch.data() + (pointerKind / 3) % 64;
            if (pointerKind % 3 == 2) ptr = slots;
            call(opcode, index, value, ptr, opt);
        }
        checkIdentity(e);
    }
    processBlock(e, in);
    const VstIntPtr closed = e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    check(closed == 1, "effClose did not answer 1", double(closed));
    return 0;
}

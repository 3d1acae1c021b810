// The dispatcher as a whole: a sequence of host calls with any opcode, index,
// value and float argument, and pointers into a valid buffer (or null), mixed
// with parameter calls and blocks. Whatever the sequence, the record keeps
// its identity, every parameter stays within 0..1 and the audio stays sound.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "vst_fuzz_host.h"

using namespace ferrowind::fuzzing;
using ferrowind::testing::minimalHost;

namespace {

constexpr std::size_t kScratch = 1024;

void checkIdentity(AEffect* e) {
    check(e->magic == kEffectMagic, "magic changed");
    check(e->numParams == 10 && e->numInputs == 2 && e->numOutputs == 2, "counts changed");
    check(e->flags == 0x1030, "flags changed", e->flags);
    check(e->uniqueID == fourCharCode('f', 'r', 'w', 'd'), "unique ID changed");
    for (int i = 0; i < 10; ++i) {
        const float v = e->getParameter(e, i);
        check(v >= 0.0f && v <= 1.0f, "parameter outside 0..1", v);
    }
}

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
            // Where the plug-in writes a pointer back, a host passes an aligned slot.
            if (opcode == effGetChunk || opcode == effEditGetRect || opcode == effGetSpeakerArrangement) ptr = slots;
            // Where the value is itself a pointer, a host passes a valid one.
            if (opcode == effGetSpeakerArrangement || opcode == effSetSpeakerArrangement)
                value = reinterpret_cast<VstIntPtr>(slots);
            // A host never claims more chunk bytes than it passes.
            if (opcode == effSetChunk) {
                if (ptr == nullptr) value &= 0x3F;
                else value = VstIntPtr(std::uint32_t(value) % 256);
                ptr = scratch.data();
            }
            e->dispatcher(e, opcode, index, value, ptr, opt);
            scratch[kScratch - 1] = 0;
            std::memset(slots, 0, sizeof slots);
            slots[0] = slots[1] = scratch.data();
        }
        checkIdentity(e);
    }
    processBlock(e, in);
    const VstIntPtr closed = e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    check(closed == 1, "effClose did not answer 1", double(closed));
    return 0;
}

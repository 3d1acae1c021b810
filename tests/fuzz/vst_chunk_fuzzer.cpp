// Any bytes a host or a preset file hands to effSetChunk, with any byte count
// up to what is really there. A chunk of fewer than 40 bytes changes nothing;
// a longer one sets each value limited into 0..1; processing stays sound.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/parameter_table.h"
#include "vst_fuzz_host.h"

using namespace ferrowind::fuzzing;
using ferrowind::testing::minimalHost;

namespace {

std::vector<float> chunkValues(AEffect* e) {
    void* data = nullptr;
    const VstIntPtr size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
    check(size == 40 && data != nullptr, "effGetChunk did not give 40 bytes", double(size));
    std::vector<float> v(10);
    std::memcpy(v.data(), data, 40);
    return v;
}

float limited(float v) {
    if (!(v >= 0.0f)) return 0.0f;
    return v <= 1.0f ? v : 1.0f;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AEffect* e = pluginEntry()(minimalHost);
    check(e != nullptr, "entry returned null");

    // The chunk sits in a block of exactly its own size, so a read past it is caught.
    std::vector<std::uint8_t> chunk(data, data + size);
    // The first byte, when there is one, may make the host claim fewer bytes than it has.
    VstIntPtr claimed = static_cast<VstIntPtr>(size);
    if (size > 0 && (data[0] & 0x80) != 0) claimed = static_cast<VstIntPtr>(data[0] & 0x7F) % (claimed + 1);
    const VstInt32 isPreset = size > 1 ? data[1] & 1 : 0;

    const std::vector<float> before = chunkValues(e);
    const VstIntPtr answer = e->dispatcher(e, effSetChunk, isPreset, claimed, chunk.empty() ? nullptr : chunk.data(), 0.0f);
    check(answer == 0, "effSetChunk answered non-zero", double(answer));
    const std::vector<float> after = chunkValues(e);

    for (int i = 0; i < ferrowind::kParameterCount; ++i) {
        if (claimed < 40) {
            check(sameBits(after[i], before[i]), "a short chunk changed a value", i);
        } else {
            float stored;
            std::memcpy(&stored, chunk.data() + 4 * i, 4);
            check(sameBits(after[i], limited(stored)), "value not restored as limited", i);
        }
        check(after[i] >= 0.0f && after[i] <= 1.0f, "value outside 0..1", after[i]);
        check(sameBits(e->getParameter(e, i), after[i]), "getParameter differs from the chunk", i);
    }

    float left[64], right[64];
    for (int i = 0; i < 64; ++i) {
        left[i] = (i % 7) * 0.25f - 0.75f;
        right[i] = -left[i];
    }
    float* io[2] = {left, right};
    e->processReplacing(e, io, io, 64);
    checkOutput<float>(left, "left");
    checkOutput<float>(right, "right");

    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    return 0;
}

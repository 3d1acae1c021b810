/*
 * Turns the control values into the saved state's bytes and back. On saving, stateValuesOf takes a
 * snapshot of the store and saveState encodes it. On loading, stateExtent tells a stream reader
 * how much to fetch, loadState decodes and limits the values, and storeBandValues puts the band
 * part into the store, leaving the added rows in the array for the caller. writeState, readState
 * and storeValues do the same for the band values alone. Nothing here keeps state between calls.
 */
#include "core/parameter_state.h"

#include <cstdint>
#include <cstring>

namespace ferrowind {
namespace {

// Built by shifts, so the result does not depend on the machine's byte order: bytes 0, 0, 0, 63
// give 0x3F000000, which floatAt turns into 0.5.
std::uint32_t wordAt(const unsigned char* bytes) {
    std::uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(bytes[b]) << (8 * b);
    return bits;
}

void putWord(unsigned char* bytes, std::uint32_t bits) {
    for (int b = 0; b < 4; ++b) bytes[b] = static_cast<unsigned char>(bits >> (8 * b));
}

float floatAt(const unsigned char* bytes) {
    const std::uint32_t bits = wordAt(bytes);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void putFloat(unsigned char* bytes, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    putWord(bytes, bits);
}

// Into the row's range, a NaN as its minimum; values within it bit for bit.
float limitToRow(const ParameterDefinition& row, float value) {
    // Negated so that a NaN, which fails every comparison, also ends at the minimum.
    if (!(value >= row.minimum)) return row.minimum;
    return value <= row.maximum ? value : row.maximum;
}

// Compares bits, not values: -0.0 against a default of 0.0 counts as changed and is saved.
bool atDefault(const ParameterDefinition& row, float value) {
    std::uint32_t a, b;
    std::memcpy(&a, &value, 4);
    std::memcpy(&b, &row.defaultValue, 4);
    return a == b;
}

}  // namespace

StateValues defaultStateValues() {
    StateValues values{};
    for (int i = 0; i < kParameterTableSize; ++i) values[i] = kParameterTable[i].defaultValue;
    return values;
}

StateValues stateValuesOf(const ParameterSet& parameters) {
    StateValues values = defaultStateValues();
    for (int i = 0; i < kParameterCount; ++i) values[i] = parameters.get(i);
    return values;
}

void storeBandValues(ParameterSet& parameters, const StateValues& values) {
    for (int i = 0; i < kParameterCount; ++i) parameters.set(i, values[i]);
}

std::size_t saveState(const StateValues& values, unsigned char (&out)[kMaxStateSize]) {
    for (int i = 0; i < kParameterCount; ++i) putFloat(out + 4 * i, values[i]);
    // Pairs start at byte 48, leaving room for the tag and count, which are known only after the
    // loop. Two changed controls give 48 + 16 = 64 bytes.
    std::size_t size = kStateSize + 8;
    std::uint32_t count = 0;
    for (int i = kParameterCount; i < kParameterTableSize; ++i) {
        if (atDefault(kParameterTable[i], values[i])) continue;
        putWord(out + size, kParameterTable[i].id);
        putFloat(out + size + 4, values[i]);
        size += 8;
        ++count;
    }
    if (count == 0) return kStateSize;
    std::memcpy(out + kStateSize, kStateTag, 4);
    putWord(out + kStateSize + 4, count);
    return size;
}

namespace {

bool tagged(std::span<const unsigned char> tail) {
    // The first three bytes name the extension; any version from 1 on keeps
    // the count and the pairs where they are.
    return tail.size() >= 4 && std::memcmp(tail.data(), kStateTag, 3) == 0 && tail[3] >= 1;
}

}  // namespace

std::size_t stateExtent(std::span<const unsigned char> head) {
    if (head.size() < kStateSize || !tagged(head.subspan(kStateSize))) return kStateSize;
    // Tagged, but the count is not all there yet.
    if (head.size() < kStateHeadSize) return kStateHeadSize;
    return kStateHeadSize + 8 * static_cast<std::size_t>(wordAt(head.data() + kStateSize + 4));
}

StateLoad loadState(std::span<const unsigned char> bytes, StateValues& values) {
    if (bytes.size() < kStateSize) return StateLoad::tooShort;
    // Decoded into a local copy, so a refusal further down leaves the caller's values untouched.
    StateValues loaded = defaultStateValues();
    for (int i = 0; i < kParameterCount; ++i) loaded[i] = limitParameter(floatAt(bytes.data() + 4 * i));
    const std::span<const unsigned char> tail = bytes.subspan(kStateSize);
    if (tagged(tail)) {
        if (tail.size() < 8) return StateLoad::malformed;
        const std::uint32_t count = wordAt(tail.data() + 4);
        // Dividing avoids the wrap that 8 * count could have; the size check above keeps the
        // subtraction from wrapping. A tail of 24 bytes holds at most 2 pairs.
        if (count > (tail.size() - 8) / 8) return StateLoad::malformed;
        for (std::uint32_t n = 0; n < count; ++n) {
            const unsigned char* pair = tail.data() + 8 + 8 * n;
            const int row = findParameterById(wordAt(pair));
            if (row < kParameterCount) continue;  // unknown, or a band row
            // When an ID occurs twice, the later pair wins.
            loaded[row] = limitToRow(kParameterTable[row], floatAt(pair + 4));
        }
    }
    values = loaded;
    return StateLoad::loaded;
}

void writeState(const ParameterSet& parameters, unsigned char (&bytes)[kStateSize]) {
    for (int i = 0; i < kParameterCount; ++i) putFloat(bytes + 4 * i, parameters.get(i));
}

ParameterValues readState(const unsigned char (&bytes)[kStateSize]) {
    ParameterValues values{};
    for (int i = 0; i < kParameterCount; ++i) values[i] = limitParameter(floatAt(bytes + 4 * i));
    return values;
}

void storeValues(ParameterSet& parameters, const ParameterValues& values) {
    for (int i = 0; i < kParameterCount; ++i) parameters.set(i, values[i]);
}

}  // namespace ferrowind

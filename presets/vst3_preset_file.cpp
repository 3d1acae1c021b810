/*
 * Builds and takes apart the bytes of a VST 3 preset file: a header, the chunks back to back, then
 * a list giving each chunk's ID, offset and size. The writer notes where each chunk begins as it
 * appends it, then patches the list's offset into the header. The reader goes from the header to
 * the list and on to the chunks, checking offsets and sizes against the file's length before
 * following them. Numbers are little-endian whatever the machine.
 */
#include "presets/vst3_preset_file.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace ferrowind::presets {

namespace {

// The fields follow one another: 4 bytes of ID and 4 of version, the class ID from 8 to 40, the
// list's offset from 40 to 48.
constexpr std::size_t kClassIdOffset = 8;
constexpr std::size_t kClassIdSize = 32;
constexpr std::size_t kListOffsetField = 40;
constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kEntrySize = 20;  // ID, offset (64 bits), size (64 bits)
constexpr std::int32_t kFormatVersion = 1;

void putBytes(std::vector<std::uint8_t>& out, const char* text, std::size_t size) {
    out.insert(out.end(), text, text + size);
}
void putLittle(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// Does no bounds check: the caller makes sure that at + size lies within bytes. Each byte is
// widened before the shift because shifts here reach 56, too far for an int.
std::uint64_t littleAt(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
    return value;
}
bool idAt(std::span<const std::uint8_t> bytes, std::size_t at, const char* id) {
    return std::memcmp(bytes.data() + at, id, 4) == 0;
}

// Info's attribute values come from the bank, whose reader turns away the
// characters XML would need escaped; a name is checked again here.
std::string attribute(const char* id, const std::string& value) {
    if (value.find_first_of("\"<>&") != std::string::npos)
        throw std::runtime_error("a preset's metadata may not hold \" < > or &: '" + value + "'");
    return std::string("  <Attr id=\"") + id + "\" value=\"" + value + "\" type=\"string\" flags=\"writeProtected\"/>\n";
}

}  // namespace

std::string classIdText(const vst3::Uid& id) {
    // Four words of eight zero-padded digits fill the 32 characters, plus the NUL: FUnknown's
    // identifier gives 0000000000000000C000000000000046.
    char text[kClassIdSize + 1];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", static_cast<unsigned>(id.l1), static_cast<unsigned>(id.l2),
                  static_cast<unsigned>(id.l3), static_cast<unsigned>(id.l4));
    return text;
}

std::string presetInfo(const std::string& name, const std::string& pluginName, const std::string& pluginCategory,
                       const std::string& musicalCategory) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n" + attribute("MediaType", "VstPreset") +
           attribute("PlugInName", pluginName) + attribute("PlugInCategory", pluginCategory) +
           attribute("Name", name) + attribute("MusicalCategory", musicalCategory) + "</MetaInfo>\n";
}

std::vector<std::uint8_t> writeVst3Preset(const Vst3PresetFile& preset) {
    if (preset.classId.size() != kClassIdSize) throw std::runtime_error("a class ID is 32 characters");
    // The header, its list offset filled in below.
    std::vector<std::uint8_t> out(kHeaderSize, 0);
    std::memcpy(out.data(), "VST3", 4);
    out[4] = static_cast<std::uint8_t>(kFormatVersion);
    std::memcpy(out.data() + kClassIdOffset, preset.classId.data(), kClassIdSize);

    struct Entry {
        const char* id;
        std::uint64_t offset, size;
    };
    std::vector<Entry> entries;
    // The offset is out.size() before the bytes go in: after a 100-byte "Comp" at 48, the next
    // chunk starts at 148.
    auto chunk = [&](const char* id, const void* data, std::size_t size) {
        entries.push_back({id, out.size(), size});
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    chunk("Comp", preset.component.data(), preset.component.size());
    // A controller state that is present but empty still gets an entry of size 0; an empty info
    // gets none.
    if (preset.controller) chunk("Cont", preset.controller->data(), preset.controller->size());
    if (!preset.info.empty()) chunk("Info", preset.info.data(), preset.info.size());

    const std::uint64_t list = out.size();
    // Overwrites the zeros reserved in the header, since putLittle can only append. With 300 bytes
    // of chunks the list is at 348, stored as 5C 01 and six zeros.
    for (int i = 0; i < 8; ++i) out[kListOffsetField + i] = static_cast<std::uint8_t>(list >> (8 * i));
    putBytes(out, "List", 4);
    putLittle(out, entries.size(), 4);
    for (const Entry& e : entries) {
        putBytes(out, e.id, 4);
        putLittle(out, e.offset, 8);
        putLittle(out, e.size, 8);
    }
    return out;
}

Vst3PresetFile readVst3Preset(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) throw std::runtime_error("shorter than a preset file's 48-byte header");
    if (!idAt(bytes, 0, "VST3")) throw std::runtime_error("does not start with 'VST3'");
    Vst3PresetFile preset;
    preset.classId.assign(reinterpret_cast<const char*>(bytes.data() + kClassIdOffset), kClassIdSize);
    const std::uint64_t list = littleAt(bytes, kListOffsetField, 8);
    // The order matters: the subtraction cannot wrap once list is known to be within the file. The
    // 8 bytes are the list's ID and count.
    if (list < kHeaderSize || list > bytes.size() || bytes.size() - list < 8)
        throw std::runtime_error("its chunk list's offset " + std::to_string(list) + " lies outside the file (" +
                                 std::to_string(bytes.size()) + " bytes)");
    if (!idAt(bytes, list, "List")) throw std::runtime_error("its chunk list does not start with 'List'");
    const std::uint64_t count = littleAt(bytes, list + 4, 4);
    // Counts the whole entries that fit: a 156-byte file with its list at 100 has room for (156 -
    // 100 - 8) / 20 = 2, so a count of 3 is refused.
    if (count > (bytes.size() - list - 8) / kEntrySize)
        throw std::runtime_error("its chunk list names " + std::to_string(count) + " chunks, more than the file holds");
    bool component = false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t entry = list + 8 + i * kEntrySize;
        const std::uint64_t offset = littleAt(bytes, entry + 4, 8);
        const std::uint64_t size = littleAt(bytes, entry + 12, 8);
        // Written as a subtraction because offset + size could wrap around 64 bits and pass for a
        // small number.
        if (offset > bytes.size() || size > bytes.size() - offset)
            throw std::runtime_error("chunk " + std::to_string(i) + " lies outside the file");
        const auto* data = bytes.data() + offset;
        // Chunks with other IDs are skipped, and if an ID occurs twice the later chunk replaces
        // the earlier.
        if (idAt(bytes, entry, "Comp")) {
            preset.component.assign(data, data + size);
            component = true;
        } else if (idAt(bytes, entry, "Cont")) {
            preset.controller.emplace(data, data + size);
        } else if (idAt(bytes, entry, "Info")) {
            preset.info.assign(reinterpret_cast<const char*>(data), size);
        }
    }
    // A flag, not a test for an empty component, because a "Comp" chunk of size 0 is accepted.
    if (!component) throw std::runtime_error("it has no 'Comp' chunk");
    return preset;
}

}  // namespace ferrowind::presets

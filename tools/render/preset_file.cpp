/*
 * Converts between VST 2 program and bank files and the Preset and ProgramBank structures. Reading
 * a file loads it whole and passes the bytes to parsePreset, which checks each size against the
 * real length before relying on it. A bank is a header followed by complete program records, so
 * the bank functions reuse parsePreset and serializePreset for each program. Malformed input ends
 * in a RenderError naming the file, never in a partly filled result.
 */
#include "tools/render/preset_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "tools/render/describe_id.h"
#include "tools/render/render_error.h"

namespace ferrowind::render {

namespace {

// Byte offsets; all fields are big-endian 32-bit words.
constexpr std::size_t kByteSizeOffset = 4;     // size of the rest of the file after this field
// Also the number of bytes that the size field leaves out: the magic and the size field itself.
// That is why the code adds kFormOffset to a stored size and subtracts it when writing one.
constexpr std::size_t kFormOffset = 8;         // 'FPCh', 'FxCk', or a bank's magic
// 12: the file format version, kFormatVersion; not checked on reading.
constexpr std::size_t kIdOffset = 16;
constexpr std::size_t kPluginVersionOffset = 20;
constexpr std::size_t kCountOffset = 24;
constexpr std::size_t kNameOffset = 28;
constexpr std::size_t kNameSize = 28;
constexpr std::size_t kHeaderSize = kNameOffset + kNameSize;  // 56: where the values or the chunk size start
// Four bytes of chunk size follow the header, so this applies to the chunk form only; parameter
// values start at kHeaderSize.
constexpr std::size_t kChunkOffset = kHeaderSize + 4;         // 60
constexpr VstInt32 kFormatVersion = 1;
// Far above any real program's state; keeps a stray large file out of memory.
constexpr off_t kLargestPreset = 64 << 20;

// Does no bounds check: the caller must know that at + 4 bytes exist. Each byte is widened to 32
// unsigned bits before shifting, so a high top byte cannot run into a sign bit. The bytes 00 00 01
// 02 give 258.
std::uint32_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}
VstInt32 intAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<VstInt32>(wordAt(bytes, at));
}

// Writes the highest byte first, the reverse of wordAt. The shift must be signed, as the loop ends
// when it goes from 0 to -8.
void putWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
}
void putInt(std::vector<std::uint8_t>& out, VstInt32 value) { putWord(out, static_cast<std::uint32_t>(value)); }

// The middle of an error sentence: sizes(68, 60) gives "68 bytes, but the file has 60", and the
// caller adds the words around it.
std::string sizes(std::size_t expected, std::size_t actual) {
    return std::to_string(expected) + " bytes, but the file has " + std::to_string(actual);
}

}  // namespace

// Each length check comes before the first read that depends on it, and their order also picks the
// message: a file that ends early is called truncated, one whose numbers disagree corrupt. The
// span must hold exactly one program, with nothing after it.
Preset parsePreset(std::span<const std::uint8_t> bytes, const std::string& where) {
    const std::string file = "preset " + inQuotes(where);
    if (bytes.size() < 4 || intAt(bytes, 0) != kPresetMagic)
        throw RenderError(file + " is not a VST preset: it does not start with 'CcnK'");
    if (bytes.size() < kFormOffset) throw RenderError(file + " is truncated: it ends inside its header");

    // Added in 64 bits, so a stored size near the 32-bit limit cannot wrap round to a small one. A
    // file of 68 bytes stores 60.
    const std::uint64_t declared = std::uint64_t{wordAt(bytes, kByteSizeOffset)} + kFormOffset;
    if (declared > bytes.size())
        throw RenderError(file + " is truncated: its header gives " +
                          sizes(static_cast<std::size_t>(declared), bytes.size()));
    if (declared < bytes.size())
        throw RenderError(file + " is corrupt: its sizes do not add up (its header gives " +
                          sizes(static_cast<std::size_t>(declared), bytes.size()) + ")");
    // Still needed after the size check: a file of 8 bytes with a stored size of 0 agrees with
    // itself but has no form word.
    if (bytes.size() < kFormOffset + 4) throw RenderError(file + " is truncated: it ends inside its header");

    const VstInt32 form = intAt(bytes, kFormOffset);
    // Banks are told apart before the full header is required, so a bank gets its own message.
    if (form == kBankChunkMagic || form == kBankParametersMagic)
        throw RenderError(file + " is a bank of programs (" + describeId(form) +
                          "), not a single program: only .fxp programs ('FPCh' or 'FxCk') can be loaded");
    if (form != kProgramChunkMagic && form != kProgramParametersMagic)
        throw RenderError(file + " is not a VST program: its kind is " + describeId(form) +
                          " instead of 'FPCh' or 'FxCk'");
    if (bytes.size() < kHeaderSize) throw RenderError(file + " is truncated: it ends inside its header");

    Preset preset;
    preset.form = form == kProgramChunkMagic ? PresetForm::Chunk : PresetForm::Parameters;
    preset.pluginId = intAt(bytes, kIdOffset);
    preset.pluginVersion = intAt(bytes, kPluginVersionOffset);
    preset.parameterCount = intAt(bytes, kCountOffset);
    const auto* name = reinterpret_cast<const char*>(bytes.data() + kNameOffset);
    // Reads at most 27 of the 28 bytes, so a name without a terminator still ends inside its
    // field.
    preset.programName.assign(name, strnlen(name, kNameSize - 1));

    if (preset.form == PresetForm::Chunk) {
        if (bytes.size() < kChunkOffset) throw RenderError(file + " is truncated: it ends before its chunk size");
        const VstInt32 chunkSize = intAt(bytes, kHeaderSize);
        // The sign is tested first, because a negative size cast to 64 bits would become huge. A
        // chunk of 100 bytes needs a file of exactly 160.
        if (chunkSize < 0 || kChunkOffset + static_cast<std::uint64_t>(chunkSize) != bytes.size())
            throw RenderError(file + " is corrupt: its sizes do not add up (its chunk size gives " +
                              sizes(kChunkOffset + static_cast<std::size_t>(std::max(chunkSize, 0)), bytes.size()) +
                              ")");
        preset.chunk.assign(bytes.begin() + kChunkOffset, bytes.end());
        return preset;
    }

    // Three parameters need 56 + 12 = 68 bytes. Once this holds, the reads in the loop below stay
    // inside the span.
    if (preset.parameterCount < 0 ||
        kHeaderSize + 4 * static_cast<std::uint64_t>(preset.parameterCount) != bytes.size())
        throw RenderError(file + " is corrupt: its sizes do not add up (" + std::to_string(preset.parameterCount) +
                          " parameters give " +
                          sizes(kHeaderSize + 4 * static_cast<std::size_t>(std::max(preset.parameterCount, 0)),
                                bytes.size()) +
                          ")");
    for (VstInt32 i = 0; i < preset.parameterCount; ++i) {
        const float value = std::bit_cast<float>(wordAt(bytes, kHeaderSize + 4 * static_cast<std::size_t>(i)));
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too.
        if (!(value >= 0.0f && value <= 1.0f))
            throw RenderError(file + " is corrupt: parameter " + std::to_string(i) +
                              " holds a value outside 0 to 1");
        preset.parameters.push_back(value);
    }
    return preset;
}

// Writes the fields in the order of the offsets above, so no line here can move without shifting
// the ones after it. For the parameter form, parameterCount must equal parameters.size(), or
// parsePreset will refuse the result.
std::vector<std::uint8_t> serializePreset(const Preset& preset) {
    std::vector<std::uint8_t> out;
    putInt(out, kPresetMagic);
    putInt(out, 0);  // the size, filled in below
    putInt(out, preset.form == PresetForm::Chunk ? kProgramChunkMagic : kProgramParametersMagic);
    putInt(out, kFormatVersion);
    putInt(out, preset.pluginId);
    putInt(out, preset.pluginVersion);
    putInt(out, preset.parameterCount);
    // Zero-padded, at least one terminator.
    const std::size_t nameLength = std::min(preset.programName.size(), kNameSize - 1);
    out.insert(out.end(), preset.programName.begin(), preset.programName.begin() + nameLength);
    out.insert(out.end(), kNameSize - nameLength, 0);
    if (preset.form == PresetForm::Chunk) {
        putInt(out, static_cast<VstInt32>(preset.chunk.size()));
        out.insert(out.end(), preset.chunk.begin(), preset.chunk.end());
    } else {
        for (float value : preset.parameters) putWord(out, std::bit_cast<std::uint32_t>(value));
    }
    // The size is known only now, so it is written over the placeholder byte by byte, highest
    // first.
    const auto rest = static_cast<std::uint32_t>(out.size() - kFormOffset);
    for (int i = 0; i < 4; ++i) out[kByteSizeOffset + i] = static_cast<std::uint8_t>(rest >> (24 - 8 * i));
    return out;
}

namespace {
constexpr std::size_t kBankCountOffset = 24;
constexpr std::size_t kBankReservedSize = 128;
// A bank has the count where a program has its parameter count, then reserved bytes in place of a
// name.
constexpr std::size_t kBankHeaderSize = kBankCountOffset + 4 + kBankReservedSize;  // 156
}  // namespace

// Each program is written as a full record with its own magic and size. Two programs of three
// parameters make 156 + 2 * 68 = 292 bytes, with 284 in the size field. The programs must carry
// the bank's plug-in ID, since parseProgramBank refuses others.
std::vector<std::uint8_t> serializeProgramBank(const ProgramBank& bank) {
    std::vector<std::uint8_t> out;
    putInt(out, kPresetMagic);
    putInt(out, 0);  // the size, filled in below
    putInt(out, kBankParametersMagic);
    putInt(out, kFormatVersion);
    putInt(out, bank.pluginId);
    putInt(out, bank.pluginVersion);
    putInt(out, static_cast<VstInt32>(bank.programs.size()));
    out.insert(out.end(), kBankReservedSize, 0);
    for (const Preset& program : bank.programs) {
        if (program.form != PresetForm::Parameters)
            throw RenderError("a bank's program " + inQuotes(program.programName) + " is not in the parameters form");
        const std::vector<std::uint8_t> bytes = serializePreset(program);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    const auto rest = static_cast<std::uint32_t>(out.size() - kFormOffset);
    for (int i = 0; i < 4; ++i) out[kByteSizeOffset + i] = static_cast<std::uint8_t>(rest >> (24 - 8 * i));
    return out;
}

// Walks the records by their own size fields, and accepts the bank only if the given count of
// programs ends exactly at the last byte.
ProgramBank parseProgramBank(std::span<const std::uint8_t> bytes, const std::string& where) {
    const std::string file = "bank " + inQuotes(where);
    if (bytes.size() < kBankHeaderSize || intAt(bytes, 0) != kPresetMagic)
        throw RenderError(file + " is not a VST bank: it is shorter than a bank's header or does not start with "
                                 "'CcnK'");
    if (std::uint64_t{wordAt(bytes, kByteSizeOffset)} + kFormOffset != bytes.size())
        throw RenderError(file + " is corrupt: its header gives " +
                          sizes(static_cast<std::size_t>(std::uint64_t{wordAt(bytes, kByteSizeOffset)} + kFormOffset),
                                bytes.size()));
    if (intAt(bytes, kFormOffset) != kBankParametersMagic)
        throw RenderError(file + " is not a bank of parameter programs: its kind is " +
                          describeId(intAt(bytes, kFormOffset)) + " instead of 'FxBk'");
    ProgramBank bank;
    bank.pluginId = intAt(bytes, kIdOffset);
    bank.pluginVersion = intAt(bytes, kPluginVersionOffset);
    const VstInt32 count = intAt(bytes, kBankCountOffset);
    if (count < 0) throw RenderError(file + " is corrupt: it holds " + std::to_string(count) + " programs");
    std::size_t at = kBankHeaderSize;
    for (VstInt32 i = 0; i < count; ++i) {
        // at never passes the end, because each size is checked before it is added, so this
        // subtraction cannot wrap. An overstated count stops here at the first program that is not
        // there.
        if (bytes.size() - at < kFormOffset)
            throw RenderError(file + " is truncated: it ends before program " + std::to_string(i));
        const std::uint64_t size = std::uint64_t{wordAt(bytes, at + kByteSizeOffset)} + kFormOffset;
        if (size > bytes.size() - at)
            throw RenderError(file + " is truncated: program " + std::to_string(i) + " passes its end");
        // The subspan is cut to the program's own stored size, so parsePreset can apply its
        // exact-length checks as it does to a file. The program number goes into the name that its
        // messages use.
        Preset program = parsePreset(bytes.subspan(at, static_cast<std::size_t>(size)),
                                     where + ", program " + std::to_string(i));
        if (program.form != PresetForm::Parameters || program.pluginId != bank.pluginId)
            throw RenderError(file + ": program " + std::to_string(i) +
                              " is not an 'FxCk' program of the bank's plug-in");
        bank.programs.push_back(std::move(program));
        at += static_cast<std::size_t>(size);
    }
    // A bank with a count of 0 must therefore be just its 156-byte header.
    if (at != bytes.size()) throw RenderError(file + " is corrupt: bytes follow its last program");
    return bank;
}

Preset readPresetFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw RenderError("cannot open preset " + inQuotes(path) + ": " + std::strerror(errno));
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the one read even if the path
    // is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        throw RenderError("preset " + inQuotes(path) + " is not a regular file");
    }
    if (info.st_size > kLargestPreset) {
        close(fd);
        throw RenderError("preset " + inQuotes(path) + " is too large to be a VST program");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // read may return fewer bytes than asked for, so the loop goes on until the size fstat gave is
    // reached. An empty file skips it and is turned down by parsePreset.
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        // A signal arrived before any data did; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is saved first because close may change it. A return of 0 means the file ended
            // before its expected size, which sets no errno, so EIO stands in.
            const int error = n < 0 ? errno : EIO;
            close(fd);
            throw RenderError("cannot read preset " + inQuotes(path) + ": " + std::strerror(error));
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return parsePreset(bytes, path);
}

}  // namespace ferrowind::render

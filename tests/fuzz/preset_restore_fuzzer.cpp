// The renderer's preset and parameter handling as a whole: a program file of
// any bytes read from disk (or a missing path, a directory, a file too large
// to be a program, one that reads shorter than its size), restored into a
// plug-in whose identity, parameter count, names and chunk support the input
// picks, with or without --force-preset; then --set lookups by name and index
// and the --list report.
//
// What must hold: a refused preset changes nothing in the plug-in; an
// accepted one arrives whole (every value, the chunk byte for byte, the
// name); what is captured afterwards writes to a file that reads back the
// same; every --set that is accepted sets the parameter it names; the
// listing has a line for every parameter.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_input.h"
#include "fuzz_probe.h"
#include "platform/vst2/opcodes.h"
#include "scratch_directory.h"
#include "tools/render/plugin_state.h"
#include "tools/render/preset_file.h"
#include "tools/render/render_error.h"

using namespace ferrowind::fuzzing;
using namespace ferrowind::render;

namespace {

// Where the preset comes from.
enum class Source { File, Missing, Directory, TooLarge, ShortRead };

struct Scratch {
    ScratchDirectory root{"ferrowind-preset"};
    std::filesystem::path file, missing, directory, tooLarge;
    // A regular file that reads shorter than the size it reports, where the
    // system has one (sysfs reports every attribute as 4096 bytes).
    std::string shortRead;
    ProbeIdentityProc setIdentity = nullptr;

    Scratch() {
        file = root.path() / "preset.fxp";
        missing = root.path() / "missing.fxp";
        directory = root.path() / "directory.fxp";
        tooLarge = root.path() / "large.fxp";
        std::filesystem::create_directory(directory);
        // Sparse: one byte over the largest program the renderer reads.
        const int fd = open(tooLarge.c_str(), O_CREAT | O_WRONLY, 0600);
        check(fd >= 0 && ftruncate(fd, (off_t{64} << 20) + 1) == 0, "large scratch file not made");
        close(fd);
        for (const char* candidate : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/devices/system/cpu/online",
                                      "/sys/kernel/profiling"}) {
            struct stat info {};
            if (stat(candidate, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && access(candidate, R_OK) == 0) {
                shortRead = candidate;
                break;
            }
        }
        // Held open, so every instance finds the library loaded.
        void* probe = dlopen(FERROWIND_FUZZ_PROBE, RTLD_NOW | RTLD_LOCAL);
        check(probe != nullptr, "probe plug-in not loadable");
        setIdentity = reinterpret_cast<ProbeIdentityProc>(dlsym(probe, "ferrowindFuzzProbeIdentity"));
        check(setIdentity != nullptr, "probe plug-in without its identity export");
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

std::int32_t wordAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    if (b.size() < at + 4) return 0;
    return static_cast<std::int32_t>((std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
                                     (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]});
}

void setName(char (&name)[kProbeNameSize], const std::string& text) {
    std::memset(name, 0, sizeof name);
    std::memcpy(name, text.data(), std::min(text.size(), sizeof name - 1));
}

// Parameter names in one of several patterns: unique, all alike, digits that
// are not their own index, empty, or differing only in letter case.
void nameParameters(ProbeIdentity& identity, std::uint8_t pattern) {
    for (int i = 0; i < identity.parameterCount; ++i) {
        std::string name;
        switch (pattern % 5) {
            case 0: name = "Param " + std::to_string(i); break;
            case 1: name = "Gain"; break;
            case 2: name = std::to_string(identity.parameterCount - 1 - i); break;
            case 3: break;
            default: name = (i % 2 != 0 ? "DRIVE " : "drive ") + std::to_string(i / 2); break;
        }
        setName(identity.names[i], name);
    }
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), 4 * a.size()) == 0);
}

// Two bytes, the first the more significant.
std::uint16_t halfWord(FuzzInput& in) {
    const std::uint16_t high = in.byte();
    return static_cast<std::uint16_t>(high << 8 | in.byte());
}

// What the plug-in holds, read back through the host's own interface.
struct Held {
    std::vector<float> values;
    std::optional<std::vector<std::uint8_t>> chunk;
    std::string programName;

    explicit Held(PluginInstance& plugin) : programName(plugin.programName()) {
        for (int i = 0; i < plugin.parameterCount(); ++i) values.push_back(plugin.parameter(i));
        if (plugin.hasChunks()) {
            try {
                chunk = plugin.chunk();
            } catch (const RenderError&) {
                // it gives none
            }
        }
    }
    bool operator==(const Held& other) const {
        return sameBits(values, other.values) && chunk == other.chunk && programName == other.programName;
    }
};

std::optional<Preset> read(Source source, const std::vector<std::uint8_t>& bytes) {
    Scratch& s = scratch();
    std::string path;
    switch (source) {
        case Source::File: {
            path = s.file.string();
            std::FILE* f = std::fopen(path.c_str(), "wb");
            check(f != nullptr, "scratch preset not written");
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            break;
        }
        case Source::Missing: path = s.missing.string(); break;
        case Source::Directory: path = s.directory.string(); break;
        case Source::TooLarge: path = s.tooLarge.string(); break;
        case Source::ShortRead: path = s.shortRead; break;
    }
    std::optional<Preset> fromFile;
    std::string error;
    try {
        fromFile = readPresetFile(path);
    } catch (const RenderError& e) {
        error = e.what();
        check(error.find(path) != std::string::npos, "a preset error that does not name its file");
    }
    if (source != Source::File) {
        check(!fromFile, "a preset read from a path that holds none");
        return std::nullopt;
    }
    // The file's reading adds nothing to parsing its bytes.
    try {
        const Preset parsed = parsePreset(bytes, path);
        check(fromFile && fromFile->chunk == parsed.chunk && fromFile->pluginId == parsed.pluginId &&
                  fromFile->parameterCount == parsed.parameterCount && fromFile->programName == parsed.programName,
              "the file read differs from its bytes parsed");
    } catch (const RenderError& e) {
        check(!fromFile && error == e.what(), "the file's error differs from its bytes'");
    }
    return fromFile;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scratch& s = scratch();
    FuzzInput in(data, size);
    const std::uint8_t where = in.byte();
    const std::uint8_t shape = in.byte();
    const std::int32_t otherId = static_cast<std::int32_t>(in.bigEndianWord());
    const std::uint16_t otherCount = halfWord(in);
    const std::uint8_t namePattern = in.byte();
    const std::uint8_t settingCount = in.byte() % 5;
    struct Setting {
        std::uint8_t how;
        std::uint16_t index;
        std::string raw;
        float value;
    };
    std::vector<Setting> settings;
    for (int i = 0; i < settingCount; ++i) {
        Setting setting{};
        setting.how = in.byte();
        setting.index = halfWord(in);
        const std::vector<std::uint8_t> raw = in.bytes(setting.how >> 4);
        setting.raw.assign(raw.begin(), raw.end());
        setting.value = static_cast<float>(in.byte()) / 255.0f;
        settings.push_back(setting);
    }
    const std::vector<std::uint8_t> bytes = in.rest();

    static constexpr Source kSources[8] = {Source::File,      Source::File,     Source::File,     Source::File,
                                           Source::Missing,   Source::Directory, Source::TooLarge, Source::ShortRead};
    Source source = kSources[where % 8];
    if (source == Source::ShortRead && s.shortRead.empty()) source = Source::File;

    // The plug-in: the preset's own ID and count, or others.
    static ProbeIdentity identity;
    identity.uniqueID = (shape & 0x01) != 0 ? otherId : wordAt(bytes, 16);
    identity.version = 1;
    const std::int32_t fileCount = wordAt(bytes, 24);
    identity.parameterCount = (shape & 0x02) == 0 && fileCount >= 0 && fileCount <= kProbeMaxParameters
                                  ? fileCount
                                  : otherCount % (kProbeMaxParameters + 1);
    identity.programChunks = (shape & 0x04) != 0;
    static constexpr int kChunkSizes[4] = {0, 4, 40, 200};
    identity.chunkSize = kChunkSizes[(shape >> 3) % 4];
    setName(identity.effectName, (shape & 0x20) != 0 ? "" : "Fuzz probe");
    // --force-preset: a chunk shorter than the plug-in's own is restored too.
    const bool force = (shape & 0x40) != 0;
    nameParameters(identity, namePattern);
    s.setIdentity(identity);

    const std::optional<Preset> preset = read(source, bytes);
    PluginInstance plugin(FERROWIND_FUZZ_PROBE);

    if (preset) {
        const Held before(plugin);
        bool restored = true;
        try {
            restorePreset(plugin, *preset, "fuzz.fxp", force);
        } catch (const RenderError&) {
            restored = false;
        }
        const Held after(plugin);
        if (!restored) {
            check(after == before, "a refused preset changed the plug-in");
        } else {
            check(preset->pluginId == identity.uniqueID, "restored another plug-in's preset");
            check(after.programName == preset->programName.substr(0, kVstMaxProgNameLen), "program name not restored");
            if (preset->form == PresetForm::Chunk) {
                check(identity.programChunks, "restored a chunk into a plug-in without chunks");
                check(force || preset->chunk.size() >= before.chunk.value_or(std::vector<std::uint8_t>{}).size(),
                      "restored a chunk shorter than the plug-in's own without --force-preset",
                      double(preset->chunk.size()));
                check(sameBits(after.values, before.values), "a chunk changed parameter values");
                // The probe keeps exactly what it is given; an empty chunk leaves it none to give.
                const std::optional<std::vector<std::uint8_t>> expected =
                    preset->chunk.empty() ? std::nullopt : std::optional(preset->chunk);
                check(after.chunk == expected, "the chunk did not arrive byte for byte", double(preset->chunk.size()));
            } else {
                check(preset->parameterCount == identity.parameterCount, "restored the wrong number of values");
                for (int i = 0; i < identity.parameterCount; ++i)
                    check(sameBits(after.values[i], preset->parameters[i]), "a value not restored", i);
            }
        }
    }

    // What is captured now saves to a file that reads back the same.
    try {
        const Preset captured = capturePreset(plugin);
        const std::vector<std::uint8_t> file = serializePreset(captured);
        const Preset reread = parsePreset(file, "captured.fxp");
        check(reread.form == captured.form && reread.pluginId == captured.pluginId &&
                  reread.parameterCount == captured.parameterCount && reread.chunk == captured.chunk &&
                  reread.programName == captured.programName.substr(0, 27),
              "a captured preset changed on a write and read");
        check(reread.parameters.size() == captured.parameters.size(), "captured values changed on a write and read");
        for (std::size_t i = 0; i < reread.parameters.size(); ++i)
            check(sameBits(reread.parameters[i], captured.parameters[i]), "a captured value changed", double(i));
    } catch (const RenderError&) {
        check(identity.programChunks, "a parameter plug-in's state could not be captured");
    }

    // --set by the exact name, by the name in other letter case, by a decimal
    // index (maybe out of range) or by any text.
    for (const Setting& setting : settings) {
        std::string name;
        const int count = identity.parameterCount;
        switch (setting.how % 4) {
            case 0: name = count > 0 ? identity.names[setting.index % count] : "Param 0"; break;
            case 1:
                name = count > 0 ? identity.names[setting.index % count] : "";
                for (char& c : name) c = static_cast<char>(c ^ ((c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? 0x20 : 0));
                break;
            case 2: name = std::to_string(static_cast<int>(setting.index) - 8); break;
            default: name = setting.raw; break;
        }
        int index = -1;
        try {
            index = findParameter(plugin, name);
        } catch (const RenderError&) {
            continue;
        }
        check(index >= 0 && index < count, "a parameter index outside the plug-in's", index);
        applySettings(plugin, {{name, setting.value}});
        check(sameBits(plugin.parameter(index), setting.value), "--set did not set the parameter it names", index);
    }

    char* listing = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&listing, &length);
    check(out != nullptr, "no memory stream");
    printListing(plugin, out);
    std::fclose(out);
    std::size_t lines = 0;
    for (std::size_t i = 0; i < length; ++i) lines += listing[i] == '\n';
    std::free(listing);
    check(lines == 12 + std::size_t(identity.parameterCount), "the listing lacks lines", double(lines));
    return 0;
}

/*
 * Refuses a run in which one file would serve two roles that cannot share it, such as an output
 * that is also the loaded preset, by throwing RenderError with the paths as they were given. Each
 * path is first turned into an identity that does not depend on its spelling, and the roles are
 * then compared pair by pair on those identities. Identities are a snapshot taken during the
 * check, so files created, replaced or relinked afterwards are not accounted for.
 */
#include "tools/render/file_roles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "tools/render/atomic_file.h"
#include "tools/render/render_error.h"

namespace ferrowind::render {

namespace {

// A file as the system knows it: device and inode where it exists (through
// symbolic links, as opening it would go), else the path it would be created
// at, with every directory on the way resolved.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;

    // An existing file never equals one still to be created. Two existing files match by device
    // and inode, so hard links to one file count as the same; 'path' stays empty for them and must
    // not be relied on.
    bool operator==(const FileIdentity& other) const {
        if (exists != other.exists) return false;
        return exists ? device == other.device && inode == other.inode : path == other.path;
    }
};

FileIdentity identify(const std::string& path) {
    namespace fs = std::filesystem;
    FileIdentity identity;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        return identity;
    }
    // Not there (yet): where it would be created, a dangling link followed.
    std::string target = path;
    try {
        // stat also fails on a link whose target does not exist yet. Following the link lets it
        // match another argument that names the target directly.
        target = linkTarget(path);
    } catch (const RenderError&) {
        // A link that names no file: checked where it is written.
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(target, error);
    // weakly_canonical resolves the part of the path that exists and accepts a missing rest, which
    // plain canonical would reject. If it fails, the absolute path is compared instead.
    const fs::path resolved = error ? fs::path(target) : fs::weakly_canonical(absolute, error);
    identity.path = (error ? absolute : resolved).lexically_normal().string();
    return identity;
}

// Keeps the path as given for the messages, beside the identity used for comparing.
struct Role {
    std::string path;
    FileIdentity identity;
};

std::vector<Role> rolesOf(const std::vector<std::string>& paths) {
    std::vector<Role> roles;
    for (const auto& path : paths) roles.push_back({path, identify(path)});
    return roles;
}

FileIdentity identifyDescriptor(int fd) {
    FileIdentity identity;
    struct stat info {};
    // Terminals, pipes, devices and closed descriptors come back with 'exists' false, as they hold
    // no file contents to overwrite. Callers must test 'exists' before taking a match as
    // meaningful.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return identity;
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
}

// A file the run reads and must not write: its role as the messages name it.
struct ReadFile {
    const char* role;    // "preset", "plug-in"
    const char* option;  // "--load-preset", "--plugin"
    std::string path;
    FileIdentity identity;
};

// Standard output must not be a file the run reads: text or audio written
// there would land on it (1<> FILE writes over it in place, >> appends).
void checkStandardOutput(const RunFiles& files, const std::vector<Role>& inputs, const std::vector<ReadFile>& reads) {
    const FileIdentity output = identifyDescriptor(STDOUT_FILENO);
    if (!output.exists) return;
    auto refuse = [](const std::string& what) {
        throw RenderError("standard output is " + what + ": send it elsewhere");
    };
    // Standard input counts only when the run reads it; otherwise sharing a file with standard
    // output does no harm.
    if (files.standardInput && identifyDescriptor(STDIN_FILENO) == output)
        refuse("the file standard input reads");
    for (const auto& input : inputs)
        if (input.identity == output) refuse("the input file " + inQuotes(input.path));
    for (const auto& read : reads)
        if (read.identity == output) refuse(std::string("the ") + read.role + " file " + inQuotes(read.path));
}

}  // namespace

void checkFileRoles(const RunFiles& files, bool overwriteInput, bool force) {
    for (const auto& output : files.outputs) checkReplaceable(output, force);
    if (!files.preset.empty()) checkReplaceable(files.preset, force);
    const std::vector<Role> inputs = rolesOf(files.inputs);
    const std::vector<Role> outputs = rolesOf(files.outputs);
    std::vector<ReadFile> reads;
    if (!files.loadedPreset.empty())
        reads.push_back({"preset", "--load-preset", files.loadedPreset, identify(files.loadedPreset)});
    if (!files.plugin.empty()) reads.push_back({"plug-in", "--plugin", files.plugin, identify(files.plugin)});
    checkStandardOutput(files, inputs, reads);
    if (!files.preset.empty()) {
        const FileIdentity preset = identify(files.preset);
        auto refuse = [&](const std::string& role, const std::string& path) {
            throw RenderError("--save-preset " + inQuotes(files.preset) + " names the " + role + " file " +
                              inQuotes(path) + ": give the preset a file of its own");
        };
        // overwriteInput is not consulted here: it lets audio replace its own input, never a
        // preset.
        for (const auto& input : inputs)
            if (input.identity == preset) refuse("input", input.path);
        for (const auto& output : outputs)
            if (output.identity == preset) refuse("output", output.path);
        for (const auto& read : reads)
            if (read.identity == preset) refuse(read.role, read.path);
    }
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        for (const auto& read : reads)
            if (outputs[o].identity == read.identity)
                throw RenderError("the output " + inQuotes(outputs[o].path) + " is the " + read.role + " file " +
                                  inQuotes(read.path) + " of " + read.option + ": give another output");
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (!(outputs[o].identity == inputs[i].identity)) continue;
            // Position pairs an output with its input, so with several inputs the two lists must
            // run in the same order. Output 0 may replace input 0 when asked to, but output 0
            // matching input 1 is refused even then.
            if (o == i && overwriteInput) continue;
            if (inputs.size() == 1)
                throw RenderError("the output " + inQuotes(outputs[o].path) + " is the input file " +
                                  inQuotes(inputs[i].path) +
                                  ": give another output, or --overwrite-input to replace the input");
            throw RenderError("the output " + inQuotes(outputs[o].path) + " of " + inQuotes(inputs[o].path) +
                              " is the input file " + inQuotes(inputs[i].path) +
                              (o == i ? ": give --suffix or another --out-dir, or --overwrite-input to replace "
                                        "the inputs"
                                      : ", which another file of the batch would replace while it is read"));
        }
        // Looking only at earlier outputs tests each pair once. For a/x.wav and b/x.wav both going
        // to out/x.wav, the clash is found at o = 1, other = 0.
        for (std::size_t other = 0; other < o; ++other) {
            if (!(outputs[other].identity == outputs[o].identity)) continue;
            // Unequal counts mean the outputs do not pair with inputs, so inputs[o] may not exist
            // and the message names the outputs alone.
            if (inputs.size() != outputs.size())
                throw RenderError("the outputs " + inQuotes(outputs[other].path) + " and " +
                                  inQuotes(outputs[o].path) + " are the same file");
            throw RenderError(inQuotes(inputs[other].path) + " and " + inQuotes(inputs[o].path) +
                              " would both be written to " + inQuotes(outputs[o].path));
        }
    }
}

}  // namespace ferrowind::render

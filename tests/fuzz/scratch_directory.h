// A directory of the fuzzer's own under the system's temporary directory,
// made when the fuzzer starts and removed with everything in it when the
// process ends normally (a crash leaves it for the post-mortem).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz_checks.h"

namespace ferrowind::fuzzing {

class ScratchDirectory {
public:
    explicit ScratchDirectory(const char* prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        check(mkdtemp(pattern.data()) != nullptr, "no scratch directory");
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace ferrowind::fuzzing

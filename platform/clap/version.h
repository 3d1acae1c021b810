// The interface version each side states in its entry, descriptor and host
// records, and the one rule for comparing them.
#pragma once

#include "platform/clap/abi.h"

namespace ferrowind::clap {

struct clap_version {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};
using clap_version_t = clap_version;

// The revision of the interface these definitions describe.
inline constexpr std::uint32_t CLAP_VERSION_MAJOR = 1;
inline constexpr std::uint32_t CLAP_VERSION_MINOR = 2;
inline constexpr std::uint32_t CLAP_VERSION_REVISION = 10;
inline constexpr clap_version CLAP_VERSION = {CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION};

// Any 1.x peer works with any other; 0.x were development versions.
constexpr bool clap_version_is_compatible(const clap_version& v) { return v.major >= 1; }

static_assert(sizeof(clap_version) == 12 && alignof(clap_version) == 4);
static_assert(offsetof(clap_version, minor) == 4 && offsetof(clap_version, revision) == 8);

}  // namespace ferrowind::clap

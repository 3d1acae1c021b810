// The host's byte streams for saving and loading state. A call may move fewer
// bytes than asked, so both sides loop.
#pragma once

#include "platform/clap/abi.h"

namespace ferrowind::clap {

struct clap_istream {
    void* ctx;  // the host's own
    // Bytes read (> 0), 0 at the end of the stream, -1 on an error.
    std::int64_t(CLAP_ABI* read)(const clap_istream* stream, void* buffer, std::uint64_t size);
};
using clap_istream_t = clap_istream;

struct clap_ostream {
    void* ctx;
    // Bytes written (possibly fewer than asked), -1 on an error.
    std::int64_t(CLAP_ABI* write)(const clap_ostream* stream, const void* buffer, std::uint64_t size);
};
using clap_ostream_t = clap_ostream;

static_assert(sizeof(clap_istream) == layout::pointers(2) && offsetof(clap_istream, read) == layout::pointers(1));
static_assert(sizeof(clap_ostream) == layout::pointers(2) && offsetof(clap_ostream, write) == layout::pointers(1));

}  // namespace ferrowind::clap

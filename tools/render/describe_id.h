// A 32-bit identifier (a plug-in's unique ID, a record's magic, a file's
// kind) as the renderer's messages and listing show it.
#pragma once

#include <cstdint>
#include <string>

namespace ferrowind::render {

// A four-character code as 'abcd' (0x61626364), or only the number when
// its bytes are not all printable.
std::string describeId(std::int32_t id);

}  // namespace ferrowind::render

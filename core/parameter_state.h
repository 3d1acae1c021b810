// The plug-in's saved state, the same bytes in every format: the ten values as
// little-endian 32-bit floats in index order, 40 bytes, no header. A state
// written by one format means the same in every other.
#pragma once

#include <cstddef>

#include "core/parameters.h"

namespace ferrowind {

inline constexpr std::size_t kStateSize = 4 * kParameterCount;

// [control thread] Reads each value once, in index order.
void writeState(const ParameterSet& parameters, unsigned char (&bytes)[kStateSize]);

// The values a state holds, each limited to 0..1 (a NaN as 0), as a restore
// stores them.
ParameterValues readState(const unsigned char (&bytes)[kStateSize]);

// [control thread] Stores all ten, in index order.
void storeValues(ParameterSet& parameters, const ParameterValues& values);

}  // namespace ferrowind

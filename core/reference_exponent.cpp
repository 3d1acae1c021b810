// Built on the baseline like the reference processor: the wavefront
// processors' one call into the reference's scalar code, for the rare value
// that rounds to a subnormal float, whose frexpf exponent each C library finds
// in its own way (and which denormals-are-zero may change).
#include "core/noise.h"
#include "core/simd_processors.h"

namespace ferrowind {

int referenceFloatExponent(double x) { return floatExponent(x); }

}  // namespace ferrowind

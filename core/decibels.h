// Levels in decibels as amplitude factors: the one definition that the
// plug-in's input trim and output level and the renderer's --input-gain and
// --gain all use, so that a level set in one gives the same bits in another.
//
// The factor is worked out from IEEE double additions and multiplications
// alone, in a fixed order, rather than by the C library's pow: each C library
// (and glibc's x87 form on 32-bit x86) rounds pow in its own way, and every
// target must give the same bits. It is within a few units in the last place
// of 10^(dB/20), and exactly 1 at 0 dB. [any thread] Allocates nothing.
#pragma once

namespace ferrowind {

// 10^(decibels / 20); 0 for minus infinity or anything below -2000 dB, plus
// infinity above +2000 dB; NaN gives NaN.
double decibelsToFactor(double decibels);

}  // namespace ferrowind

// What the CPU this process runs on can execute, asked once.
#pragma once

namespace ferrowind {

// [any thread] True when the CPU has AVX2 and the operating system saves the
// ymm registers across context switches (OSXSAVE set, XCR0 bits 1 and 2).
// FMA is not needed: the processors never fuse.
bool cpuRunsAvx2();

// [any thread] True when the CPU has AVX2 and AVX-512 F, BW, DQ and VL, and
// the operating system saves the whole 512-bit state: XCR0 bits 1 and 2 as
// for AVX2, 5 (the opmask registers), 6 (the upper halves of zmm0 to zmm15)
// and 7 (zmm16 to zmm31).
bool cpuRunsAvx512();

}  // namespace ferrowind

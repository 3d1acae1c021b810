// What the CPU this process runs on can execute, asked once.
#pragma once

namespace ferrowind {

// [any thread] True when the CPU has AVX2 and the operating system saves the
// ymm registers across context switches (OSXSAVE set, XCR0 bits 1 and 2).
// FMA is not needed: the processors never fuse.
bool cpuRunsAvx2();

}  // namespace ferrowind

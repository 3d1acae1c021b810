// What the processor this process runs on can execute, asked once.
#pragma once

namespace ferrowind {

// [any thread] True when the processor has AVX2 and the operating system saves
// the ymm registers across context switches (OSXSAVE set, XCR0 bits 1 and 2).
// FMA is not needed: the kernels never fuse.
bool processorRunsAvx2();

}  // namespace ferrowind

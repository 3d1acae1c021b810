#include "core/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace ferrowind {
namespace {

#if defined(__x86_64__) || defined(__i386__)
// The state components the operating system saves (XCR0's low word), or 0
// where it does not say (no OSXSAVE, or no AVX at all).
unsigned savedState() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return 0;
    __cpuid(1, eax, ebx, ecx, edx);
    const bool osxsave = (ecx & (1u << 27)) != 0;
    const bool avx = (ecx & (1u << 28)) != 0;
    if (!osxsave || !avx) return 0;
    // xgetbv exists once OSXSAVE is set.
    unsigned xcr0 = 0, xcr0High = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    return xcr0;
}

// The extended features (leaf 7, subleaf 0) in ebx; 0 where the leaf is missing.
unsigned extendedFeatures() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return 0;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return ebx;
}

bool all(unsigned value, unsigned bits) { return (value & bits) == bits; }
#endif

}  // namespace

bool cpuRunsAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    // xmm and ymm state; AVX2 is leaf 7's ebx bit 5.
    return all(savedState(), 0x6u) && all(extendedFeatures(), 1u << 5);
#else
    return false;
#endif
}

bool cpuRunsAvx512() {
#if defined(__x86_64__) || defined(__i386__)
    // xmm, ymm, opmask, zmm0-15 upper halves and zmm16-31; in leaf 7's ebx
    // AVX2 (bit 5), AVX-512 F (16), DQ (17), BW (30) and VL (31).
    constexpr unsigned kFeatures = (1u << 5) | (1u << 16) | (1u << 17) | (1u << 30) | (1u << 31);
    return all(savedState(), 0xe6u) && all(extendedFeatures(), kFeatures);
#else
    return false;
#endif
}

}  // namespace ferrowind

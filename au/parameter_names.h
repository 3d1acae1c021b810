// The parameters' names as the Audio Unit presents them: constant strings,
// fixed for the life of the process and never released, in ID order 0..9.
#pragma once

#include <array>

#include "core/parameters.h"
#include "platform/coreaudio/core_foundation.h"

inline constexpr CFStringRef kParameterAName = CFSTR("Hell");
inline constexpr CFStringRef kParameterBName = CFSTR("Fizz");
inline constexpr CFStringRef kParameterCName = CFSTR("Pick");
inline constexpr CFStringRef kParameterDName = CFSTR("Satan");
inline constexpr CFStringRef kParameterEName = CFSTR("Danger");
inline constexpr CFStringRef kParameterFName = CFSTR("Crtical");
inline constexpr CFStringRef kParameterGName = CFSTR("H Meat");
inline constexpr CFStringRef kParameterHName = CFSTR("L Meat");
inline constexpr CFStringRef kParameterIName = CFSTR("Swing");
inline constexpr CFStringRef kParameterJName = CFSTR("Rarely");

inline constexpr std::array<CFStringRef, ferrowind::kParameterCount> kParameterNameTable = {
    kParameterAName, kParameterBName, kParameterCName, kParameterDName, kParameterEName,
    kParameterFName, kParameterGName, kParameterHName, kParameterIName, kParameterJName};

// Stands in for the Mac result codes on this platform: the general ones and
// the Component Manager's, with their public values.
#pragma once

#include "platform/coreaudio/mac_types.h"

inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus kAudio_UnimplementedError = -4;
inline constexpr OSStatus kAudio_FileNotFoundError = -43;
inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus kAudio_ParamError = -50;
inline constexpr OSStatus memFullErr = -108;
inline constexpr OSStatus kAudio_MemFullError = -108;

inline constexpr OSStatus badComponentInstance = static_cast<OSStatus>(0x80008001u);
inline constexpr OSStatus badComponentSelector = static_cast<OSStatus>(0x80008002u);
inline constexpr OSStatus invalidComponentID = -3000;
inline constexpr OSStatus validInstancesExist = -3001;
inline constexpr OSStatus componentNotCaptured = -3002;
inline constexpr OSStatus componentDontRegister = -3003;
inline constexpr OSStatus unresolvedComponentDLLErr = -3004;
inline constexpr OSStatus retryComponentRegistrationErr = -3005;

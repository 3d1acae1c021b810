// Stands in for the Core Audio base types on this platform: stream formats,
// buffer lists and time stamps, with their public field order and values.
#pragma once

#include <cstddef>

#include "platform/coreaudio/mac_types.h"

using AudioFormatID = UInt32;
using AudioFormatFlags = UInt32;

inline constexpr AudioFormatID kAudioFormatLinearPCM = FourCharCodeOf("lpcm");

inline constexpr AudioFormatFlags kAudioFormatFlagIsFloat = 1u << 0;
inline constexpr AudioFormatFlags kAudioFormatFlagIsBigEndian = 1u << 1;
inline constexpr AudioFormatFlags kAudioFormatFlagIsSignedInteger = 1u << 2;
inline constexpr AudioFormatFlags kAudioFormatFlagIsPacked = 1u << 3;
inline constexpr AudioFormatFlags kAudioFormatFlagIsAlignedHigh = 1u << 4;
inline constexpr AudioFormatFlags kAudioFormatFlagIsNonInterleaved = 1u << 5;
inline constexpr AudioFormatFlags kAudioFormatFlagIsNonMixable = 1u << 6;
inline constexpr AudioFormatFlags kAudioFormatFlagsAreAllClear = 1u << 31;
// Contributes no bit to the combinations below; it only states the byte order. A big-endian
// platform would need kAudioFormatFlagIsBigEndian here.
inline constexpr AudioFormatFlags kAudioFormatFlagsNativeEndian = 0;  // x86 is little-endian
inline constexpr AudioFormatFlags kAudioFormatFlagsNativeFloatPacked =
    kAudioFormatFlagIsFloat | kAudioFormatFlagsNativeEndian | kAudioFormatFlagIsPacked;
inline constexpr AudioFormatFlags kAudioFormatFlagsCanonical = kAudioFormatFlagsNativeFloatPacked;
// Float 0x01, packed 0x08 and non-interleaved 0x20 add up to 0x29. The last bit is the only
// difference from the canonical flags, 0x09, and means one buffer per channel.
inline constexpr AudioFormatFlags kAudioFormatFlagsAudioUnitCanonical =
    kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved;
static_assert(kAudioFormatFlagsAudioUnitCanonical == 0x29);

// A wildcard where a rate is expected, not a rate to compute with.
inline constexpr Float64 kAudioStreamAnyRate = 0.0;

// For linear PCM the sizes have to agree with each other. Interleaved 32-bit float stereo has 8
// bytes per frame, 1 frame per packet and so 8 bytes per packet. Non-interleaved, the byte counts
// describe one channel's buffer, 4 and 4, while mChannelsPerFrame stays 2.
struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};

// mData holds mDataByteSize bytes of mNumberChannels interleaved channels.
struct AudioBuffer {
    UInt32 mNumberChannels;
    // In bytes, not frames: 512 frames of 32-bit samples take 2048 bytes for one channel and 4096
    // for two interleaved ones.
    UInt32 mDataByteSize;
    void* mData;
};

// Declared with one buffer; lists of n buffers are allocated with room for n.
struct AudioBufferList {
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];
};

// Bytes of a list with room for `buffers` buffers.
constexpr std::size_t AudioBufferListSize(UInt32 buffers) {
    // Counts from the offset of mBuffers, so padding before the array is included. Zero buffers
    // are sized as one, which keeps the result from falling below the declared struct. On x86-64,
    // two buffers need 8 + 2 * 16 = 40 bytes.
    return offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * (buffers == 0 ? 1 : buffers);
}

struct SMPTETime {
    SInt16 mSubframes;
    SInt16 mSubframeDivisor;
    UInt32 mCounter;
    UInt32 mType;
    UInt32 mFlags;
    SInt16 mHours;
    SInt16 mMinutes;
    SInt16 mSeconds;
    SInt16 mFrames;
};

inline constexpr UInt32 kSMPTETimeValid = 1u << 0;
inline constexpr UInt32 kSMPTETimeRunning = 1u << 1;

// mFlags tells which of the other fields hold a value; a reader has to test the matching bit
// before using one.
struct AudioTimeStamp {
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    SMPTETime mSMPTETime;
    UInt32 mFlags;
    UInt32 mReserved;
};

inline constexpr UInt32 kAudioTimeStampSampleTimeValid = 1u << 0;
inline constexpr UInt32 kAudioTimeStampHostTimeValid = 1u << 1;
inline constexpr UInt32 kAudioTimeStampRateScalarValid = 1u << 2;
inline constexpr UInt32 kAudioTimeStampWordClockTimeValid = 1u << 3;
inline constexpr UInt32 kAudioTimeStampSMPTETimeValid = 1u << 4;
// Both bits together, 0x03. Test it by comparing the masked flags with the whole value, since a
// nonzero result could come from one bit alone.
inline constexpr UInt32 kAudioTimeStampSampleHostTimeValid =
    kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid;

#if defined(__x86_64__)
// These layouts are shared in memory with separately built code, so a reordered or resized field
// has to stop the build. The numbers hold for 8-byte pointers, hence the x86-64 condition. Here 8
// bytes of rate and eight 4-byte fields make 40.
static_assert(sizeof(AudioStreamBasicDescription) == 40);
static_assert(offsetof(AudioStreamBasicDescription, mSampleRate) == 0);
static_assert(offsetof(AudioStreamBasicDescription, mFormatID) == 8);
static_assert(offsetof(AudioStreamBasicDescription, mFormatFlags) == 12);
static_assert(offsetof(AudioStreamBasicDescription, mBytesPerPacket) == 16);
static_assert(offsetof(AudioStreamBasicDescription, mFramesPerPacket) == 20);
static_assert(offsetof(AudioStreamBasicDescription, mBytesPerFrame) == 24);
static_assert(offsetof(AudioStreamBasicDescription, mChannelsPerFrame) == 28);
static_assert(offsetof(AudioStreamBasicDescription, mBitsPerChannel) == 32);
static_assert(offsetof(AudioStreamBasicDescription, mReserved) == 36);

static_assert(sizeof(AudioBuffer) == 16);
static_assert(offsetof(AudioBuffer, mNumberChannels) == 0);
static_assert(offsetof(AudioBuffer, mDataByteSize) == 4);
static_assert(offsetof(AudioBuffer, mData) == 8);

// The 4-byte count is followed by 4 bytes of padding, because the pointer inside AudioBuffer needs
// 8-byte alignment; that puts mBuffers at 8.
static_assert(sizeof(AudioBufferList) == 24);
static_assert(offsetof(AudioBufferList, mNumberBuffers) == 0);
static_assert(offsetof(AudioBufferList, mBuffers) == 8);
static_assert(AudioBufferListSize(2) == 8 + 16 * 2);

// Two 2-byte fields, three 4-byte ones and four more 2-byte ones fill 24 bytes with no padding.
static_assert(sizeof(SMPTETime) == 24);
static_assert(offsetof(SMPTETime, mSubframes) == 0);
static_assert(offsetof(SMPTETime, mSubframeDivisor) == 2);
static_assert(offsetof(SMPTETime, mCounter) == 4);
static_assert(offsetof(SMPTETime, mType) == 8);
static_assert(offsetof(SMPTETime, mFlags) == 12);
static_assert(offsetof(SMPTETime, mHours) == 16);
static_assert(offsetof(SMPTETime, mMinutes) == 18);
static_assert(offsetof(SMPTETime, mSeconds) == 20);
static_assert(offsetof(SMPTETime, mFrames) == 22);

// Four 8-byte fields, the 24 bytes of SMPTETime and two 4-byte fields: 32 + 24 + 8 = 64.
static_assert(sizeof(AudioTimeStamp) == 64);
static_assert(offsetof(AudioTimeStamp, mSampleTime) == 0);
static_assert(offsetof(AudioTimeStamp, mHostTime) == 8);
static_assert(offsetof(AudioTimeStamp, mRateScalar) == 16);
static_assert(offsetof(AudioTimeStamp, mWordClockTime) == 24);
static_assert(offsetof(AudioTimeStamp, mSMPTETime) == 32);
static_assert(offsetof(AudioTimeStamp, mFlags) == 56);
static_assert(offsetof(AudioTimeStamp, mReserved) == 60);
#endif

// Stands in for the Core Audio SDK's element classes on this platform. An
// element holds a fixed table of parameter values and an optional name; an
// input or output element also holds its stream format and the sample memory
// a render may use.
//
// Parameter values are 32-bit floats stored and loaded as single relaxed
// atomic operations: any thread may set or read them at any time, without a
// lock. The table is made once, before the unit is initialized, and never grows.
#pragma once

#include <atomic>
#include <memory>

#include "platform/coreaudio/audio_unit_properties.h"

class AUBase;

class AUElement {
public:
    explicit AUElement(AUBase* inAudioUnit);
    virtual ~AUElement();
    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;

    AUBase* GetAudioUnit() const { return mAudioUnit; }

    // [control thread, before initialize] Replaces the table with `count`
    // values with IDs 0..count-1, each 0.
    void UseIndexedParameters(UInt32 count);
    UInt32 GetNumberOfParameters() const { return mParameterCount; }
    bool HasParameterID(AudioUnitParameterID id) const { return id < mParameterCount; }
    // [any thread] The IDs in index order; room for GetNumberOfParameters().
    void GetParameterList(AudioUnitParameterID* outList) const;

    // [any thread] Both throw kAudioUnitErr_InvalidParameter as an OSStatus
    // for an ID outside the table. The value is stored as given.
    AudioUnitParameterValue GetParameter(AudioUnitParameterID id) const {
        if (id >= mParameterCount) throw kAudioUnitErr_InvalidParameter;
        return mParameters[id].load(std::memory_order_relaxed);
    }
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
        if (id >= mParameterCount) throw kAudioUnitErr_InvalidParameter;
        mParameters[id].store(value, std::memory_order_relaxed);
    }

    // [control thread] The host-given name, or NULL. SetName retains the new
    // name (NULL clears it) and releases the old one.
    CFStringRef GetName() const { return mElementName; }
    void SetName(CFStringRef name);

private:
    AUBase* mAudioUnit;
    std::unique_ptr<std::atomic<AudioUnitParameterValue>[]> mParameters;
    UInt32 mParameterCount = 0;
    CFStringRef mElementName = nullptr;
};

static_assert(std::atomic<AudioUnitParameterValue>::is_always_lock_free);

// An input or output bus: its stream format and its own sample memory, sized
// when the unit is initialized.
class AUIOElement : public AUElement {
public:
    explicit AUIOElement(AUBase* inAudioUnit);
    ~AUIOElement() override;

    // The default: 44100 Hz, 32-bit float, 2 channels, non-interleaved.
    static AudioStreamBasicDescription DefaultStreamFormat();

    const AudioStreamBasicDescription& GetStreamFormat() const { return mStreamFormat; }
    // [control thread, while uninitialized]
    void SetStreamFormat(const AudioStreamBasicDescription& format) { mStreamFormat = format; }

    UInt32 NumberChannels() const { return mStreamFormat.mChannelsPerFrame; }
    // One buffer of all channels, or one buffer a channel.
    bool IsInterleaved() const { return (mStreamFormat.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0; }
    UInt32 NumberBuffers() const { return IsInterleaved() ? 1 : NumberChannels(); }
    UInt32 BytesPerFrame() const { return mStreamFormat.mBytesPerFrame; }

    // [control thread] Sample memory for `maxFrames` frames of every channel,
    // and a buffer list with room for every buffer.
    void AllocateBuffer(UInt32 maxFrames);
    void DeallocateBuffer();

    // [audio thread] The buffer list, pointing at this element's own memory
    // (or at `frames` frames of the given list's buffers), sized for `frames`.
    AudioBufferList& PrepareBuffer(UInt32 frames);
    AudioBufferList& PrepareBufferFrom(const AudioBufferList& buffers, UInt32 frames);
    AudioBufferList& GetBufferList() { return *mBufferList; }

private:
    void shapeList(UInt32 frames);

    AudioStreamBasicDescription mStreamFormat;
    std::unique_ptr<Float32[]> mSamples;
    std::unique_ptr<unsigned char[]> mListStorage;
    AudioBufferList* mBufferList = nullptr;
    UInt32 mMaxFrames = 0;
};

using AUOutputElement = AUIOElement;

// An input bus fed by the host's render callback or by a connection to
// another unit's output, whichever was set last.
class AUInputElement : public AUIOElement {
public:
    explicit AUInputElement(AUBase* inAudioUnit);

    // [control thread, not while rendering] A NULL proc removes the callback.
    // True when this changed the input.
    bool SetInputCallback(AURenderCallback proc, void* refCon);
    // [control thread, not while rendering] A NULL source disconnects.
    // True when this changed the input.
    bool SetConnection(const AudioUnitConnection& connection);
    bool HasConnection() const { return mInputProc != nullptr || mConnection.sourceAudioUnit != nullptr; }

    // [audio thread] Calls the host's callback, or renders the connected
    // unit's output, for `frames` frames. Either fills the list it is given
    // (this element's memory, or the given target's buffers) or points it at
    // memory of its own; afterwards the list must still hold every buffer with
    // room for `frames` frames, else kAudio_ParamError. `source` is the list
    // the input then reads from.
    OSStatus PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                       AudioUnitElement inElement, UInt32 frames, const AudioBufferList* target,
                       const AudioBufferList*& source);

private:
    AURenderCallback mInputProc = nullptr;
    void* mInputRefCon = nullptr;
    AudioUnitConnection mConnection{};
};

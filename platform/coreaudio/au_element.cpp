/*
 * Holds the parameter values, name, stream format and sample memory behind a unit's buses, and
 * fetches input for a render. AllocateBuffer must run after the format is settled and before a
 * pull, because the prepare calls write into the list it creates. A pull shapes that list, lets
 * the callback or connected unit fill or redirect it, then checks it before handing it on.
 */
#include "platform/coreaudio/au_element.h"

#include <new>

#include "platform/coreaudio/audio_unit_host.h"

AUElement::AUElement(AUBase* inAudioUnit) : mAudioUnit(inAudioUnit) {}

AUElement::~AUElement() { CFRelease(mElementName); }

// The table pointer and the count are plain members replaced one after the other, so no other
// thread may use the parameters during this call; only the values are atomic.
void AUElement::UseIndexedParameters(UInt32 count) {
    auto table = std::make_unique<std::atomic<AudioUnitParameterValue>[]>(count);
    for (UInt32 i = 0; i < count; ++i) table[i].store(0.0f, std::memory_order_relaxed);
    mParameters = std::move(table);
    mParameterCount = count;
}

void AUElement::GetParameterList(AudioUnitParameterID* outList) const {
    for (UInt32 i = 0; i < mParameterCount; ++i) outList[i] = i;
}

void AUElement::SetName(CFStringRef name) {
    // Retaining before releasing keeps the string alive when the same name is set again.
    CFRetain(name);
    CFRelease(mElementName);
    mElementName = name;
}

AUIOElement::AUIOElement(AUBase* inAudioUnit) : AUElement(inAudioUnit), mStreamFormat(DefaultStreamFormat()) {}

AUIOElement::~AUIOElement() = default;

AudioStreamBasicDescription AUIOElement::DefaultStreamFormat() {
    AudioStreamBasicDescription f{};
    f.mSampleRate = 44100.0;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagsAudioUnitCanonical;
    f.mBytesPerPacket = 4;
    f.mFramesPerPacket = 1;
    // Non-interleaved sizes describe a single channel's buffer, hence 4 bytes a frame with 2
    // channels; interleaved stereo floats would need 8.
    f.mBytesPerFrame = 4;
    f.mChannelsPerFrame = 2;
    f.mBitsPerChannel = 32;
    return f;
}

void AUIOElement::AllocateBuffer(UInt32 maxFrames) {
    // Every buffer's byte count must fit the list's 32-bit size field.
    if (static_cast<UInt64>(maxFrames) * BytesPerFrame() > 0xFFFFFFFFull) throw std::bad_alloc();
    const std::size_t samples = static_cast<std::size_t>(maxFrames) * NumberChannels();
    // Both allocations finish before a member changes, so a throw leaves the previous buffers
    // intact.
    auto memory = std::make_unique<Float32[]>(samples == 0 ? 1 : samples);
    auto list = std::make_unique<unsigned char[]>(AudioBufferListSize(NumberBuffers()));
    mSamples = std::move(memory);
    mListStorage = std::move(list);
    mBufferList = reinterpret_cast<AudioBufferList*>(mListStorage.get());
    mMaxFrames = maxFrames;
    PrepareBuffer(0);
}

void AUIOElement::DeallocateBuffer() {
    mBufferList = nullptr;
    mListStorage.reset();
    mSamples.reset();
    mMaxFrames = 0;
}

// The product stays within 32 bits only while `frames` is at most the count AllocateBuffer
// checked.
void AUIOElement::shapeList(UInt32 frames) {
    const UInt32 buffers = NumberBuffers();
    mBufferList->mNumberBuffers = buffers;
    for (UInt32 b = 0; b < buffers; ++b) {
        mBufferList->mBuffers[b].mNumberChannels = IsInterleaved() ? NumberChannels() : 1;
        mBufferList->mBuffers[b].mDataByteSize = frames * BytesPerFrame();
    }
}

AudioBufferList& AUIOElement::PrepareBuffer(UInt32 frames) {
    shapeList(frames);
    // Buffers start mMaxFrames samples apart whatever `frames` is: with a maximum of 512, channel
    // 1 begins at sample 512 even in a 64-frame render. Rewriting the pointers each time also
    // undoes a redirection left by an earlier pull.
    for (UInt32 b = 0; b < mBufferList->mNumberBuffers; ++b)
        mBufferList->mBuffers[b].mData = mSamples.get() + static_cast<std::size_t>(b) * mMaxFrames;
    return *mBufferList;
}

// Only the pointers are copied, so a callback that redirects this list leaves the caller's own
// list unchanged. `buffers` must have at least NumberBuffers() entries.
AudioBufferList& AUIOElement::PrepareBufferFrom(const AudioBufferList& buffers, UInt32 frames) {
    shapeList(frames);
    for (UInt32 b = 0; b < mBufferList->mNumberBuffers; ++b) mBufferList->mBuffers[b].mData = buffers.mBuffers[b].mData;
    return *mBufferList;
}

AUInputElement::AUInputElement(AUBase* inAudioUnit) : AUIOElement(inAudioUnit) {}

bool AUInputElement::SetInputCallback(AURenderCallback proc, void* refCon) {
    if (!proc) refCon = nullptr;
    const bool changed = proc != mInputProc || refCon != mInputRefCon || (proc && mConnection.sourceAudioUnit);
    mInputProc = proc;
    mInputRefCon = refCon;
    if (proc) mConnection = AudioUnitConnection{};
    return changed;
}

bool AUInputElement::SetConnection(const AudioUnitConnection& connection) {
    // A NULL source clears the other fields too, so disconnecting twice reports no change the
    // second time. An installed callback survives a disconnect.
    const AudioUnitConnection c = connection.sourceAudioUnit ? connection : AudioUnitConnection{};
    const bool changed = c.sourceAudioUnit != mConnection.sourceAudioUnit ||
                         c.sourceOutputNumber != mConnection.sourceOutputNumber ||
                         (c.sourceAudioUnit && mInputProc);
    mConnection = c;
    if (c.sourceAudioUnit) {
        mInputProc = nullptr;
        mInputRefCon = nullptr;
    }
    return changed;
}

OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                                   AudioUnitElement inElement, UInt32 frames, const AudioBufferList* target,
                                   const AudioBufferList*& source) {
    source = nullptr;
    if (!HasConnection()) return kAudioUnitErr_NoConnection;
    AudioBufferList& list = target ? PrepareBufferFrom(*target, frames) : PrepareBuffer(frames);
    const OSStatus result =
        mInputProc ? mInputProc(mInputRefCon, &ioActionFlags, &inTimeStamp, inElement, frames, &list)
                   : AudioUnitRender(mConnection.sourceAudioUnit, &ioActionFlags, &inTimeStamp,
                                     mConnection.sourceOutputNumber, frames, &list);
    if (result != noErr) return result;
    // The callback may have pointed the list at memory of its own; it must
    // still be a whole list for these frames.
    if (list.mNumberBuffers != NumberBuffers()) return kAudio_ParamError;
    // A larger byte size passes; 512 frames at 4 bytes need at least 2048 in each buffer.
    for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
        if (list.mBuffers[b].mData == nullptr ||
            list.mBuffers[b].mDataByteSize < static_cast<UInt64>(frames) * BytesPerFrame())
            return kAudio_ParamError;
    source = &list;
    return noErr;
}

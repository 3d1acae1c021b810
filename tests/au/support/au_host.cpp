/*
 * Drives an audio unit as a host would and computes the samples it is expected to give. A Host
 * opens an instance and passes on its status codes; connectInput installs a callback, through
 * which a render pulls input, and the result is appended to output. The read position and the
 * sample time run on from render to render. For the expected side, seededWords draws noise words,
 * ReferenceChannel processes input with them, and firstDifference compares bits. The two sides
 * match only if the test calls std::srand with the same start before it initializes the unit.
 */
#include "au_host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/signals.h"

#ifndef FERROWIND_AU_BUNDLE
#error "the build names the bundle directory"
#endif

namespace ferrowind::testing {

AudioStreamBasicDescription streamFormat(const Format& f) {
    AudioStreamBasicDescription d{};
    d.mSampleRate = f.rate;
    d.mFormatID = kAudioFormatLinearPCM;
    // Without interleaving each buffer holds one channel, so the sizes describe that one buffer: 4
    // bytes per frame for any number of channels. Two interleaved channels take 8.
    d.mFormatFlags = kAudioFormatFlagsNativeFloatPacked | (f.interleaved ? 0 : kAudioFormatFlagIsNonInterleaved);
    d.mBytesPerFrame = f.interleaved ? 4 * f.channels : 4;
    d.mBytesPerPacket = d.mBytesPerFrame;
    d.mFramesPerPacket = 1;
    d.mChannelsPerFrame = f.channels;
    d.mBitsPerChannel = 32;
    return d;
}

const ComponentBundleInfo& builtBundleInfo() {
    // The bundle is read once, on first use, and shared from then on. A failure aborts the whole
    // run, since the callers have no result to check.
    static const ComponentBundleInfo info = [] {
        ComponentBundleInfo read;
        if (ReadComponentBundleInfo(FERROWIND_AU_BUNDLE, read) != noErr) {
            std::fprintf(stderr, "cannot read %s/Contents/Info.plist\n", FERROWIND_AU_BUNDLE);
            std::abort();
        }
        return read;
    }();
    return info;
}

// The size is rounded up to whole units of 8 bytes, so 20 bytes would take (20 + 7) / 8 = 3. The
// storage starts as zeros, which leaves the data pointers null.
BufferList::BufferList(UInt32 buffers) : storage_((AudioBufferListSize(buffers) + 7) / 8, 0) {
    get()->mNumberBuffers = buffers;
}

// A failure to open is kept in openResult, which a test checks before it uses the unit.
Host::Host(AudioComponent component) { openResult = AudioComponentInstanceNew(component, &unit); }

Host::~Host() {
    if (unit != nullptr) AudioComponentInstanceDispose(unit);
}

OSStatus Host::setFormat(AudioUnitScope scope, const Format& f) {
    return setProperty(kAudioUnitProperty_StreamFormat, scope, 0, streamFormat(f));
}

// Stops at the first refusal, so when the input format is refused the output format is left as it
// was.
OSStatus Host::setFormats(const Format& f) {
    if (const OSStatus r = setFormat(kAudioUnitScope_Input, f); r != noErr) return r;
    return setFormat(kAudioUnitScope_Output, f);
}

OSStatus Host::setMaxFrames(UInt32 frames) {
    return setProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames);
}

OSStatus Host::setInPlace(bool on) {
    return setProperty(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, UInt32{on ? 1u : 0u});
}

OSStatus Host::setBypass(bool on) {
    return setProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32{on ? 1u : 0u});
}

float Host::parameter(AudioUnitParameterID id) {
    // The -1 is what the caller sees if the call fails without writing a value, since the status
    // is not returned.
    AudioUnitParameterValue value = -1.0f;
    AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &value);
    return value;
}

// Values set before a refused one stay set.
OSStatus Host::setParameters(const ParameterValues& values) {
    for (AudioUnitParameterID id = 0; id < values.size(); ++id)
        if (const OSStatus r = setParameter(id, values[id]); r != noErr) return r;
    return noErr;
}

Format Host::outputFormat() const {
    AudioStreamBasicDescription d{};
    UInt32 size = sizeof d;
    AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &d, &size);
    return Format{d.mSampleRate, d.mChannelsPerFrame, (d.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0};
}

// Copies the input and starts reading it from the beginning again. The unit is given the address
// of this Host, so the object must stay where it is while the callback is installed.
OSStatus Host::connectInput(const Channels& input, InputMode mode) {
    input_ = input;
    mode_ = mode;
    position_ = 0;
    const AURenderCallbackStruct callback{&Host::inputCallback, this};
    return setProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, callback);
}

OSStatus Host::inputCallback(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32,
                             UInt32 frames, AudioBufferList* data) {
    auto* host = static_cast<Host*>(refCon);
    ++host->pulls_;
    const std::size_t channels = host->input_.size();
    // The layout is read from the buffer list: one buffer for several channels means interleaved.
    // Mono counts as not interleaved, which is the same layout in memory.
    const bool interleaved = data->mNumberBuffers == 1 && channels > 1;
    if (host->mode_ == InputMode::OwnBuffers) {
        // Points the list at memory of the Host instead of filling what was given. The vectors
        // stay alive until the next pull replaces them, so the unit can read them for the rest of
        // the render.
        host->ownInput_.assign(data->mNumberBuffers, std::vector<float>(frames * (interleaved ? channels : 1)));
        for (UInt32 b = 0; b < data->mNumberBuffers; ++b) data->mBuffers[b].mData = host->ownInput_[b].data();
    }
    for (std::size_t c = 0; c < channels; ++c) {
        auto* buffer = static_cast<float*>(data->mBuffers[interleaved ? 0 : c].mData);
        for (UInt32 n = 0; n < frames; ++n) {
            const std::size_t at = host->position_ + n;
            const float v = at < host->input_[c].size() ? host->input_[c][at] : 0.0f;
            // Two interleaved channels put frame 3 of channel 1 at 3 * 2 + 1 = 7. Past the end of
            // the input the value is 0.
            buffer[interleaved ? n * channels + c : n] = v;
        }
    }
    // Moved on only after all channels are written, as each of them reads from the same position.
    host->position_ += frames;
    // Set by request alone, whatever the samples are, so a test can flag input that is not silent.
    if (host->silentInput_) *flags |= kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}

OSStatus Host::render(UInt32 frames, bool hostBuffers, float fill) {
    const Format f = outputFormat();
    const UInt32 buffers = f.interleaved ? 1 : f.channels;
    const UInt32 perBuffer = f.interleaved ? f.channels : 1;
    BufferList list(buffers);
    // Filled even when the unit is to use its own buffers, so a test can see whether this memory
    // was written to.
    hostMemory.assign(buffers, std::vector<float>(static_cast<std::size_t>(frames) * perBuffer, fill));
    for (UInt32 b = 0; b < buffers; ++b) {
        list[b].mNumberChannels = perBuffer;
        list[b].mDataByteSize = hostBuffers ? frames * perBuffer * 4 : 0;
        // A null pointer asks the unit to supply the buffer and to put its address into the list.
        list[b].mData = hostBuffers ? hostMemory[b].data() : nullptr;
    }
    AudioTimeStamp stamp{};
    stamp.mSampleTime = sampleTime_;
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    // The flags are a member and go in as the last render left them. On an error the sample time
    // and the output stay as they were.
    const OSStatus result = AudioUnitRender(unit, &renderFlags, &stamp, 0, frames, list.get());
    if (result != noErr) return result;
    sampleTime_ += frames;
    outputPointers.assign(buffers, nullptr);
    output.resize(f.channels);
    for (UInt32 b = 0; b < buffers; ++b) outputPointers[b] = list[b].mData;
    for (UInt32 c = 0; c < f.channels; ++c) {
        // The pointers are taken from the list after the render, because the unit may have put its
        // own there.
        const auto* data = static_cast<const float*>(list[f.interleaved ? 0 : c].mData);
        for (UInt32 n = 0; n < frames; ++n) output[c].push_back(data[f.interleaved ? n * f.channels + c : n]);
    }
    return noErr;
}

// Restarts std::rand and draws one word per channel in channel order. It disturbs the sequence for
// everyone else, so a test has to seed again before it initializes another unit.
std::vector<NoiseWord> seededWords(unsigned start, std::size_t count) {
    std::srand(start);
    std::vector<NoiseWord> words(count);
    for (auto& w : words) seed(w);
    return words;
}

ReferenceChannel::ReferenceChannel(NoiseWord word) : state_{} {
    // Cleared first, since clearing afterwards could wipe the noise word.
    clearState(state_);
    state_.noise = word;
}

std::vector<float> ReferenceChannel::process(const std::vector<float>& input, const ParameterValues& values,
                                             double rate) {
    std::vector<float> out(input.size());
    // Derived once per call, so the values hold for the whole block. The state stays in the
    // object, so successive calls continue one stream.
    const DerivedCoefficients k = deriveCoefficients(values, rate);
    if (!input.empty())
        referenceProcessor().monoExtendedBlock(state_, k, input.data(), out.data(),
                                               static_cast<std::uint32_t>(input.size()), 1);
    return out;
}

Channels referenceOutput(const Channels& input, const ParameterValues& values, double rate,
                         const std::vector<NoiseWord>& words) {
    Channels out;
    for (std::size_t c = 0; c < input.size(); ++c) {
        // Every channel starts from a cleared state with its own word; at() throws if there are
        // fewer words than channels.
        auto channel = std::make_unique<ReferenceChannel>(words.at(c));
        out.push_back(channel->process(input[c], values, rate));
    }
    return out;
}

ParameterValues defaultValues() {
    ParameterValues v;
    v.fill(kParameterDefault);
    return v;
}

// Returns an empty string when all samples match. Comparing bits tells 0.0 from -0.0 and lets a
// NaN equal itself, neither of which a float comparison does.
std::string firstDifference(const std::vector<float>& expected, const std::vector<float>& actual, std::size_t channel) {
    char text[200];
    if (expected.size() != actual.size()) {
        std::snprintf(text, sizeof text, "channel %zu: %zu samples expected, %zu came out", channel, expected.size(),
                      actual.size());
        return text;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (bitsOf(expected[i]) != bitsOf(actual[i])) {
            std::snprintf(text, sizeof text, "channel %zu, sample %zu: expected %.9g (0x%08x), got %.9g (0x%08x)",
                          channel, i, static_cast<double>(expected[i]), bitsOf(expected[i]),
                          static_cast<double>(actual[i]), bitsOf(actual[i]));
            return text;
        }
    }
    return "";
}

Channels noiseChannels(std::size_t channels, std::size_t frames, std::uint32_t seed, float amplitude) {
    Channels out;
    // Each channel gets its own seed, 977 apart: a seed of 101 gives 101 and 1078, so swapped
    // channels do not go unnoticed.
    for (std::size_t c = 0; c < channels; ++c) out.push_back(noiseBlock(seed + 977u * static_cast<std::uint32_t>(c), frames, amplitude));
    return out;
}

}  // namespace ferrowind::testing

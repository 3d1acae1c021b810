// A test host for the Audio Unit: opens an instance of a registered component
// with the audio component calls and drives it with the Audio Unit calls, as a
// real host does: formats, the input callback, render buffers, parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/block_processor.h"
#include "platform/coreaudio/audio_unit_host.h"
#include "platform/coreaudio/component_bundle.h"

namespace ferrowind::testing {

using Channels = std::vector<std::vector<float>>;

struct Format {
    double rate = 44100.0;
    UInt32 channels = 2;
    bool interleaved = false;
};

AudioStreamBasicDescription streamFormat(const Format& f);

// The Info.plist of the bundle the build made.
const ComponentBundleInfo& builtBundleInfo();

// A buffer list with room for `buffers` buffers.
class BufferList {
public:
    explicit BufferList(UInt32 buffers);
    AudioBufferList* get() { return reinterpret_cast<AudioBufferList*>(storage_.data()); }
    AudioBuffer& operator[](UInt32 i) { return get()->mBuffers[i]; }

private:
    std::vector<std::uint64_t> storage_;
};

class Host {
public:
    enum class InputMode {
        FillGiven,    // the callback writes into the buffers it is given
        OwnBuffers,   // the callback points the list at memory of its own
    };

    // AudioComponentInstanceNew; the destructor disposes of the instance.
    explicit Host(AudioComponent component);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    AudioUnit unit = nullptr;
    OSStatus openResult = noErr;

    // Both buses.
    OSStatus setFormats(const Format& f);
    OSStatus setFormat(AudioUnitScope scope, const Format& f);
    OSStatus setMaxFrames(UInt32 frames);
    OSStatus setInPlace(bool on);
    OSStatus setBypass(bool on);
    OSStatus initialize() { return AudioUnitInitialize(unit); }
    OSStatus uninitialize() { return AudioUnitUninitialize(unit); }
    OSStatus reset() { return AudioUnitReset(unit, kAudioUnitScope_Global, 0); }

    OSStatus setParameter(AudioUnitParameterID id, float value) {
        return AudioUnitSetParameter(unit, id, kAudioUnitScope_Global, 0, value, 0);
    }
    float parameter(AudioUnitParameterID id);
    OSStatus setParameters(const ParameterValues& values);

    template <class T>
    OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, T& out) {
        UInt32 size = sizeof(T);
        return AudioUnitGetProperty(unit, id, scope, element, &out, &size);
    }
    template <class T>
    OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const T& in) {
        return AudioUnitSetProperty(unit, id, scope, element, &in, sizeof(T));
    }

    // Installs the input callback, which feeds these samples (zeros after
    // their end) frame by frame as renders pull them.
    OSStatus connectInput(const Channels& input, InputMode mode = InputMode::FillGiven);
    // Flags the input silent from the next pull on.
    void flagInputSilent(bool silent) { silentInput_ = silent; }
    UInt32 pulls() const { return pulls_; }
    // The callback's own memory of the last pull (InputMode::OwnBuffers), per buffer.
    const std::vector<std::vector<float>>& ownInputMemory() const { return ownInput_; }

    // Renders `frames` frames and appends them to `output` per channel.
    // hostBuffers: the host gives the output memory (else it passes NULL and
    // takes the unit's). The output memory starts filled with `fill`.
    OSStatus render(UInt32 frames, bool hostBuffers = true, float fill = -7.0f);
    Channels output;
    AudioUnitRenderActionFlags renderFlags = 0;
    // The output pointers of the last render, per buffer.
    std::vector<const void*> outputPointers;
    // The host's own output memory of the last render, per buffer, after it.
    std::vector<std::vector<float>> hostMemory;

private:
    static OSStatus inputCallback(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                                  UInt32 bus, UInt32 frames, AudioBufferList* data);
    Format outputFormat() const;

    Channels input_;
    InputMode mode_ = InputMode::FillGiven;
    std::vector<std::vector<float>> ownInput_;
    std::size_t position_ = 0;
    bool silentInput_ = false;
    UInt32 pulls_ = 0;
    double sampleTime_ = 0.0;
};

// The words a run of `count` kernels gets when they are seeded one after
// another after srand(start), as the unit does when it initializes.
std::vector<NoiseWord> seededWords(unsigned start, std::size_t count);

// One channel processed by the reference processor, from a cleared state with
// the given starting word: what a kernel must write.
class ReferenceChannel {
public:
    explicit ReferenceChannel(NoiseWord word);
    std::vector<float> process(const std::vector<float>& input, const ParameterValues& values, double rate);
    NoiseWord word() const { return state_.noise; }

private:
    ChannelState state_;
};

Channels referenceOutput(const Channels& input, const ParameterValues& values, double rate,
                         const std::vector<NoiseWord>& words);

ParameterValues defaultValues();

// "" when the two agree bit for bit, else where and how they first differ.
std::string firstDifference(const std::vector<float>& expected, const std::vector<float>& actual, std::size_t channel);

Channels noiseChannels(std::size_t channels, std::size_t frames, std::uint32_t seed, float amplitude = 0.8f);

}  // namespace ferrowind::testing

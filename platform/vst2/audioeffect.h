// Stands in for the VST 2.4 SDK on this platform: AudioEffect, the base class
// that keeps the host callback and the AEffect record, runs the dispatcher for
// the 1.0 opcodes and turns host calls into the virtual operations below.
#pragma once

#include "platform/vst2/aeffect.h"
#include "platform/vst2/opcodes.h"

class AudioEffect {
public:
    // [control thread] Fills the AEffect with the defaults: magic, the static
    // entries, no inputs or outputs, no flags, ioRatio 1, version 1, the
    // object pointer; the sample rate starts at 44100 Hz, the block size at 1024.
    AudioEffect(audioMasterCallback host, VstInt32 programs, VstInt32 params);
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Virtual operations, in slot order.

    // [control thread] Reached through effClose, after close().
    virtual ~AudioEffect();

    // [audio thread] Two channel arrays each way, sampleFrames frames.
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    // [audio thread] The default leaves the outputs as they are.
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames);

    // [any thread]
    virtual void setParameter(VstInt32 index, float value);
    // [any thread]
    virtual float getParameter(VstInt32 index);

    // [control thread] The text operations take the host's buffer; see
    // vst_strings.h for the lengths.
    virtual void setProgramName(char* name);
    virtual void getProgramName(char* name);
    virtual void getParameterLabel(VstInt32 index, char* label);
    virtual void getParameterDisplay(VstInt32 index, char* text);
    virtual void getParameterName(VstInt32 index, char* text);

    // [control thread] Stores the block's address through data and answers
    // its size in bytes; the default has no chunk and answers 0.
    virtual VstInt32 getChunk(void** data, bool isPreset = false);
    // [control thread] Answers 0.
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false);

    // [control thread] Lifecycle hooks; all empty here.
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    // [control thread] Stored for getSampleRate and getBlockSize.
    virtual void setSampleRate(float sampleRate) { sampleRate_ = sampleRate; }
    virtual void setBlockSize(VstInt32 blockSize) { blockSize_ = blockSize; }

    // [control thread] Every host opcode arrives here first. effClose destroys
    // the object: nothing of it may be used after that call returns.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    // Used by the plug-in.

    // [control thread, construction] These write AEffect fields and flags.
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }

    // [any thread] The record through which the host reaches this object.
    AEffect* getAeffect() { return &cEffect; }
    // [any thread] The rate of the last effSetSampleRate, 44100 before any.
    float getSampleRate() const { return sampleRate_; }
    // [any thread] The size of the last effSetBlockSize, 1024 before any.
    VstInt32 getBlockSize() const { return blockSize_; }

    // [any thread] Display text of a value, cut to maxLen characters with a
    // terminator at maxLen: "Huge!" above 99999999 or below -9999999;
    // otherwise "-" for a negative value, the integer part, "." and fraction
    // digits (cut, not rounded) up to 8 characters. An integer part that
    // leaves no room for the point (10000000 up, -1000000 down) is given
    // alone, so 12345678.9 shows as "12345678". A NaN shows as "NaN".
    static void float2string(float value, char* text, VstInt32 maxLen);

protected:
    audioMasterCallback audioMaster;
    AEffect cEffect;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram;

private:
    void setFlag(VstInt32 flag, bool state) {
        cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
    }

    float sampleRate_;
    VstInt32 blockSize_;
};

// Written by the plug-in: creates its object for the entry, or answers null.
// Must not throw. [control thread]
AudioEffect* createEffectInstance(audioMasterCallback host);

// One VST 2.4 plug-in instance, reached as every host reaches it: the library
// loaded with dlopen, its exported entry called with our host callback, and
// from then on only its AEffect record and dispatcher. Nothing of the
// plug-in's code is linked in.
//
// Every operation of an instance runs on one thread at a time: the main
// thread creates and sets it up, and in a batch another thread may then
// process it while the main thread works on other instances.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst2/aeffect.h"

namespace ferrowind::render {

class PluginInstance {
public:
    // Loads the library at 'path' and creates one instance through its entry
    // (VSTPluginMain, else main), then opens it. Throws RenderError when the
    // library does not load, has no entry, its entry answers null or the
    // record it answers is not an AEffect.
    explicit PluginInstance(const std::string& path);
    // Suspends the instance if it was resumed, closes it, unloads the library.
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    const std::string& path() const { return path_; }
    const AEffect& effect() const { return *effect_; }
    int parameterCount() const { return effect_->numParams; }
    int inputCount() const { return effect_->numInputs; }
    int outputCount() const { return effect_->numOutputs; }
    bool hasChunks() const;
    bool canProcessFloat() const;
    bool canProcessDouble() const;

    std::string effectName();
    std::string vendorString();
    std::string productString();
    VstIntPtr vendorVersion();
    // The effect name, or the library's file name for a plug-in that gives none.
    std::string displayName();

    std::string parameterName(int index);
    std::string parameterLabel(int index);
    std::string parameterDisplay(int index);
    float parameter(int index);
    void setParameter(int index, float value);

    std::string programName();
    void setProgramName(const std::string& name);

    // The plug-in's state as its own opaque block (effGetChunk for a
    // program), copied out at once. Throws RenderError if it gives none.
    std::vector<std::uint8_t> chunk();
    void setChunk(const std::vector<std::uint8_t>& data);

    // Sample rate and largest block, told to the plug-in and answered from
    // then on by the host callback.
    void configure(double sampleRate, int blockSize);
    // effSetProcessPrecision, effMainsChanged on, effStartProcess.
    void resume(bool doublePrecision);
    // effStopProcess, effMainsChanged off.
    void suspend();

    void processFloat(float** inputs, float** outputs, int frames);
    void processDouble(double** inputs, double** outputs, int frames);

private:
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    std::string text(VstInt32 opcode, VstInt32 index = 0);

    // The loaded library, closed when the handle goes: after the destructor
    // has closed the instance, or when the constructor throws.
    struct LibraryCloser {
        void operator()(void* handle) const;
    };
    using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

    std::string path_;
    LibraryHandle library_;
    AEffect* effect_ = nullptr;
    bool resumed_ = false;
};

}  // namespace ferrowind::render

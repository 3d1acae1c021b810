// A test host over the built VST 3 bundle: it reaches the plug-in only
// through the module's exported entries, its factory and the interfaces the
// object answers, in the order hosts call them.
#pragma once

#include <string>

#include "host_objects.h"
#include "platform/vst3/audio_processor.h"
#include "platform/vst3/edit_controller.h"
#include "vst3/identity.h"
#include "vst3_module.h"

namespace ferrowind::testing {

// The bundle's binary under test (FERROWIND_VST3_MODULE comes from CMake),
// entered once for the test program.
inline Vst3Module& vst3Module() {
    static Vst3Module module(FERROWIND_VST3_MODULE);
    return module;
}

inline vst3::UidBytes bytesOf(const vst3::Uid& id) { return vst3::tuidBytes(id); }
inline const char* tuid(const vst3::UidBytes& bytes) { return reinterpret_cast<const char*>(bytes.data()); }

// Queries obj for Interface; null when it does not answer.
template <class Interface>
Interface* query(vst3::FUnknown* obj) {
    void* out = nullptr;
    const vst3::UidBytes iid = bytesOf(Interface::kIid);
    if (obj == nullptr || obj->queryInterface(tuid(iid), &out) != vst3::kResultOk) return nullptr;
    return static_cast<Interface*>(out);
}

// One plug-in instance, made and set up as Ardour does: created for
// IComponent, initialized, its controller and processor found by query, the
// controller initialized too. Its references are released when it goes.
class Plugin {
public:
    explicit Plugin(vst3::IPluginFactory* factory = vst3Module().factory()) {
        if (factory == nullptr) return;
        const vst3::UidBytes cid = bytesOf(vst3::kClassId), iid = bytesOf(vst3::IComponent::kIid);
        void* obj = nullptr;
        if (factory->createInstance(tuid(cid), tuid(iid), &obj) != vst3::kResultOk || obj == nullptr) return;
        component = static_cast<vst3::IComponent*>(obj);
        component->initialize(&context);
        processor = query<vst3::IAudioProcessor>(component);
        controller = query<vst3::IEditController>(component);
        if (controller != nullptr) controller->initialize(&context);
    }
    ~Plugin() {
        if (controller != nullptr) {
            controller->terminate();
            controller->release();
        }
        if (processor != nullptr) processor->release();
        if (component != nullptr) {
            component->terminate();
            component->release();
        }
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool ready() const { return component != nullptr && processor != nullptr && controller != nullptr; }

    vst3::tresult setup(double rate, vst3::int32 sampleSize = vst3::kSample32, vst3::int32 maxBlock = 8192,
                        vst3::int32 mode = vst3::kRealtime) {
        vst3::ProcessSetup s{mode, sampleSize, maxBlock, rate};
        return processor->setupProcessing(&s);
    }
    // setupProcessing, then activation as hosts do it.
    void start(double rate = 44100.0, vst3::int32 sampleSize = vst3::kSample32) {
        setup(rate, sampleSize);
        component->setActive(1);
        processor->setProcessing(1);
    }
    void stop() {
        processor->setProcessing(0);
        component->setActive(0);
    }

    // One process call over whole channel arrays; inputs may be the outputs.
    template <class Sample>
    vst3::tresult process(Sample** inputs, Sample** outputs, vst3::int32 frames, vst3::int32 channels = 2,
                          vst3::IParameterChanges* changes = nullptr) {
        vst3::AudioBusBuffers in{}, out{};
        in.numChannels = out.numChannels = channels;
        vst3::ProcessData data{};
        data.processMode = vst3::kRealtime;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = changes;
        if constexpr (sizeof(Sample) == 4) {
            data.symbolicSampleSize = vst3::kSample32;
            in.channelBuffers32 = inputs;
            out.channelBuffers32 = outputs;
        } else {
            data.symbolicSampleSize = vst3::kSample64;
            in.channelBuffers64 = inputs;
            out.channelBuffers64 = outputs;
        }
        return processor->process(&data);
    }
    // A call without samples or buses, only to deliver the changes.
    vst3::tresult flush(vst3::IParameterChanges* changes) {
        vst3::ProcessData data{};
        data.symbolicSampleSize = vst3::kSample32;
        data.inputParameterChanges = changes;
        return processor->process(&data);
    }

    HostContext context;
    vst3::IComponent* component = nullptr;
    vst3::IAudioProcessor* processor = nullptr;
    vst3::IEditController* controller = nullptr;
};

// A String128 as ASCII (units above 0x7F as '?').
inline std::string asciiOf(const vst3::char16* text, std::size_t size = 128) {
    std::string out;
    for (std::size_t i = 0; i < size && text[i] != 0; ++i) out += text[i] < 0x80 ? char(text[i]) : '?';
    return out;
}

}  // namespace ferrowind::testing

// The Ferrowind VST 3 plug-in: one object that is the audio component, its
// processor and its edit controller at once, a thin map from the host's
// calls onto the signal core. Hosts find the controller by asking the
// component for IEditController, so getControllerClassId answers
// kNotImplemented.
//
// Two stores of the band values, as a VST 3 host expects: the processor's
// (the core's ParameterSet, changed by the process call's queues and by the
// component state) and the controller's (changed by setParamNormalized and
// the component state the host passes on). The host keeps them in step.
//
// The editor (createView) reports its gestures to the component handler,
// which is kept for it; the audio thread feeds its meter while it is open.
// Nothing else calls the host or keeps a host object beyond the call, and
// nothing resets the core after construction (the noise words and the channel state
// carry over activation, like the VST 2.4 object's). The process call
// allocates nothing, locks nothing and makes no system call.
#pragma once

#include <atomic>

#include "core/signal_core.h"
#include "platform/vst3/audio_processor.h"
#include "platform/vst3/edit_controller.h"
#include "vst3/editor_link.h"

namespace ferrowind::vst3 {

// IComponent and IEditController both have getState and setState with one
// signature; a single C++ override would answer both slots. These layers
// give each slot its own function in the derived class.
template <class Plugin>
class ComponentSlots : public IComponent {
public:
    tresult PLUGIN_API setState(IBStream* state) final { return static_cast<Plugin*>(this)->setProcessorState(state); }
    tresult PLUGIN_API getState(IBStream* state) final { return static_cast<Plugin*>(this)->getProcessorState(state); }
};

template <class Plugin>
class ControllerSlots : public IEditController {
public:
    tresult PLUGIN_API setState(IBStream* state) final { return static_cast<Plugin*>(this)->setControllerState(state); }
    tresult PLUGIN_API getState(IBStream* state) final { return static_cast<Plugin*>(this)->getControllerState(state); }
};

class Component final : public ComponentSlots<Component>,
                        public IAudioProcessor,
                        public ControllerSlots<Component>,
                        public IProcessContextRequirements {
public:
    // [control thread] One reference, the creator's. The core seeds its two
    // noise words from two consecutive rand() draws, left first.
    Component();

    // FUnknown. [any thread] Answers FUnknown, IPluginBase, IComponent,
    // IAudioProcessor, IEditController and IProcessContextRequirements.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    // IPluginBase, for the component and the controller alike. [control
    // thread] Some hosts call both through each of the two; every call
    // succeeds and none needs the context.
    tresult PLUGIN_API initialize(FUnknown* context) override;
    tresult PLUGIN_API terminate() override;

    // IComponent. [control thread]
    tresult PLUGIN_API getControllerClassId(TUID classId) override;
    tresult PLUGIN_API setIoMode(IoMode mode) override;
    int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override;
    tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) override;
    tresult PLUGIN_API getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) override;
    tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult PLUGIN_API setActive(TBool state) override;
    // [control thread, also while processing] The state rule of
    // core/parameter_state.h on the stream's bytes from its position.
    tresult setProcessorState(IBStream* state);
    tresult getProcessorState(IBStream* state);

    // IAudioProcessor. [control thread] Stereo in and out, or mono in and out.
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                          int32 numOuts) override;
    tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) override;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing(ProcessSetup* setup) override;
    tresult PLUGIN_API setProcessing(TBool state) override;
    // [audio thread] Real-time: the parameter changes split the block
    // (QueueChanges, splitBlock), and each part goes to the core's float or double
    // block operation.
    tresult PLUGIN_API process(ProcessData* data) override;
    uint32 PLUGIN_API getTailSamples() override;

    // IEditController. [control thread]
    tresult PLUGIN_API setComponentState(IBStream* state) override;
    // The controller's own state is empty.
    tresult setControllerState(IBStream* state);
    tresult getControllerState(IBStream* state);
    int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo* info) override;
    // [any thread] The VST 2.4 display's eight characters, and the reverse.
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
    tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string, ParamValue* valueNormalized) override;
    // [any thread] The value shown is the normalized value itself.
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
    tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override;
    IPlugView* PLUGIN_API createView(FIDString name) override;

    // IProcessContextRequirements. [control thread] Nothing of the context.
    uint32 PLUGIN_API getProcessContextRequirements() override;

private:
    ~Component() = default;  // through release only

    // Frames of a mono block processed per core call: the right channel
    // runs on a copy of the input in scratch storage of this size.
    static constexpr int32 kMonoChunk = 512;

    template <class Sample>
    void processAudio(ProcessData& data, int32 channels, double rate);
    template <class Sample>
    void processPart(Sample* const* in, Sample* const* out, int32 channels, int32 offset, int32 frames, double rate);

    std::atomic<uint32> references_{1};
    std::atomic<int32> channels_{2};
    std::atomic<double> sampleRate_{44100.0};  // until the first setupProcessing, as in the VST 2.4 object
    SignalCore core_;
    ParameterSet controllerValues_;
    EditorLink editors_;  // after the core: the views' meter and handler
    union {
        float f[2][kMonoChunk];
        double d[2][kMonoChunk];
    } mono_{};
};

static_assert(std::atomic<double>::is_always_lock_free, "the rate must cross threads without a lock");

}  // namespace ferrowind::vst3

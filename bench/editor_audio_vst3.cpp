// The VST 3 case of editor_audio_bench.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/editor_audio_bench.h"
#include "editor/embedding_host.h"
#include "editor/vst3_view_host.h"
#include "vst3_host.h"

namespace ferrowind::bench {

using namespace ferrowind::testing;

// Times the same input through two VST 3 instances, one with its editor attached to an X11 window
// and one without, and reports the paired timing. When the environment variable names a module,
// the editorless instance comes from that module instead. A failed load or attach ends the whole
// program.
void vst3Case(int frames, int blocks, const std::vector<float>& left, const std::vector<float>& right) {
    const char* baseline = std::getenv("FERROWIND_BENCH_BASELINE_VST3");
    // Declared before the plugins, so it is destroyed after them and the module outlives the
    // instance made from its factory.
    std::unique_ptr<Vst3Module> other;
    if (baseline != nullptr) {
        other = std::make_unique<Vst3Module>(baseline);
        if (other->factory() == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", baseline, other->error().c_str());
            std::exit(1);
        }
    }
    EmbeddingHost window(960, 600);
    Frame frame;
    Plugin open, closed(other ? other->factory() : vst3Module().factory());
    vst3::IPlugView* view = open.controller->createView("editor");
    view->setFrame(&frame);
    if (view->attached(reinterpret_cast<void*>(window.window()), vst3::kPlatformTypeX11EmbedWindowID) !=
        vst3::kResultOk) {
        std::fprintf(stderr, "the VST 3 editor did not open\n");
        std::exit(1);
    }
    open.start(48000.0);
    closed.start(48000.0);
    std::vector<float> outL(static_cast<std::size_t>(frames)), outR(outL.size());
    float* in[2] = {const_cast<float*>(left.data()), const_cast<float*>(right.data())};
    // Both instances write to these buffers, so each run overwrites the last.
    float* out[2] = {outL.data(), outR.data()};
    const Timing t = paired(
        blocks, [&] { open.process(in, out, frames); }, [&] { closed.process(in, out, frames); },
        [&] { window.pump([&] { frame.tick(); }, 0); });
    report("VST 3", frames, blocks, t);
    open.stop();
    closed.stop();
    // The view is detached before its frame is cleared, and the reference from createView is
    // released last.
    view->removed();
    view->setFrame(nullptr);
    view->release();
}

}  // namespace ferrowind::bench

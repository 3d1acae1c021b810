// The CLAP case of editor_audio_bench.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/editor_audio_bench.h"
#include "editor/clap_gui_host.h"
#include "editor/embedding_host.h"

namespace ferrowind::bench {

using namespace ferrowind::testing;

void clapCase(int frames, int blocks, const std::vector<float>& left, const std::vector<float>& right) {
    const char* baseline = std::getenv("FERROWIND_BENCH_BASELINE_CLAP");
    // Declared before the instances so that it is destroyed after them: the closed instance may be
    // running this module's code.
    std::unique_ptr<ClapModule> other;
    const clap_plugin_factory* closedFactory = clapFactory();
    if (baseline != nullptr) {
        other = std::make_unique<ClapModule>(baseline);
        // A CLAP entry must be initialised successfully before it is asked for a factory.
        if (!other->loaded() || !other->entry()->init(baseline)) {
            std::fprintf(stderr, "cannot load %s\n", baseline);
            std::exit(1);
        }
        closedFactory = static_cast<const clap_plugin_factory*>(other->entry()->get_factory(CLAP_PLUGIN_FACTORY_ID));
    }
    EmbeddingHost window(960, 600);
    GuiHost host;
    ClapInstance open(clapFactory(), host.host()), closed(closedFactory);
    const auto* gui = extensionOf<clap_plugin_gui>(open.plugin, CLAP_EXT_GUI);
    const clap_window parent{CLAP_WINDOW_API_X11, {.x11 = window.window()}};
    // The order matters, as an editor has to be created before it can take a parent; false asks
    // for an embedded editor, not a floating one.
    if (gui == nullptr || !gui->create(open.plugin, CLAP_WINDOW_API_X11, false) ||
        !gui->set_parent(open.plugin, &parent)) {
        std::fprintf(stderr, "the CLAP editor did not open\n");
        std::exit(1);
    }
    open.activate(48000.0);
    closed.activate(48000.0);
    std::vector<float> outL(static_cast<std::size_t>(frames)), outR(outL.size());
    float* in[2] = {const_cast<float*>(left.data()), const_cast<float*>(right.data())};
    // Both instances write to these same buffers, each overwriting the other's result, since only
    // the time is kept.
    float* out[2] = {outL.data(), outR.data()};
    const auto f = static_cast<std::uint32_t>(frames);
    // The idle step runs after blocks 0, 16, 32 and so on, so 20000 blocks give the editor 1250
    // ticks.
    const Timing t = paired(
        blocks, [&] { open.process(in, out, f); }, [&] { closed.process(in, out, f); },
        [&] { window.pump([&] { host.tick(open.plugin); }, 0); });
    report("CLAP", frames, blocks, t);
    // The editor goes first, while its plug-in instance and the parent window still exist.
    gui->destroy(open.plugin);
}

}  // namespace ferrowind::bench

#include "clap/descriptor.h"

#include "core/version.h"
#include "platform/clap/plugin_features.h"

namespace ferrowind::clap {
namespace {

// Ended by a null pointer: one host walks it without a length.
constexpr const char* kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DISTORTION,
                                     CLAP_PLUGIN_FEATURE_EQUALIZER, CLAP_PLUGIN_FEATURE_STEREO, nullptr};

}  // namespace

// Empty rather than null where there is nothing to say: hosts read these as texts.
const clap_plugin_descriptor kDescriptor = {
    CLAP_VERSION,
    kPluginId,
    "Ferrowind",
    "mossbridge",
    "",
    "",
    "",
    kVersionString,
    "Stereo multi-stage saturating equaliser",
    kFeatures,
};

}  // namespace ferrowind::clap

#include "clap/descriptor.h"

#include "core/identity.h"
#include "core/version.h"

namespace ferrowind::clap {

// Empty rather than null where there is nothing to say: hosts read these as texts.
const clap_plugin_descriptor kDescriptor = {
    CLAP_VERSION,
    kPluginId,
    identity::kName,
    identity::kVendor,
    identity::kUrl,
    identity::kManualUrl,
    identity::kSupportUrl,
    kVersionString,
    identity::kDescription,
    identity::kClapFeatures,
};

}  // namespace ferrowind::clap

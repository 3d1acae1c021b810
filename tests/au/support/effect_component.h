// The effect's component for tests that link the effect in: FerrowindEntry
// registered with the description read from the built bundle's Info.plist.
#pragma once

#include "platform/coreaudio/components.h"

namespace ferrowind::testing {
Component effectComponent();
}

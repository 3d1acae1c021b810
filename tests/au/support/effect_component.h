// The effect's component for tests that link the effect in: FerrowindEntry
// registered with the description and name read from the built bundle's
// Info.plist, as a Component (for the Component Manager calls) and as the
// same record's AudioComponent handle (for the audio component calls).
#pragma once

#include "platform/coreaudio/audio_component.h"

namespace ferrowind::testing {
Component effectComponentRecord();
AudioComponent effectComponent();
}

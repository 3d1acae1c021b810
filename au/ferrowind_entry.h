// The effect's Component Manager entry, for hosts that link the effect in.
#pragma once

#include "platform/coreaudio/components.h"

namespace ferrowind::au {
class Ferrowind;
}

extern "C" OSStatus FerrowindEntry(ComponentParameters* params, ferrowind::au::Ferrowind* obj);

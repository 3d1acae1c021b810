// The effect's Component Manager entry, for hosts that link the effect in.
#pragma once

#include "platform/coreaudio/components.h"

class Ferrowind;

extern "C" OSStatus FerrowindEntry(ComponentParameters* params, Ferrowind* obj);

// Libraries that are not usable VST 2.4 plug-ins, one per build definition:
// BROKEN_NO_ENTRY exports no entry at all, BROKEN_NULL_ENTRY has an entry that
// creates nothing, BROKEN_BAD_MAGIC answers a record that is not an AEffect.
#include "platform/vst2/aeffect.h"

#if defined(BROKEN_NO_ENTRY)
extern "C" __attribute__((visibility("default"))) int notAnEntry() { return 0; }
#elif defined(BROKEN_NULL_ENTRY)
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) { return nullptr; }
#elif defined(BROKEN_BAD_MAGIC)
namespace {
AEffect notAnEffect{};
}
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
    notAnEffect.magic = fourCharCode('N', 'o', 'p', 'e');
    return &notAnEffect;
}
#endif

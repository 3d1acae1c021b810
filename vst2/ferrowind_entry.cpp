// The plug-in's entry, exported as VSTPluginMain and as main, and the factory
// behind it. [control thread: whichever the host loads the plug-in from]
#include <cstring>
#include <new>

#include "vst2/ferrowind_vst.h"

#if defined(_WIN32)
#define FERROWIND_EXPORT  // exports.def names the entries
#else
#define FERROWIND_EXPORT __attribute__((visibility("default")))
#endif

// One allocation, zero-filled, then constructed. Nothing throws out of here:
// a failed allocation, or one inside the constructor, answers null.
AudioEffect* createEffectInstance(audioMasterCallback host) {
    using ferrowind::vst2::Ferrowind;
    void* storage = ::operator new(sizeof(Ferrowind), std::nothrow);
    if (storage == nullptr) return nullptr;
    std::memset(storage, 0, sizeof(Ferrowind));
    try {
        return new (storage) Ferrowind(host);
    } catch (...) {
        ::operator delete(storage);
        return nullptr;
    }
}

extern "C" FERROWIND_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback host) {
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    AudioEffect* effect = createEffectInstance(host);
    return effect != nullptr ? effect->getAeffect() : nullptr;
}

#if !defined(_WIN32)
// Older Linux hosts look for main. C++ keeps that name for the program's own
// entry, so the symbol is spelt through the assembler and made an alias: both
// names are the same code at the same address. (On Windows exports.def does it.)
extern "C" FERROWIND_EXPORT AEffect* VSTCALLBACK mainEntry(audioMasterCallback host) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
#endif

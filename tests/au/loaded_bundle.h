// The built bundle registered as a host registers it, for one test: the
// fixture registers Ferrowind.component with RegisterComponentBundle and
// finds it by its Info.plist description, as a host finds an effect; at the
// end it unregisters it, which unloads the library. Nothing of the effect is
// linked into the test program.
#pragma once

#include <gtest/gtest.h>

#include "au_host.h"

namespace ferrowind::testing {

// The description a host asks for: the type, subtype and manufacturer codes.
inline AudioComponentDescription effectDescription() {
    AudioComponentDescription d = builtBundleInfo().components.at(0).description;
    d.componentFlags = 0;
    d.componentFlagsMask = 0;
    return d;
}

class LoadedBundle : public ::testing::Test {
protected:
    void SetUp() override {
        AudioComponent registered = nullptr;
        ASSERT_EQ(RegisterComponentBundle(FERROWIND_AU_BUNDLE, &registered), noErr);
        const AudioComponentDescription d = effectDescription();
        component = AudioComponentFindNext(nullptr, &d);
        ASSERT_EQ(component, registered) << "the bundle's effect is the one registered with its description";
    }
    void TearDown() override {
        if (component != nullptr) {
            EXPECT_EQ(UnregisterComponent(reinterpret_cast<Component>(component)), noErr)
                << "every instance is closed";
        }
    }

    AudioComponent component = nullptr;
};

}  // namespace ferrowind::testing

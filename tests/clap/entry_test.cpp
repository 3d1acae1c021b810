// The module as a host first meets it: the entry record, init and deinit,
// the factory, the descriptor, creating and initialising an instance, its
// extensions and its life cycle.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

#include "clap_test_host.h"
#include "core/identity.h"
#include "core/version.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

// Throws rather than asserting because GoogleTest's ASSERT macros work only in functions returning
// void; the exception fails just the test that asked. The first call also loads the module and
// runs its init, through clapModule(), so the record that comes back belongs to an already
// initialised module.
const clap_plugin_entry& entry() {
    const clap_plugin_entry* e = clapModule().entry();
    if (e == nullptr) throw std::runtime_error("no clap_entry in " + clapModule().path() + ": " + clapModule().error());
    return *e;
}

TEST(ClapEntry, IsAVersionOneRecordWithEveryFunction) {
    // Checked before entry() so that a module that does not open is reported with the loader's own
    // message.
    ASSERT_TRUE(clapModule().loaded()) << clapModule().error();
    const clap_plugin_entry& e = entry();
    EXPECT_EQ(e.clap_version.major, 1u);
    EXPECT_TRUE(clap_version_is_compatible(e.clap_version));
    EXPECT_NE(e.init, nullptr);
    EXPECT_NE(e.deinit, nullptr);
    EXPECT_NE(e.get_factory, nullptr);
}

// Hosts may call init again before deinit and deinit again before init; the
// module must work after every init and give the same factory each time.
TEST(ClapEntry, InitAndDeinitInAnyNumber) {
    // clapModule() has already called init once, so the first 'i' below is a repeated init, not a
    // first one.
    const clap_plugin_entry& e = entry();
    const void* factory = e.get_factory(CLAP_PLUGIN_FACTORY_ID);
    // Counting from the init already made, the steps give 2, 3, 2, 1, 2, 3, 2, 3. Read as a plain
    // on/off state they give on, on, off, off, on, on, off, on. Both readings end initialised, so
    // a module may keep a counter or a flag and still pass.
    const char* sequence = "iiddiidi";  // ends initialised, as the rest of the program needs
    for (const char* step = sequence; *step != '\0'; ++step) {
        if (*step == 'i') {
            ASSERT_TRUE(e.init(clapModule().path().c_str())) << "init, step " << (step - sequence);
        } else {
            e.deinit();
            // Nothing is checked after a deinit: whether the module is still usable then depends
            // on whether it counts its inits.
            continue;
        }
        ASSERT_EQ(e.get_factory(CLAP_PLUGIN_FACTORY_ID), factory) << "step " << (step - sequence);
        // Lives for one pass of the loop, so it is destroyed before the next step, which may be a
        // deinit.
        ClapInstance instance;
        ASSERT_NE(instance.plugin, nullptr) << "create after init, step " << (step - sequence);
        EXPECT_TRUE(instance.initialised);
    }
}

TEST(ClapEntry, FactoriesByIdentifierOnly) {
    const clap_plugin_entry& e = entry();
    // Spelled out instead of using the constant, so a wrong constant shared by the module and this
    // test would show.
    EXPECT_NE(e.get_factory("clap.plugin-factory"), nullptr);
    // Near misses that catch loose comparisons: one with a suffix would pass a prefix match, one a
    // letter short would pass a match limited to the asked length, and the capitals would pass a
    // match that ignores case.
    for (const char* id : {"clap.plugin-factory/2", "clap.plugin-factor", "CLAP.PLUGIN-FACTORY", "",
                           "clap.preset-discovery-factory/2", "clap.plugin-invalidation-factory/1"})
        EXPECT_EQ(e.get_factory(id), nullptr) << '"' << id << '"';
    EXPECT_EQ(e.get_factory(nullptr), nullptr);
    // A copy of the identifier, not the constant itself: compared by content.
    const std::string copy = CLAP_PLUGIN_FACTORY_ID;
    EXPECT_EQ(e.get_factory(copy.c_str()), e.get_factory(CLAP_PLUGIN_FACTORY_ID));
}

TEST(ClapFactory, DescribesOnePlugin) {
    const clap_plugin_factory* f = clapFactory();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get_plugin_count(f), 1u);
    EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
    // The largest index becomes -1 if it is treated as signed, and would then slip past a check
    // that only tests for less than 1.
    EXPECT_EQ(f->get_plugin_descriptor(f, 0xFFFFFFFFu), nullptr);

    const clap_plugin_descriptor* d = f->get_plugin_descriptor(f, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(d->clap_version));
    EXPECT_STREQ(d->id, "com.mossbridge.ferrowind");
    EXPECT_STREQ(d->name, "Ferrowind");
    EXPECT_STREQ(d->vendor, "mossbridge");
    EXPECT_STREQ(d->version, kVersionString);
    // The optional texts are empty rather than null.
    for (const char* text : {d->url, d->manual_url, d->support_url, d->description}) ASSERT_NE(text, nullptr);
    // What cmake/FerrowindIdentity.cmake gives: the description, and no home
    // or support page, none being published.
    EXPECT_STREQ(d->description, identity::kDescription);
    // The equality above holds for whatever text the constant has; this pins a phrase of the text
    // itself.
    EXPECT_NE(std::string(d->description).find("saturating equaliser"), std::string::npos) << d->description;
    EXPECT_STREQ(d->url, identity::kUrl);
    EXPECT_STREQ(d->support_url, identity::kSupportUrl);
    // The manual is a file the Debian package installs (packaging/contents.txt
    // lists what it must hold), or nothing.
    const std::string manual = d->manual_url;
    EXPECT_EQ(manual, identity::kManualUrl);
    if (!manual.empty()) {
        const std::string prefix = "file:///usr/";
        ASSERT_EQ(manual.rfind(prefix, 0), 0u) << manual;
        std::ifstream contents(FERROWIND_SOURCE_DIR "/packaging/contents.txt");
        ASSERT_TRUE(contents) << "packaging/contents.txt";
        bool listed = false;
        // A matching line is "linux", padding spaces, then the path. The search starts at index 5,
        // the first space, so in "linux   share/a.html" the path begins at 8. The prefix test must
        // stay on the left of the &&: on an empty line the search finds nothing and substr would
        // throw. The whole rest of the line has to match.
        for (std::string line; std::getline(contents, line);)
            listed |= line.rfind("linux ", 0) == 0 && line.substr(line.find_first_not_of(' ', 5)) == manual.substr(prefix.size());
        EXPECT_TRUE(listed) << manual << " is not a file the package holds";
    }

    ASSERT_NE(d->features, nullptr);
    std::vector<std::string> features;
    // The list has no count; it ends at a null pointer, without which this loop would run past it.
    for (const char* const* p = d->features; *p != nullptr; ++p) features.emplace_back(*p);
    // Comparing vectors makes the order count as well as the contents.
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "distortion", "equalizer", "stereo"}));
}

TEST(ClapFactory, CreatesOnlyForItsIdentifierAndACompatibleHost) {
    const clap_plugin_factory* f = clapFactory();
    const clap_host* host = testHost();
    // Major version 0 is incompatible, while a later minor version of major 1 must still be
    // accepted.
    const clap_host oldHost = makeHost({0, 9, 0});
    const clap_host newerHost = makeHost({1, 7, 3});
    struct Case {
        const clap_host* host;
        const char* id;
        bool created;
    };
    const Case cases[] = {
        {host, "com.mossbridge.ferrowind", true},    {&newerHost, "com.mossbridge.ferrowind", true},
        {host, "com.mossbridge.ferrowindx1", false}, {host, "com.mossbridge.ferrowin", false},
        {host, "COM.MOSSBRIDGE.FERROWIND", false},   {host, "", false},
        {host, nullptr, false},                      {nullptr, "com.mossbridge.ferrowind", false},
        {&oldHost, "com.mossbridge.ferrowind", false},
    };
    for (const Case& c : cases) {
        const clap_plugin* p = f->create_plugin(f, c.host, c.id);
        EXPECT_EQ(p != nullptr, c.created) << "id " << (c.id ? c.id : "(null)") << (c.host ? "" : ", no host");
        // Destroyed straight after creation, without init, and also when the expectation above
        // failed, so an unexpected instance is not leaked.
        if (p != nullptr) p->destroy(p);
    }
}

// Every function is there, the descriptor is the factory's, and the plug-in
// neither calls the host nor touches its data, from create to destroy.
TEST(ClapPlugin, InitialisesWithoutCallingTheHost) {
    hostCalls.getExtension = 0;
    {
        ClapInstance instance;
        const clap_plugin* p = instance.plugin;
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(instance.initialised);
        EXPECT_EQ(p->desc, clapFactory()->get_plugin_descriptor(clapFactory(), 0));
        // The functions differ in type, so they are cast to one pointer type to be checked in a
        // single loop.
        for (const void* fn : {(const void*)p->init, (const void*)p->destroy, (const void*)p->activate,
                               (const void*)p->deactivate, (const void*)p->start_processing,
                               (const void*)p->stop_processing, (const void*)p->reset, (const void*)p->process,
                               (const void*)p->get_extension, (const void*)p->on_main_thread})
            EXPECT_NE(fn, nullptr);
        p->on_main_thread(p);
        ASSERT_TRUE(instance.activate(48000));
        float l[4] = {0.5f, 0.5f, 0.5f, 0.5f}, r[4] = {0.25f, 0.25f, 0.25f, 0.25f};
        // The same arrays serve as input and output, so the block is processed in place.
        float* io[2] = {l, r};
        EXPECT_EQ(instance.process(io, io, 4), CLAP_PROCESS_CONTINUE);
        p->reset(p);
        // Also clears the instance's active flag, which keeps its destructor from deactivating a
        // second time.
        instance.deactivate();
    }
    // Read after the scope closes, so calls made during destroy count too. The counters belong to
    // the whole program and only getExtension was zeroed above, so a request or a pushed event
    // from an earlier test in the same run fails here as well.
    EXPECT_EQ(hostCalls.total(), 0);
    EXPECT_EQ(testHost()->host_data, kSentinel);
    EXPECT_EQ(OutputEvents::pushed(), 0);
}

TEST(ClapPlugin, ExtensionsByIdentifier) {
    ClapInstance instance;
    const clap_plugin* p = instance.plugin;
    for (const char* id : {"clap.audio-ports", "clap.params", "clap.state", "clap.latency", "clap.tail"}) {
        // The copy has another address than the module's own constant, so a lookup by pointer
        // would fail.
        const std::string copy = id;
        EXPECT_NE(p->get_extension(p, copy.c_str()), nullptr) << id;
    }
    for (const char* id : {"clap.note-ports", "clap.render", "clap.state-context/2",
                           "clap.audio-ports-config", "clap.thread-pool", "clap.params/2", "clap.param", "", "x"})
        EXPECT_EQ(p->get_extension(p, id), nullptr) << id;
    EXPECT_EQ(p->get_extension(p, nullptr), nullptr);

    const auto* latency = extensionOf<clap_plugin_latency>(p, CLAP_EXT_LATENCY);
    const auto* tail = extensionOf<clap_plugin_tail>(p, CLAP_EXT_TAIL);
    ASSERT_TRUE(instance.activate(44100));
    EXPECT_EQ(latency->get(p), 0u);
    EXPECT_EQ(tail->get(p), 0u);
}

TEST(ClapPlugin, OneStereoPortEachWayInPlace) {
    ClapInstance instance;
    const clap_plugin* p = instance.plugin;
    ASSERT_NE(instance.ports, nullptr);
    for (bool isInput : {true, false}) {
        SCOPED_TRACE(isInput ? "input" : "output");
        EXPECT_EQ(instance.ports->count(p, isInput), 1u);
        clap_audio_port_info info;
        // Filled with a non-zero pattern so that a field the plug-in leaves unwritten shows: an
        // untouched id would read 0x5A5A5A5A, not 0, and an untouched name would have no
        // terminator.
        std::memset(&info, 0x5A, sizeof info);
        ASSERT_TRUE(instance.ports->get(p, 0, isInput, &info));
        EXPECT_EQ(info.id, 0u);
        EXPECT_EQ(info.flags, CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS |
                                  CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE);
        EXPECT_EQ(info.channel_count, 2u);
        ASSERT_NE(info.port_type, nullptr);
        EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
        // Both ports have id 0, so each names the other as its in-place partner.
        EXPECT_EQ(info.in_place_pair, 0u);
        EXPECT_NE(std::memchr(info.name, '\0', sizeof info.name), nullptr) << "name not terminated";
        EXPECT_GT(std::strlen(info.name), 0u);
        EXPECT_FALSE(instance.ports->get(p, 1, isInput, &info));
        EXPECT_FALSE(instance.ports->get(p, 0, isInput, nullptr));
    }
}

// What activate refuses; a refused activate leaves the instance inactive
// and processing refused, and a good one afterwards works.
TEST(ClapPlugin, ActivateRefusesWhatNoHostMayAsk) {
    struct Case {
        double rate;
        std::uint32_t minFrames, maxFrames;
        bool accepted;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The accepted rows sit on the limits: a fractional rate, equal minimum and maximum, and the
    // largest maximum, 0x7FFFFFFF, with one more refused below. NaN has its own row because each
    // ordered comparison with it is false, so a test for rate <= 0 alone would let it through.
    const Case cases[] = {
        {44100, 1, 4096, true},  {1234.5678, 1, 1, true},   {768000, 64, 0x7FFFFFFFu, true},
        {0, 1, 512, false},      {-48000, 1, 512, false},   {nan, 1, 512, false},
        {inf, 1, 512, false},    {48000, 0, 512, false},    {48000, 512, 511, false},
        {48000, 1, 0x80000000u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "activate(" << c.rate << ", " << c.minFrames << ", " << c.maxFrames << ")");
        ClapInstance instance;
        const clap_plugin* p = instance.plugin;
        // Calls the plug-in directly, so the instance's active flag stays false and has to be set
        // by hand at the end of the pass.
        EXPECT_EQ(p->activate(p, c.rate, c.minFrames, c.maxFrames), c.accepted);
        float l[2] = {0.5f, 0.5f}, r[2] = {0.5f, 0.5f};
        float* io[2] = {l, r};
        if (c.accepted) {
            // The refusal must leave the first activation standing, since start_processing is
            // expected to succeed next.
            EXPECT_FALSE(p->activate(p, 48000, 1, 512)) << "a second activate while active";
            EXPECT_TRUE(p->start_processing(p));
            EXPECT_EQ(instance.process(io, io, 2), CLAP_PROCESS_CONTINUE);
            p->stop_processing(p);
            p->deactivate(p);
        } else {
            EXPECT_FALSE(p->start_processing(p));
            EXPECT_EQ(instance.process(io, io, 2), CLAP_PROCESS_ERROR);
            // Input and output share this array, so an unchanged sample means nothing was written.
            EXPECT_EQ(bitsOf(l[0]), bitsOf(0.5f)) << "an inactive instance wrote its output";
        }
        EXPECT_TRUE(p->activate(p, 48000, 1, 512));
        // Tells the destructor to deactivate before it destroys.
        instance.active = true;
    }
}

// A host that destroys without deactivating, or never activates at all.
TEST(ClapPlugin, DestroyInAnyState) {
    // The stages add up: 0 is only created, 1 initialised, 2 activated, 3 processing. The raw
    // record is used because ClapInstance always calls init and deactivates an active plug-in
    // before destroying it.
    for (int stage = 0; stage < 4; ++stage) {
        const clap_plugin_factory* f = clapFactory();
        const clap_plugin* p = f->create_plugin(f, testHost(), "com.mossbridge.ferrowind");
        ASSERT_NE(p, nullptr);
        if (stage >= 1) {
            ASSERT_TRUE(p->init(p));
        }
        if (stage >= 2) {
            ASSERT_TRUE(p->activate(p, 48000, 1, 64));
        }
        if (stage >= 3) {
            ASSERT_TRUE(p->start_processing(p));
        }
        p->destroy(p);
    }
}

TEST(ClapPlugin, InstancesAreIndependent) {
    ClapInstance a, b;
    a.set(3, 0.25);
    b.set(3, 0.75);
    // Read after b was set, so state shared between the two would give 0.75 here. Both values are
    // exact in binary, which allows an exact comparison even if they pass through a float.
    EXPECT_EQ(a.value(3), 0.25);
    EXPECT_EQ(b.value(3), 0.75);
    EXPECT_NE(a.plugin, b.plugin);
    EXPECT_NE(a.plugin->plugin_data, b.plugin->plugin_data);
}

}  // namespace
}  // namespace ferrowind::testing

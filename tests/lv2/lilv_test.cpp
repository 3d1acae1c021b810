// The bundle as LV2 hosts find and use it, through liblilv (the library most
// Linux hosts are built on): discovered on LV2_PATH, its data read back, and
// instances made by lilv run against the core (Lv2Oracle) at several rates,
// parameter sets and block sizes, in place and not, with parameters changed
// between runs and an activation in the middle.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/identity.h"
#include "core/version.h"
#include "lv2/identity.h"
#include "lv2/ports.h"
#include "lv2_oracle.h"
#include "support/vst_test_host.h"

namespace ferrowind::testing {
namespace {

// Checks the built bundle by comparing what lilv reads from it with the project's own tables and
// constants, then by running the plug-in's code beside the oracle. All tests share one World,
// which loads the LV2 data once and holds the plug-in; a test asserts that the plug-in was found
// before it goes on. Nodes looked up through World stay alive until it is destroyed at exit, while
// lists, names and ranges got straight from lilv are freed by the test. The instance tests feed
// the same blocks to a lilv instance and to the oracle, and stop at the first difference.
constexpr const char* kLv2 = "http://lv2plug.in/ns/lv2core#";
// Each of these prefixes ends in '#', so a term's name is simply appended to make its full URI.
constexpr const char* kPortGroups = "http://lv2plug.in/ns/ext/port-groups#";
constexpr const char* kUnits = "http://lv2plug.in/ns/extensions/units#";
constexpr const char* kUi = "http://lv2plug.in/ns/extensions/ui#";

// A missing value becomes "(none)", so that a property absent from the data shows as a failed
// comparison instead of building a string from a null pointer.
std::string text(const LilvNode* node) { return node != nullptr ? lilv_node_as_string(node) : "(none)"; }

// One world for the whole program, loaded from LV2_PATH: the build's lib/lv2
// first, then the system's specifications.
class World {
public:
    // LV2_PATH has to be set before lilv_world_load_all, which reads it. The "/.." turns the
    // bundle's own folder into the folder that holds it, because lilv searches the entries of the
    // path for bundles.
    World() {
        setenv("LV2_PATH", (std::string(FERROWIND_LV2_BUNDLE) + "/..:/usr/lib/lv2").c_str(), 1);
        world = lilv_world_new();
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, lv2::kPluginUri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
    }
    // The members are destroyed only after this body has run, so without the explicit clear the
    // nodes would be freed after their world.
    ~World() {
        nodes.clear();  // before the world they belong to
        lilv_world_free(world);
    }

    // The node belongs to World: callers must not free it, and may use it for the rest of the
    // program. Nothing is cached, so asking twice for the same URI stores two nodes.
    LilvNode* uri(const std::string& u) { return keep(lilv_new_uri(world, u.c_str())); }
    LilvNode* keep(LilvNode* node) {
        nodes.emplace_back(node, lilv_node_free);
        return node;
    }
    // The one value of subject's property, or null.
    const LilvNode* value(const LilvNode* subject, const std::string& property) {
        // lilv_world_get hands over a new node. Keeping it lets callers nest this call inside an
        // expectation without freeing anything; a null result is not stored.
        LilvNode* v = lilv_world_get(world, subject, uri(property), nullptr);
        return v != nullptr ? keep(v) : nullptr;
    }
    // A set makes comparisons independent of the order in which lilv returns the nodes. An empty
    // list gives an empty set, which is what the test of the required features expects.
    std::set<std::string> strings(const LilvNodes* list) {
        std::set<std::string> out;
        // The first argument of LILV_FOREACH is a prefix pasted into names such as
        // lilv_nodes_begin; it is not the member called nodes.
        LILV_FOREACH (nodes, i, list) out.insert(lilv_node_as_string(lilv_nodes_get(list, i)));
        return out;
    }

    LilvWorld* world;
    // Owned by the world and not freed separately; null when the URI was not found on LV2_PATH.
    const LilvPlugin* plugin;

private:
    std::vector<std::unique_ptr<LilvNode, void (*)(LilvNode*)>> nodes;
};

// Built at the first call, so the environment is changed and the bundles are loaded only once a
// test needs them.
World& world() {
    static World w;
    return w;
}

TEST(Lv2Lilv, FindsTheBundleOnLv2PathAndItVerifies) {
    World& w = world();
    ASSERT_NE(w.plugin, nullptr) << lv2::kPluginUri << " is not among the plug-ins lilv found on LV2_PATH";
    EXPECT_TRUE(lilv_plugin_verify(w.plugin));
    const std::string bundle = text(lilv_plugin_get_bundle_uri(w.plugin));
    const std::string library = text(lilv_plugin_get_library_uri(w.plugin));
    // 15 is the length of the expected ending, both slashes included; the two must change
    // together.
    EXPECT_EQ(bundle.substr(bundle.size() - 15), "/ferrowind.lv2/") << bundle;
    // The bundle URI ends in a slash, so the binary's name can follow it directly.
    EXPECT_EQ(library, bundle + lv2::kBinaryName);
}

TEST(Lv2Lilv, IdentityAsHostsShowIt) {
    World& w = world();
    ASSERT_NE(w.plugin, nullptr);
    // lilv gives the name, author and project as new nodes that the caller frees. The plug-in's
    // URI and class remain lilv's own and are not freed.
    LilvNode* name = lilv_plugin_get_name(w.plugin);
    EXPECT_EQ(text(name), "Ferrowind");
    lilv_node_free(name);
    // A saturating equaliser, as the other formats' categories say: lilv
    // gives a host one of the two classes.
    const std::set<std::string> classes = {std::string(kLv2) + "DistortionPlugin", std::string(kLv2) + "EQPlugin"};
    EXPECT_EQ(classes.count(text(lilv_plugin_class_get_uri(lilv_plugin_get_class(w.plugin)))), 1u);
    const LilvNode* self = lilv_plugin_get_uri(w.plugin);
    // Reads all the types from the data, so a class added by mistake fails here even if lilv goes
    // on reporting one of the two expected above.
    LilvNodes* types = lilv_world_find_nodes(w.world, self, w.uri(LILV_NS_RDF "type"), nullptr);
    EXPECT_EQ(w.strings(types), (std::set<std::string>{std::string(kLv2) + "Plugin", std::string(kLv2) + "DistortionPlugin",
                                                        std::string(kLv2) + "EQPlugin"}));
    lilv_nodes_free(types);

    LilvNode* author = lilv_plugin_get_author_name(w.plugin);
    EXPECT_EQ(text(author), "mossbridge");
    lilv_node_free(author);
    LilvNode* project = lilv_plugin_get_project(w.plugin);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(text(w.value(project, LILV_NS_DOAP "name")), "mossbridge");
    lilv_node_free(project);

    // The licence is the repository's: LICENSE holds the MIT licence.
    EXPECT_EQ(text(w.value(self, LILV_NS_DOAP "license")), "https://spdx.org/licenses/MIT");
    std::ifstream license(FERROWIND_SOURCE_DIR "/LICENSE");
    std::stringstream licenseText;
    licenseText << license.rdbuf();
    // rfind with position 0 can match only at the very start of the text. An unreadable file
    // leaves the text empty and fails as well.
    EXPECT_EQ(licenseText.str().rfind("MIT License", 0), 0u) << "LICENSE no longer starts with \"MIT License\"";

    // The minor version packs two numbers: core version 2.3 would give 1000 * 2 + 2 * 3 = 2006.
    // Doubling keeps it even for any minor; a core minor of 500 would already collide with the
    // next major.
    const LilvNode* minor = w.value(self, std::string(kLv2) + "minorVersion");
    const LilvNode* micro = w.value(self, std::string(kLv2) + "microVersion");
    ASSERT_TRUE(minor != nullptr && micro != nullptr);
    // Even and not 0: a release, not a development or experimental version,
    // to hosts that follow LV2's convention.
    EXPECT_EQ(lilv_node_as_int(minor), 1000 * kVersionMajor + 2 * kVersionMinor);
    EXPECT_EQ(lilv_node_as_int(minor) % 2, 0);
    // Zero would come out only if major and minor were both 0, whatever the patch number.
    EXPECT_NE(lilv_node_as_int(minor), 0);
    EXPECT_EQ(lilv_node_as_int(micro), kVersionPatch);

    LilvNodes* required = lilv_plugin_get_required_features(w.plugin);
    EXPECT_EQ(w.strings(required), std::set<std::string>{}) << "no feature may be required (nor lv2:inPlaceBroken)";
    lilv_nodes_free(required);
    LilvNodes* optional = lilv_plugin_get_optional_features(w.plugin);
    EXPECT_EQ(w.strings(optional), std::set<std::string>{std::string(kLv2) + "hardRTCapable"});
    lilv_nodes_free(optional);
    EXPECT_FALSE(lilv_plugin_has_latency(w.plugin));
}

TEST(Lv2Lilv, PortsInIndexOrderWithTheParameterTable) {
    World& w = world();
    ASSERT_NE(w.plugin, nullptr);
    ASSERT_EQ(lilv_plugin_get_num_ports(w.plugin), lv2::kPortCount);
    // The groups are named by the plug-in's URI with "#in" and "#out"; the loop checks that the
    // audio ports refer to them, and the end of the test that they are described.
    const std::string group = std::string(lv2::kPluginUri) + "#";
    for (std::uint32_t i = 0; i < lv2::kPortCount; ++i) {
        SCOPED_TRACE(::testing::Message() << "port " << i);
        const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, i);
        ASSERT_NE(port, nullptr);
        // The indices fall into three runs: audio ports below kFirstControl, then the controls,
        // then the meters from kFirstMeter on.
        const bool audio = i < lv2::kFirstControl, meter = i >= lv2::kFirstMeter;
        // The controls are inputs like the two audio inputs; the audio outputs and the meters are
        // what remains.
        const bool input = i == lv2::kInputLeft || i == lv2::kInputRight || (!audio && !meter);
        EXPECT_TRUE(lilv_port_is_a(w.plugin, port, w.uri(input ? LILV_URI_INPUT_PORT : LILV_URI_OUTPUT_PORT)));
        EXPECT_TRUE(lilv_port_is_a(w.plugin, port, w.uri(audio ? LILV_URI_AUDIO_PORT : LILV_URI_CONTROL_PORT)));
        LilvNode* name = lilv_port_get_name(w.plugin, port);
        const std::string symbol = text(lilv_port_get_symbol(w.plugin, port));
        if (audio) {
            EXPECT_EQ(symbol, lv2::kAudioSymbols[i]);
            EXPECT_EQ(text(name), lv2::kAudioNames[i]);
            const bool left = i == lv2::kInputLeft || i == lv2::kOutputLeft;
            EXPECT_EQ(text(w.value(lilv_port_get_node(w.plugin, port), std::string(kPortGroups) + "group")),
                      group + (input ? "in" : "out"));
            EXPECT_EQ(text(w.value(lilv_port_get_node(w.plugin, port), std::string(kLv2) + "designation")),
                      std::string(kPortGroups) + (left ? "left" : "right"));
        } else if (meter) {
            const lv2::MeterPort& m = lv2::kMeterPorts[i - lv2::kFirstMeter];
            EXPECT_EQ(symbol, m.symbol);
            EXPECT_EQ(text(name), m.name);
            const LilvNode* node = lilv_port_get_node(w.plugin, port);
            EXPECT_EQ(text(w.value(node, LILV_NS_RDFS "comment")), m.description);
            EXPECT_EQ(text(w.value(node, std::string(kUnits) + "unit")), std::string(kUnits) + "db");
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range(w.plugin, port, &def, &min, &max);
            // lilv leaves a pointer null where the data gives no such value, so all three are
            // checked before they are read.
            ASSERT_TRUE(def && min && max);
            EXPECT_EQ(lilv_node_as_float(def), lv2::kMeterFloor);
            EXPECT_EQ(lilv_node_as_float(min), lv2::kMeterFloor);
            EXPECT_EQ(lilv_node_as_float(max), lv2::kMeterCeiling);
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);
        } else {
            // The offset serves directly as the row, so this also holds the control ports to the
            // order of the parameter table.
            const int p = static_cast<int>(i - lv2::kFirstControl);
            EXPECT_EQ(symbol, kParameterTable[p].symbol);
            EXPECT_EQ(text(name), kParameterNames[p]);
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range(w.plugin, port, &def, &min, &max);
            ASSERT_TRUE(def && min && max);
            EXPECT_EQ(lilv_node_as_float(def), kParameterDefault);
            EXPECT_EQ(lilv_node_as_float(min), 0.0f);
            EXPECT_EQ(lilv_node_as_float(max), 1.0f);
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);
        }
        lilv_node_free(name);
    }
    for (const char* g : {"in", "out"}) {
        LilvNodes* types = lilv_world_find_nodes(w.world, w.uri(group + g), w.uri(LILV_NS_RDF "type"), nullptr);
        EXPECT_EQ(w.strings(types).count(std::string(kPortGroups) + "StereoGroup"), 1u) << g;
        lilv_nodes_free(types);
    }
    EXPECT_EQ(text(w.value(lilv_plugin_get_uri(w.plugin), std::string(kPortGroups) + "mainInput")), group + "in");
    EXPECT_EQ(text(w.value(lilv_plugin_get_uri(w.plugin), std::string(kPortGroups) + "mainOutput")), group + "out");
}

#ifdef FERROWIND_LV2_HAS_UI
// The editor asks, as ui:portNotification, for every meter port's values,
// as floats, so that hosts which send only what a UI asks for send them.
TEST(Lv2Lilv, TheEditorIsNotifiedOfEveryMeterPort) {
    World& w = world();
    ASSERT_NE(w.plugin, nullptr);
    // Queries on the world see only data already loaded, and asking for the UIs makes lilv read
    // the rest of the plug-in's data. The list itself is not needed.
    LilvUIs* uis = lilv_plugin_get_uis(w.plugin);  // loads the plug-in's data
    lilv_uis_free(uis);
    LilvNodes* notes = lilv_world_find_nodes(w.world, w.uri(std::string(lv2::kPluginUri) + "#ui"),
                                             w.uri(std::string(kUi) + "portNotification"), nullptr);
    std::set<std::string> symbols;
    LILV_FOREACH (nodes, i, notes) {
        const LilvNode* note = lilv_nodes_get(notes, i);
        EXPECT_EQ(text(w.value(note, std::string(kUi) + "plugin")), lv2::kPluginUri);
        EXPECT_EQ(text(w.value(note, std::string(kUi) + "protocol")), std::string(kUi) + "floatProtocol");
        symbols.insert(text(w.value(note, std::string(kLv2) + "symbol")));
    }
    lilv_nodes_free(notes);
    std::set<std::string> meters;
    for (const lv2::MeterPort& m : lv2::kMeterPorts) meters.insert(m.symbol);
    // Comparing whole sets catches a meter without a notification as well as a notification for a
    // port that is no meter.
    EXPECT_EQ(symbols, meters);
}
#endif

// What hosts show of the plug-in and its controls beyond names and ranges,
// from the identity and the parameter table: the description (lilv hosts
// show a port's rdfs:comment as its tooltip), the home page where one is
// published, and each band control's "neutral" point at its default, where
// its band passes unchanged. Controls stand in no port group (GStreamer's
// element takes grouped ports for audio channels).
TEST(Lv2Lilv, DescriptionsAndScalePointsFromTheTable) {
    World& w = world();
    ASSERT_NE(w.plugin, nullptr);
    // As a host asks, which has lilv load the plug-in's data first.
    auto property = [&](const char* uri) {
        LilvNodes* values = lilv_plugin_get_value(w.plugin, w.uri(uri));
        const std::set<std::string> found = w.strings(values);
        lilv_nodes_free(values);
        return found;
    };
    const std::set<std::string> description = {identity::kDescription};
    EXPECT_EQ(property(LILV_NS_RDFS "comment"), description);
    EXPECT_EQ(property(LILV_NS_DOAP "description"), description);
    // With an empty URL in the identity the data must have no home page at all, not an empty one.
    EXPECT_EQ(property(LILV_NS_DOAP "homepage"),
              *identity::kUrl == 0 ? std::set<std::string>{} : std::set<std::string>{identity::kUrl});

    for (std::uint32_t i = lv2::kFirstControl; i < lv2::kFirstMeter; ++i) {
        // The qualified name is needed: plain kLv2 here is the URI prefix at the top of the file,
        // which hides the one in ferrowind.
        const ParameterDefinition& row = kParameterTable[parameterRowIn(ferrowind::kLv2, i - lv2::kFirstControl)];
        SCOPED_TRACE(row.name);
        const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, i);
        ASSERT_NE(port, nullptr);
        const LilvNode* node = lilv_port_get_node(w.plugin, port);
        const std::string comment = text(w.value(node, LILV_NS_RDFS "comment"));
        EXPECT_EQ(comment, row.description);
        EXPECT_EQ(w.value(node, std::string(kPortGroups) + "group"), nullptr);
        LilvScalePoints* points = lilv_port_get_scale_points(w.plugin, port);
        if (!row.movesBand()) {
            EXPECT_EQ(points, nullptr);
            // Null when the expectation holds; the call frees the list when it does not.
            lilv_scale_points_free(points);
            continue;
        }
        EXPECT_NE(comment.find("0.5 leaves it unchanged"), std::string::npos) << comment;
        ASSERT_NE(points, nullptr);
        ASSERT_EQ(lilv_scale_points_size(points), 1u);
        LILV_FOREACH (scale_points, p, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, p);
            EXPECT_EQ(text(lilv_scale_point_get_label(point)), "neutral");
            EXPECT_EQ(lilv_node_as_float(lilv_scale_point_get_value(point)), row.defaultValue);
        }
        lilv_scale_points_free(points);
    }
}

// Instances made by lilv, against the oracle.
struct LilvCase {
    double rate;
    int values;  // index into kValueSets
    // The output ports get the input's own buffers, so the plug-in overwrites what it reads.
    bool inPlace;
};

// One row per set, its columns in control port order. These are starting values only: the test
// works on a copy and moves some controls between blocks.
const std::array<std::array<float, kParameterCount>, 4> kValueSets = {{
    {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
    {1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},  // fifteen stages
    {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.15f, 0.5f}, // trimmed
    {0.2f, 0.9f, 0.35f, 0.7f, 0.5f, 0.0f, 1.0f, 0.6f, 0.45f, 0.8f},
}};

class Lv2LilvInstance : public ::testing::TestWithParam<LilvCase> {};

// State carries over from block to block on both sides, so a difference in one run would also
// spoil the later ones; that is why the comparison asserts.
TEST_P(Lv2LilvInstance, RunsEqualTheCore) {
    World& w = world();
    ASSERT_NE(w.plugin, nullptr);
    const LilvCase c = GetParam();
    // The noise words are drawn from rand() as an instance is made. Seeding alike before the
    // instance and again before the oracle gives both the same words; nothing else may draw in
    // between.
    std::srand(31337);
    LilvInstance* instance = lilv_plugin_instantiate(w.plugin, c.rate, nullptr);
    ASSERT_NE(instance, nullptr);
    std::srand(31337);
    Lv2Oracle oracle(c.rate);

    std::array<float, kParameterCount> controls = kValueSets[c.values];
    const float* controlPointers[kParameterCount];
    for (std::uint32_t i = 0; i < kParameterCount; ++i) {
        // The port keeps this address, so a value changed in the array reaches the next run
        // without reconnecting. The oracle reads the same floats through controlPointers.
        lilv_instance_connect_port(instance, lv2::kFirstControl + i, &controls[i]);
        controlPointers[i] = &controls[i];
    }
    std::array<float, lv2::kMeterCount> meters{};
    // Connected because a host must connect its ports before running; the values written are not
    // compared here.
    for (std::uint32_t m = 0; m < lv2::kMeterCount; ++m)
        lilv_instance_connect_port(instance, lv2::kFirstMeter + m, &meters[m]);
    lilv_instance_activate(instance);
    // Single frames, odd sizes, both neighbours of 256, and a tiny block straight after the
    // largest.
    const int blocks[] = {1, 2, 3, 7, 64, 255, 256, 257, 1000, 4096, 5, 512};
    std::uint32_t seed = 100;
    for (std::size_t b = 0; b < std::size(blocks); ++b) {
        const int frames = blocks[b];
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, values " << c.values << (c.inPlace ? ", in place" : "")
                                          << ", block " << b << " of " << frames);
        if (b == 6) {  // a host's transport jump or bypass
            lilv_instance_deactivate(instance);
            lilv_instance_activate(instance);
            oracle.activate();
        }
        // Gives sixteenths from 0 to 1, which a float holds exactly: block 3 sets control 3 to
        // 15/16, block 11 sets control 1 to 4/16. With ten controls an odd block always picks an
        // odd index, so controls 0 and 8, which set the stages and the trim in the rows above,
        // keep their values throughout.
        if (b % 2 == 1) controls[b % kParameterCount] = float((b * 5) % 17) / 16.0f;
        // Block 7, of 257 frames, gets no noise. It uses up no seed either, so block 6 has seed
        // 106 and block 8 has 107.
        const StereoBuffer<float> in = b == 7 ? StereoBuffer<float>(frames) : StereoBuffer<float>::noise(frames, seed++);
        // The plug-in works on a copy, because in place it destroys its input while the oracle
        // still has to read the same samples from in.
        StereoBuffer<float> buffer = in, out(in.frames()), expected(in.frames());
        float* outL = c.inPlace ? buffer.channel[0].data() : out.channel[0].data();
        float* outR = c.inPlace ? buffer.channel[1].data() : out.channel[1].data();
        // These buffers last for one block only, so the audio ports are connected anew before each
        // run; the control and meter arrays outlive the loop.
        lilv_instance_connect_port(instance, lv2::kInputLeft, buffer.channel[0].data());
        lilv_instance_connect_port(instance, lv2::kInputRight, buffer.channel[1].data());
        lilv_instance_connect_port(instance, lv2::kOutputLeft, outL);
        lilv_instance_connect_port(instance, lv2::kOutputRight, outR);
        lilv_instance_run(instance, static_cast<std::uint32_t>(frames));
        oracle.run(controlPointers, in.channel[0].data(), in.channel[1].data(), expected.channel[0].data(),
                   expected.channel[1].data(), static_cast<std::uint32_t>(frames));
        ASSERT_EQ(firstDifference(expected, c.inPlace ? buffer : out), "");
    }
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}

// Four rates, four value sets and both buffer layouts make 32 cases.
std::vector<LilvCase> lilvCases() {
    std::vector<LilvCase> cases;
    for (double rate : {22050.0, 44100.0, 48000.0, 96000.0})
        for (int values = 0; values < int(kValueSets.size()); ++values)
            for (bool inPlace : {false, true}) cases.push_back({rate, values, inPlace});
    return cases;
}

// Gives names such as "44100Hz_Values1_InPlace". GoogleTest needs them unique and made of letters,
// digits and underscores, so the rate is cut to a whole number; two rates within the same hertz
// would clash.
std::string lilvCaseName(const ::testing::TestParamInfo<LilvCase>& param) {
    return std::to_string(int(param.param.rate)) + "Hz_Values" + std::to_string(param.param.values) +
           (param.param.inPlace ? "_InPlace" : "");
}

INSTANTIATE_TEST_SUITE_P(Matrix, Lv2LilvInstance, ::testing::ValuesIn(lilvCases()), lilvCaseName);

}  // namespace
}  // namespace ferrowind::testing

// lilv's lv2info, run as a user runs it with LV2_PATH pointing at the build,
// shows the plug-in's identity and its ports. The expected values
// are written out here on purpose: sessions store the URI and the symbols, so
// they must never change, whatever the tables in the code say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/parameter_table.h"

namespace {

// Runs the lv2info command on the built bundle, parses the text it prints and compares it with
// literal values. The parser reads the output line by line: values before the first port header go
// into the plug-in's own fields, later ones into the newest port. The test checks the exit status
// before anything else, since a failed run may leave the listing short and at() throws for a key
// that was not printed.
struct Port {
    std::vector<std::string> types;
    std::map<std::string, std::string> fields;
};

struct Listing {
    std::map<std::string, std::string> fields;  // before the first port
    std::vector<Port> ports;
};

std::string trimmed(const std::string& s) {
    const auto begin = s.find_first_not_of(" \t");
    const auto end = s.find_last_not_of(" \t\n");
    return begin == std::string::npos ? "" : s.substr(begin, end - begin + 1);
}

// lv2info's layout: "Key: value" lines, a continuation line holds only a
// value, and each port starts with "Port N:". The lines of a UI, indented
// one tab further under "UIs:", are filed as "UI Key"; the UI's URI as "UI".
Listing lv2info(int& status) {
    const std::string command = "LV2_PATH='" FERROWIND_LV2_BUNDLE "/..:/usr/lib/lv2' lv2info urn:mossbridge:ferrowind";
    Listing listing;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return listing;
    }
    char line[1024];
    std::string lastKey;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string text = trimmed(line);
        if (text.empty()) continue;
        const bool inUi = listing.ports.empty() && std::string(line).rfind("\t\t", 0) == 0;
        if (inUi && std::string(line).rfind("\t\t\t", 0) != 0) {
            listing.fields["UI"] = text;
            continue;
        }
        if (inUi) {
            const auto colon = text.find(": ");
            if (colon != std::string::npos) listing.fields["UI " + text.substr(0, colon)] = trimmed(text.substr(colon + 1));
            continue;
        }
        if (text.rfind("Port ", 0) == 0 && text.back() == ':') {
            listing.ports.emplace_back();
            lastKey.clear();
            continue;
        }
        const auto colon = text.find(": ");
        std::string key = lastKey, value = text;
        if (colon != std::string::npos && text.find("://") != colon) {
            key = text.substr(0, colon);
            value = trimmed(text.substr(colon + 1));
        } else if (text.back() == ':') {  // a key with no value
            key = text.substr(0, text.size() - 1);
            value.clear();
        }
        lastKey = key;
        if (listing.ports.empty()) {
            std::string& field = listing.fields[key];
            field += field.empty() ? value : " " + value;
        } else if (key == "Type") {
            listing.ports.back().types.push_back(value);
        } else {
            listing.ports.back().fields[key] = value;
        }
    }
    status = pclose(pipe);
    return listing;
}

const std::string kCore = "http://lv2plug.in/ns/lv2core#";

TEST(Lv2Info, ShowsTheIdentityAndEveryPort) {
    int status = 0;
    const Listing l = lv2info(status);
    ASSERT_EQ(status, 0) << "lv2info failed";
    EXPECT_EQ(l.fields.at("Name"), "Ferrowind");
    EXPECT_EQ(l.fields.at("Class"), "Distortion Plugin");
    EXPECT_EQ(l.fields.at("Author"), "mossbridge");
    EXPECT_EQ(l.fields.at("Has latency"), "no");
    EXPECT_EQ(l.fields.at("Optional Features"), kCore + "hardRTCapable");
    EXPECT_EQ(l.fields.count("Required Features"), 0u) << l.fields.at("Required Features");
    EXPECT_NE(l.fields.at("Binary").find("/ferrowind.lv2/ferrowind.so"), std::string::npos) << l.fields.at("Binary");
#ifdef FERROWIND_LV2_HAS_UI
    // The editor: an X11 UI in its own library in the bundle.
    EXPECT_EQ(l.fields.at("UI"), "urn:mossbridge:ferrowind#ui");
    EXPECT_EQ(l.fields.at("UI Class"), "http://lv2plug.in/ns/extensions/ui#X11UI");
    EXPECT_NE(l.fields.at("UI Binary").find("/ferrowind.lv2/ferrowind_ui.so"), std::string::npos);
#endif

    struct Expected {
        const char* symbol;
        const char* name;
    };
    const Expected expected[] = {{"in_l", "In L"},       {"in_r", "In R"},        {"out_l", "Out L"},
                                 {"out_r", "Out R"},     {"hell", "Hell"},        {"fizz", "Fizz"},
                                 {"pick", "Pick"},       {"satan", "Satan"},      {"danger", "Danger"},
                                 {"crtical", "Crtical"}, {"h_meat", "H Meat"},    {"l_meat", "L Meat"},
                                 {"swing", "Swing"},     {"rarely", "Rarely"},    {"in_peak", "Input peak"},
                                 {"in_rms", "Input RMS"}, {"out_peak", "Output peak"}, {"out_rms", "Output RMS"}};
    const std::size_t meters = 4;  // the last ports: outputs in dBFS
    ASSERT_EQ(l.ports.size(), std::size(expected));
    for (std::size_t i = 0; i < l.ports.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "port " << i);
        const Port& p = l.ports[i];
        EXPECT_EQ(p.fields.at("Symbol"), expected[i].symbol);
        EXPECT_EQ(p.fields.at("Name"), expected[i].name);
        const bool audio = i < 4, meter = i >= l.ports.size() - meters, input = i < 2 || (i >= 4 && !meter);
        std::vector<std::string> types = p.types, want = {kCore + (audio ? "AudioPort" : "ControlPort"),
                                                          kCore + (input ? "InputPort" : "OutputPort")};
        std::sort(types.begin(), types.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(types, want);
        if (audio) {
            EXPECT_EQ(p.fields.count("Minimum"), 0u);
        } else if (meter) {
            EXPECT_EQ(p.fields.at("Minimum"), "-90.000000");
            EXPECT_EQ(p.fields.at("Maximum"), "24.000000");
            EXPECT_EQ(p.fields.at("Default"), "-90.000000");
        } else {
            EXPECT_EQ(p.fields.at("Minimum"), "0.000000");
            EXPECT_EQ(p.fields.at("Maximum"), "1.000000");
            EXPECT_EQ(p.fields.at("Default"), "0.500000");
        }
    }
}

// Each control port as lv2info shows it is its row of the parameter table,
// whatever rows it has: symbol, name, range and default, and a band row's
// one scale point, "neutral" at its default.
TEST(Lv2Info, ControlPortsAreTheTablesRows) {
    int status = 0;
    const Listing l = lv2info(status);
    ASSERT_EQ(status, 0) << "lv2info failed";
    const int controls = ferrowind::parameterCountIn(ferrowind::kLv2);
    ASSERT_EQ(l.ports.size(), std::size_t(4 + controls + 4)) << "audio, controls, meters";
    auto shown = [](const char* format, double value) {
        char text[64];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    for (int i = 0; i < controls; ++i) {
        const ferrowind::ParameterDefinition& row = ferrowind::kParameterTable[ferrowind::parameterRowIn(ferrowind::kLv2, i)];
        SCOPED_TRACE(row.name);
        const Port& p = l.ports[std::size_t(4 + i)];
        EXPECT_EQ(p.fields.at("Symbol"), row.symbol);
        EXPECT_EQ(p.fields.at("Name"), row.name);
        // lv2info prints the range with %f.
        EXPECT_EQ(p.fields.at("Minimum"), shown("%f", row.minimum));
        EXPECT_EQ(p.fields.at("Maximum"), shown("%f", row.maximum));
        EXPECT_EQ(p.fields.at("Default"), shown("%f", row.defaultValue));
        EXPECT_EQ(p.fields.count("Group"), 0u) << "controls stand in no port group";
        if (row.movesBand()) {
            EXPECT_EQ(p.fields.at("Scale Points"), shown("%g", row.defaultValue) + " = \"neutral\"");
        }
    }
}

}  // namespace

// write_turtle TEMPLATE OUTPUT GROUP_URI_PREFIX [UI_URI]
//
// Writes the bundle's ferrowind.ttl: TEMPLATE (already configured by CMake
// with the identity and the version) with its "%PORTS%" replaced by the
// port descriptions, taken from lv2/ports.h and the parameter table, so the
// symbols, names, descriptions, ranges, defaults and scale points are
// written nowhere else; with UI_URI (where the editor is built), the UI's
// notifications of the meter ports follow. Runs on the build machine at
// build time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/parameter_table.h"
#include "lv2/identity.h"
#include "lv2/ports.h"

namespace {

using namespace ferrowind;
using namespace ferrowind::lv2;

// A Turtle decimal: always with a point, so no value reads as an integer.
std::string decimal(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// A Turtle string: the table's texts hold no quote or backslash, which the
// build refuses rather than escapes.
std::string quoted(const char* text) {
    if (std::strpbrk(text, "\"\\\n") != nullptr) {
        std::cerr << "write_turtle: a quote, backslash or line end in \"" << text << "\"\n";
        std::exit(1);
    }
    return std::string("\"") + text + "\"";
}

// The scale point of a band row: its default, where the band passes
// unchanged. The values where raising a control adds a stage are left to the
// editor, which marks them given the other controls: the stage count follows
// the highest control alone, and hosts (jalv) crowd the labels of such close
// points over one another.
std::string scalePoints(int row) {
    return "        lv2:scalePoint [ rdfs:label \"neutral\" ; rdf:value " + decimal(kParameterTable[row].defaultValue) +
           " ]";
}

// Only the audio ports are grouped, as the stereo input and output: a group
// of controls would help a host that heads its controls by group (jalv), but
// GStreamer's LV2 element takes every grouped port for a channel of an audio
// group, and there a plug-in with grouped controls loses its controls and
// its audio pads.
std::string ports(const std::string& groupPrefix) {
    std::ostringstream out;
    for (std::uint32_t i = 0; i < kPortCount; ++i) {
        if (i != 0) out << " , ";
        out << "[\n";
        if (i < kFirstControl) {
            const bool input = i == kInputLeft || i == kInputRight;
            const bool left = i == kInputLeft || i == kOutputLeft;
            out << "        a " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " , lv2:AudioPort ;\n"
                << "        lv2:index " << i << " ;\n"
                << "        lv2:symbol \"" << kAudioSymbols[i] << "\" ;\n"
                << "        lv2:name \"" << kAudioNames[i] << "\" ;\n"
                << "        pg:group <" << groupPrefix << (input ? "in" : "out") << "> ;\n"
                << "        lv2:designation " << (left ? "pg:left" : "pg:right") << "\n";
        } else if (i >= kFirstMeter) {
            const MeterPort& m = kMeterPorts[i - kFirstMeter];
            out << "        a lv2:OutputPort , lv2:ControlPort ;\n"
                << "        lv2:index " << i << " ;\n"
                << "        lv2:symbol \"" << m.symbol << "\" ;\n"
                << "        lv2:name " << quoted(m.name) << " ;\n"
                << "        rdfs:comment " << quoted(m.description) << " ;\n"
                << "        units:unit units:db ;\n"
                << "        lv2:default " << decimal(kMeterFloor) << " ;\n"
                << "        lv2:minimum " << decimal(kMeterFloor) << " ;\n"
                << "        lv2:maximum " << decimal(kMeterCeiling) << "\n";
        } else {
            const int row = parameterRowIn(kLv2, i - kFirstControl);
            const ParameterDefinition& p = kParameterTable[row];
            out << "        a lv2:InputPort , lv2:ControlPort ;\n"
                << "        lv2:index " << i << " ;\n"
                << "        lv2:symbol \"" << p.symbol << "\" ;\n"
                << "        lv2:name " << quoted(p.name) << " ;\n"
                << "        rdfs:comment " << quoted(p.description) << " ;\n";
            if (p.movesBand()) out << scalePoints(row) << " ;\n";
            out << "        lv2:default " << decimal(p.defaultValue) << " ;\n"
                << "        lv2:minimum " << decimal(p.minimum) << " ;\n"
                << "        lv2:maximum " << decimal(p.maximum) << "\n";
        }
        out << "    ]";
    }
    return out.str();
}

// The UI wants every meter port's value as the host sees it change.
std::string notifications(const std::string& uiUri) {
    std::ostringstream out;
    out << "\n<" << uiUri << ">\n    ui:portNotification";
    for (std::uint32_t m = 0; m < kMeterCount; ++m)
        out << (m == 0 ? " " : " , ") << "[\n        ui:plugin <" << kPluginUri << "> ;\n        lv2:symbol \""
            << kMeterPorts[m].symbol << "\" ;\n        ui:protocol ui:floatProtocol\n    ]";
    out << " .\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: write_turtle TEMPLATE OUTPUT GROUP_URI_PREFIX [UI_URI]\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    std::string turtle = text.str();
    const std::string marker = "%PORTS%";
    const auto at = turtle.find(marker);
    if (!in || at == std::string::npos) {
        std::cerr << "write_turtle: " << argv[1] << " has no " << marker << "\n";
        return 1;
    }
    turtle.replace(at, marker.size(), ports(argv[3]));
    if (argc == 5) turtle += notifications(argv[4]);
    std::ofstream out(argv[2], std::ios::binary);
    out << turtle;
    out.close();
    if (!out) {
        std::cerr << "write_turtle: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}

// Prints what the Windows user's guide says about the parameters, from the
// signal core itself, one tab-separated record a line:
//
//   parameter  INDEX  NAME  BANDS  DEFAULT  SOFTER  DESCRIPTION
//       BANDS: the bands whose gain the parameter sets, numbered 1 (the top)
//       to 12, as the core derives them; DEFAULT: the value as hosts show it;
//       SOFTER: those of BANDS that rise less than the parameter's gain;
//       DESCRIPTION: what the parameter does, in a line: the parameter
//       table's description, which the guide shows where it would otherwise
//       name the part of the spectrum its band's measured peak lies in
//   stages  COUNT  VALUE
//       the smallest value of the highest parameter that runs COUNT stages
//
// packaging/windows/make_guide.cmake turns the records into the guide's
// parameter section. Runs on the build machine only.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/coefficients.h"
#include "core/parameter_table.h"
#include "core/parameter_text.h"
#include "core/parameters.h"

namespace {

using ferrowind::kParameterCount;

ferrowind::ParameterValues defaults() {
    ferrowind::ParameterValues values{};
    values.fill(ferrowind::kParameterDefault);
    return values;
}

std::string shown(float value) {
    char text[ferrowind::kParameterTextSize];
    ferrowind::formatParameterValue(value, text);
    return text;
}

}  // namespace

int main() {
    const ferrowind::DerivedCoefficients rest = ferrowind::deriveCoefficients(defaults(), 48000.0);
    for (int index = 0; index < kParameterCount; ++index) {
        // The bands that move when this parameter alone leaves its default.
        ferrowind::ParameterValues values = defaults();
        values[index] = 1.0f;
        const ferrowind::DerivedCoefficients raised = ferrowind::deriveCoefficients(values, 48000.0);
        const double gain = ferrowind::parameterGain(1.0f);
        std::string bands;
        std::string softer;
        for (int band = 0; band < ferrowind::kSectionCount; ++band) {
            if (raised.bandGain[band] == rest.bandGain[band]) continue;
            if (!bands.empty()) bands += ',';
            bands += std::to_string(band + 1);
            if (raised.bandGain[band] < gain) {
                if (!softer.empty()) softer += ',';
                softer += std::to_string(band + 1);
            }
        }
        // The table's line; make_guide.cmake splits records at tabs into a
        // CMake list, so neither a tab nor a semicolon may be in it.
        const char* description = ferrowind::kParameterTable[index].description;
        if (std::strpbrk(description, "\t;\n") != nullptr) {
            std::fprintf(stderr, "the description of %s holds a tab, semicolon or line end\n",
                         ferrowind::kParameterNames[index]);
            return 1;
        }
        std::printf("parameter\t%d\t%s\t%s\t%s\t%s\t%s\n", index, ferrowind::kParameterNames[index],
                    bands.c_str(), shown(ferrowind::kParameterDefault).c_str(), softer.c_str(), description);
    }
    // The stages at the default, then each further one, one float at a time.
    int stages = rest.stageCount;
    std::printf("stages\t%d\t%s\n", stages, shown(0.0f).c_str());
    ferrowind::ParameterValues values = defaults();
    for (float value = ferrowind::kParameterDefault; value <= 1.0f; value = std::nextafter(value, 2.0f)) {
        values[0] = value;
        const int count = ferrowind::deriveCoefficients(values, 48000.0).stageCount;
        if (count != stages) {
            stages = count;
            std::printf("stages\t%d\t%s\n", count, shown(value).c_str());
        }
    }
    return 0;
}

#include "editor/parameter_facts.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/coefficients.h"
#include "core/parameter_text.h"
#include "core/parameters.h"
#include "core/response.h"

namespace ferrowind::editor {

namespace {

// Three decimals, rounded ("0.900" for 0.9, which hosts show cut as
// "0.899999"): a fader's label has room for five characters.
void formatParameter(double value, char (&text)[kValueTextSize]) {
    std::snprintf(text, sizeof text, "%.3f", value);
}

bool parseParameter(std::string_view text, double& value) {
    float v = 0.0f;
    if (!parameterValueOfText(text, v)) return false;
    value = v;
    return true;
}

// Index 9 ("Rarely") is the lowest band, index 0 ("Hell") the highest.
std::array<ControlDescription, kParameterCount> makeControls() {
    std::array<ControlDescription, kParameterCount> list{};
    for (int i = 0; i < kParameterCount; ++i) {
        const int parameter = kParameterCount - 1 - i;
        ControlDescription& c = list[static_cast<std::size_t>(i)];
        c.id = static_cast<std::uint32_t>(parameter);
        c.name = kParameterNames[static_cast<std::size_t>(parameter)];
        c.kind = ControlKind::continuous;
        c.defaultValue = kParameterDefault;
        c.band = parameter;
        c.neutral = kParameterDefault;
        c.format = formatParameter;
        c.parse = parseParameter;
        c.step = 0.01;
    }
    return list;
}

const std::array<ControlDescription, kParameterCount> kControls = makeControls();

bool isParameter(const ControlDescription& c) { return c.id < static_cast<std::uint32_t>(kParameterCount); }

ParameterValues parameterValues(std::span<const ControlDescription> controls, const double* values) {
    ParameterValues p{};
    p.fill(kParameterDefault);
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (isParameter(controls[i])) p[controls[i].id] = static_cast<float>(values[i]);
    return p;
}

int stageCountOf(const ParameterValues& p) { return deriveCoefficients(p, kFallbackSampleRate).stageCount; }

}  // namespace

std::span<const ControlDescription> pluginControls() { return kControls; }

double bandCentre(const ControlDescription& control, double sampleRate) {
    if (!isParameter(control) || control.band < 0) return 0.0;
    return bandCentreFrequency(control.band, sampleRate);
}

SettingFacts settingFacts(std::span<const ControlDescription> controls, const double* values) {
    SettingFacts facts;
    ParameterValues p = parameterValues(controls, values);
    facts.stageCount = stageCountOf(p);
    p.fill(kParameterDefault);
    facts.fewestStages = stageCountOf(p);
    p[0] = 1.0f;
    facts.mostStages = stageCountOf(p);
    return facts;
}

int stageSteps(std::span<const ControlDescription> controls, const double* values, std::size_t index,
               double* steps, int capacity) {
    const ControlDescription& control = controls[index];
    if (!isParameter(control)) return 0;
    ParameterValues p = parameterValues(controls, values);
    const auto stagesAt = [&](float v) {
        p[control.id] = v;
        return stageCountOf(p);
    };
    // The smallest float at which each count is reached, by bisection on
    // the floats' bit patterns (ordered as the values are, from 0 up).
    int found = 0;
    int count = stagesAt(0.0f);
    const int most = stagesAt(1.0f);
    std::uint32_t low = 0;  // 0.0f
    while (count < most && found < capacity) {
        std::uint32_t lo = low, hi = 0x3f800000u;  // 1.0f
        while (hi - lo > 1) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            float v;
            std::memcpy(&v, &mid, 4);
            (stagesAt(v) > count ? hi : lo) = mid;
        }
        float v;
        std::memcpy(&v, &hi, 4);
        steps[found++] = v;
        count = stagesAt(v);
        low = hi;
    }
    return found;
}

void responseDecibels(std::span<const ControlDescription> controls, const double* values, double sampleRate,
                      const double* frequencies, double* decibels, int count) {
    const DerivedCoefficients coefficients = deriveCoefficients(parameterValues(controls, values), sampleRate);
    smallSignalGainsDecibels(coefficients, sampleRate, frequencies, decibels, count);
}

}  // namespace ferrowind::editor

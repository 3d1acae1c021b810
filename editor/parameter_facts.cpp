#include "editor/parameter_facts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/coefficients.h"
#include "core/parameter_table.h"
#include "core/parameter_text.h"
#include "core/parameters.h"
#include "core/response.h"

namespace ferrowind::editor {

namespace {

// A row's value as its plain number, from the normalised 0 to 1.
constexpr double plainOf(const ParameterDefinition& p, double value) {
    return p.minimum + value * (static_cast<double>(p.maximum) - p.minimum);
}

// The text of a row's normalised value, as its display kind shows it. The
// band rows: three decimals, rounded ("0.900" for 0.9, which hosts show cut
// as "0.899999"), as a fader's label has room for five characters.
template <std::size_t Row>
void formatRow(double value, char (&text)[kValueTextSize]) {
    constexpr const ParameterDefinition& p = kParameterTable[Row];
    switch (p.display) {
    case DisplayKind::fraction: std::snprintf(text, sizeof text, "%.3f", plainOf(p, value)); return;
    case DisplayKind::decibels: std::snprintf(text, sizeof text, "%+.1f dB", plainOf(p, value)); return;
    case DisplayKind::percent: std::snprintf(text, sizeof text, "%.0f %%", plainOf(p, value)); return;
    case DisplayKind::onOff: std::snprintf(text, sizeof text, "%s", value >= 0.5 ? "on" : "off"); return;
    }
}

// The normalised value of a typed text: the band rows as hosts take their
// texts; the others as a plain number in the row's unit (the unit may follow),
// limited to the row's range, and "on" or "off" for a switch.
template <std::size_t Row>
bool parseRow(std::string_view text, double& value) {
    constexpr const ParameterDefinition& p = kParameterTable[Row];
    if constexpr (p.display == DisplayKind::fraction && p.minimum == 0.0f && p.maximum == 1.0f) {
        float v = 0.0f;
        if (!parameterValueOfText(text, v)) return false;
        value = v;
        return true;
    } else {
        if (p.display == DisplayKind::onOff && (text == "on" || text == "off")) {
            value = text == "on" ? 1.0 : 0.0;
            return true;
        }
        char digits[kValueTextSize] = {};
        if (text.empty() || text.size() >= sizeof digits) return false;
        std::memcpy(digits, text.data(), text.size());
        char* end = nullptr;
        const double plain = std::strtod(digits, &end);
        if (end == digits || !std::isfinite(plain)) return false;
        while (*end == ' ') ++end;
        if (*end != '\0' && std::string_view(end) != unitText(p.unit)) return false;
        const double limited = std::clamp(plain, static_cast<double>(p.minimum), static_cast<double>(p.maximum));
        value = (limited - p.minimum) / (static_cast<double>(p.maximum) - p.minimum);
        if (p.display == DisplayKind::onOff) value = value >= 0.5 ? 1.0 : 0.0;
        return true;
    }
}

using Formatter = void (*)(double, char (&)[kValueTextSize]);
using Parser = bool (*)(std::string_view, double&);
template <std::size_t... Rows>
constexpr std::array<Formatter, sizeof...(Rows)> formatters(std::index_sequence<Rows...>) {
    return {formatRow<Rows>...};
}
template <std::size_t... Rows>
constexpr std::array<Parser, sizeof...(Rows)> parsers(std::index_sequence<Rows...>) {
    return {parseRow<Rows>...};
}
constexpr auto kFormatters = formatters(std::make_index_sequence<kParameterTableSize>());
constexpr auto kParsers = parsers(std::make_index_sequence<kParameterTableSize>());

// The editor's formats (VST 3, CLAP, LV2) list a row.
bool shown(const ParameterDefinition& p) { return (p.formats & kModernFormats) != 0; }

// The table's rows the editor shows: the bands from bass to treble (the
// table lists them treble first), then the others in the table's order.
struct ControlList {
    std::array<ControlDescription, kMaxControls> controls{};
    std::size_t size = 0;
};

ControlList makeControls() {
    ControlList list;
    const auto add = [&list](int row) {
        const ParameterDefinition& p = kParameterTable[static_cast<std::size_t>(row)];
        if (!shown(p) || list.size == kMaxControls) return;
        ControlDescription& c = list.controls[list.size++];
        const double range = static_cast<double>(p.maximum) - p.minimum;
        c.id = p.id;
        c.name = p.name;
        c.kind = p.display == DisplayKind::onOff ? ControlKind::toggle : ControlKind::continuous;
        c.defaultValue = (p.defaultValue - p.minimum) / range;
        c.band = p.movesBand() ? row : -1;
        // No change: a band at its default, a gain at 0 dB.
        if (p.movesBand())
            c.neutral = c.defaultValue;
        else if (p.display == DisplayKind::decibels && p.minimum < 0.0f && p.maximum > 0.0f)
            c.neutral = -p.minimum / range;
        c.format = kFormatters[static_cast<std::size_t>(row)];
        c.parse = kParsers[static_cast<std::size_t>(row)];
        c.step = 0.01;
    };
    for (int row = kParameterTableSize - 1; row >= 0; --row)
        if (kParameterTable[static_cast<std::size_t>(row)].movesBand()) add(row);
    for (int row = 0; row < kParameterTableSize; ++row)
        if (!kParameterTable[static_cast<std::size_t>(row)].movesBand()) add(row);
    return list;
}

const ControlList kControls = makeControls();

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

std::span<const ControlDescription> pluginControls() { return {kControls.controls.data(), kControls.size}; }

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

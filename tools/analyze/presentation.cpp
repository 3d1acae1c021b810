/*
 * Turns finished measurements into what a person reads: a figure, a table for CSV, a printed
 * summary and, where tones did not settle, a warning line. Overloads pick the version for a
 * response, harmonics, transfer or band measurement; they read the results by const reference and
 * keep nothing between calls. The helpers in the unnamed namespace hold the wording and number
 * formats the overloads share, so a level or an unsettled point reads the same wherever they are
 * used. Curves are matched to frequencies by index alone, so a curve's vectors must be as long as
 * its list of frequencies.
 */
#include "tools/analyze/presentation.h"

#include <algorithm>
#include <cmath>

namespace ferrowind::analyze {

namespace {

// The pattern must take exactly one double. A result longer than 63 characters is cut short, not
// written past the buffer.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Six significant digits without trailing zeros: 1000 gives "1000 Hz" and 89.8 gives "89.8 Hz".
std::string hertz(double f) { return format("%.6g", f) + " Hz"; }
std::string level(double dbfs) { return format("%g", dbfs) + " dBFS"; }
// Six digits hide the error of the float: 0.1f widens to about 0.1000000015 but still prints as
// "0.1".
std::string valueText(float v) { return format("%g", static_cast<double>(v)); }

// A plug-in's name as a Markdown table cell: a '|' would end the cell.
std::string cell(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

// Joins the parts in a fixed order: plug-in, rate, sample path, settings, then 'extra'. An empty
// 'extra' leaves no trailing comma.
std::string subtitleOf(const Context& c, const std::string& extra = "") {
    std::string s = c.plugin + ", " + std::to_string(c.sampleRate) + " Hz, " +
                    (c.doublePrecision ? "64-bit samples" : "32-bit samples");
    for (const auto& setting : c.settings) s += ", " + setting;
    if (!extra.empty()) s += ", " + extra;
    return s;
}

// 20 Hz to the Nyquist frequency, logarithmic.
Axis frequencyAxis(int sampleRate) {
    Axis x;
    x.label = "Frequency (Hz)";
    x.logarithmic = true;
    x.low = kLowestResponseFrequency;
    // Dividing by 2.0 keeps the half at odd rates: 11025 gives 5512.5, where an integer division
    // would give 5512.
    x.high = sampleRate / 2.0;
    return x;
}

// Takes decibels of an amplitude ratio, hence the 20: -40 dB is 10^-2, printed as "1 %". Minus
// infinity gives "0 %".
std::string percent(double db) { return format("%.3g", 100.0 * std::pow(10.0, db / 20.0)) + " %"; }

// A level relative to the fundamental: "-9.8 dB", or "below -200 dB" for
// one under the floor (silence included).
std::string relativeLevel(double db) {
    // NaN is caught first because it compares false with the floor and would otherwise go on to be
    // printed with a unit. Minus infinity does compare below the floor, which is how silence gets
    // the "below" text.
    if (std::isnan(db)) return "nan";
    if (db < kHarmonicsFloor) return "below " + formatDecibels(kHarmonicsFloor, 0) + " dB";
    return formatDecibels(db, 1) + " dB";
}

// A THD figure: "-26.4 dB (4.76 %)", or "below -200 dB".
std::string distortionText(double db) {
    // Below the floor the percentage is dropped along with the figure. NaN takes the last line
    // instead, so it keeps the "dB (... %)" form.
    if (!std::isnan(db) && db < kHarmonicsFloor) return relativeLevel(db);
    return formatDecibels(db, 1) + " dB (" + percent(db) + ")";
}

std::string sourceText(const Component& c) {
    // Harmonic number 0 means that no harmonic was matched to the component; sourceMark reads it
    // the same way and leaves the point without a mark.
    if (!c.harmonic) return "no harmonic up to the " + std::to_string(kHighestFoldedHarmonic) + "th";
    const std::string name = "harmonic " + std::to_string(c.harmonic);
    return c.folded ? name + " folded back at the Nyquist frequency" : name;
}

// The mark beside a component on the plot: "11" for harmonic 11, "f5" for
// harmonic 5 folded back.
std::string sourceMark(const Component& c) {
    if (!c.harmonic) return "";
    return (c.folded ? "f" : "") + std::to_string(c.harmonic);
}

// Lines after the band map: dotted for the smallest value, solid for the largest.
LineStyle styleOfValue(std::size_t index, std::size_t count) {
    // The tests add to the index because 'count - 2' would wrap round for a single value. With
    // three values the lines are dotted, dashed and solid; with five the first three are all
    // dotted, so only colour tells those apart. A single value is solid.
    if (index + 1 == count) return LineStyle::Solid;
    if (index + 2 == count) return LineStyle::Dashed;
    return LineStyle::Dotted;
}

// Dots on a curve at its points that never settled, in its colour; none
// when every point settled.
void markUnsettled(Panel& panel, const Series& curve, const std::vector<bool>& settled) {
    // An empty 'settled' also returns here, since all_of is true for an empty range.
    if (std::all_of(settled.begin(), settled.end(), [](bool s) { return s; })) return;
    Series dots;
    dots.colour = curve.colour;
    dots.style = LineStyle::None;
    dots.markers = true;
    // The loop stops at the shorter of 'settled' and 'curve.x'; 'curve.y' is not checked and must
    // be at least as long as 'curve.x'.
    for (std::size_t i = 0; i < settled.size() && i < curve.x.size(); ++i) {
        if (settled[i]) continue;
        dots.x.push_back(curve.x[i]);
        dots.y.push_back(curve.y[i]);
    }
    panel.series.push_back(std::move(dots));
    const std::string note = "dots: tones that never settled";
    // Several curves of a panel can have unsettled points, so the note is looked up first and
    // appears once a panel.
    if (std::find(panel.notes.begin(), panel.notes.end(), note) == panel.notes.end()) panel.notes.push_back(note);
}

// Whether every reading of row 'i' settled, for the table's last column.
template <class Curves>
std::string settledText(const Curves& curves, std::size_t i) {
    // A template because response and band curves are different types that share only the
    // 'settled' member used here. One unsettled curve is enough for "0"; with no curves the answer
    // is "1".
    for (const auto& c : curves)
        if (!c.settled[i]) return "0";
    return "1";
}

// "at -40 dBFS from 89.8 to 107 Hz" for the unsettled points of one curve
// (their lowest and highest 'x', in 'unit'), counted into 'count'.
std::string unsettledSpan(const std::string& what, const std::vector<double>& x, const std::vector<bool>& settled,
                          std::size_t& count, const char* unit = "Hz") {
    // 'low' is the first unsettled point met and 'high' the last, so they are the lowest and
    // highest only when 'x' ascends.
    double low = 0.0, high = 0.0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < settled.size(); ++i) {
        if (settled[i]) continue;
        if (n++ == 0) low = x[i];
        high = x[i];
    }
    // Added, not assigned, so that a caller can total several curves in one counter.
    count += n;
    // A settled curve gives an empty text, which warn() leaves out of its list.
    if (n == 0) return "";
    const std::string at = what.empty() ? "" : what + " ";
    // One point reads "at 89.8 Hz", more read "from 89.8 to 107 Hz". The range gives only the two
    // ends: tones between them may well have settled.
    return at + (n == 1 ? "at " + format("%.6g", low) : "from " + format("%.6g", low) + " to " + format("%.6g", high)) +
           " " + unit;
}

void warn(std::FILE* out, std::size_t count, std::size_t of, const std::vector<std::string>& spans) {
    // Callers need not test for unsettled tones themselves: a count of zero prints nothing.
    if (count == 0) return;
    std::string where;
    for (const auto& span : spans) {
        if (span.empty()) continue;
        where += (where.empty() ? "" : "; ") + span;
    }
    std::fprintf(out,
                 "ferrowind-analyze: warning: %zu of %zu tones did not settle within %g s (%s): each is read from its "
                 "last window and marked (a dot, settled 0)\n",
                 count, of, ToneMeter::kMostSeconds, where.c_str());
}

}  // namespace

void warnUnsettled(const Response& response, std::FILE* out) {
    // 'of' counts readings, not distinct frequencies: two input levels over 100 frequencies make
    // 200 tones.
    std::size_t count = 0, of = 0;
    std::vector<std::string> spans;
    for (const auto& c : response.curves) {
        spans.push_back(unsettledSpan("at " + level(c.level), response.frequencies, c.settled, count));
        of += c.settled.size();
    }
    warn(out, count, of, spans);
}

void warnUnsettled(const Harmonics& h, std::FILE* out) {
    // There is a single tone, so the count is 0 or 1 out of 1. The text is built even when it
    // settled, and warn() then ignores it.
    warn(out, h.settled ? 0 : 1, 1, {"the tone at " + hertz(h.frequency)});
}

void warnUnsettled(const Transfer& t, std::FILE* out) {
    std::size_t count = 0;
    // The points hold level and flag together, while unsettledSpan wants parallel vectors. Here
    // the span runs over input levels, hence the "dBFS" unit in place of the default "Hz".
    std::vector<double> levels;
    std::vector<bool> settled;
    for (const auto& p : t.points) {
        levels.push_back(p.inputLevel);
        settled.push_back(p.settled);
    }
    const std::string span = unsettledSpan("", levels, settled, count, "dBFS");
    warn(out, count, t.points.size(), {span});
}

void warnUnsettled(const Bands& b, std::FILE* out) {
    std::size_t count = 0, of = 0;
    std::vector<std::string> spans;
    for (const auto& c : b.curves) {
        // The parameter's name and value lead each span, since the same frequency occurs once for
        // every curve.
        spans.push_back(unsettledSpan(c.name + " at " + valueText(c.value), b.frequencies, c.settled, count));
        of += c.settled.size();
    }
    warn(out, count, of, spans);
}

std::string formatDecibels(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    // Spelled out because printf may write an infinity as either "inf" or "infinity", depending on
    // the C library.
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    // Takes the sign off a negative value that rounded to zero: -0.04 with one decimal prints as
    // "-0.0" and becomes "0.0". Text with any other digit, such as "-0.5", keeps its minus.
    if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) s = s.substr(s[0] == '-' ? 1 : 0);
    return s;
}

// --- response

Figure figureOf(const Response& response, const Context& context) {
    Figure f;
    f.title = "Magnitude response of " + context.plugin;
    f.subtitle = subtitleOf(context, "steady sine tones");
    Panel p;
    p.x = frequencyAxis(context.sampleRate);
    p.y.label = "Gain (dB)";
    p.y.narrowest = 6.0;
    for (std::size_t i = 0; i < response.curves.size(); ++i) {
        Series s;
        s.label = "input at " + level(response.curves[i].level);
        s.x = response.frequencies;
        s.y = response.curves[i].gain;
        s.colour = static_cast<int>(i);
        // Copied, not moved, because markUnsettled still reads the points and colour of 's' on the
        // next line.
        p.series.push_back(s);
        markUnsettled(p, s, response.curves[i].settled);
    }
    f.panels.push_back(std::move(p));
    return f;
}

Table tableOf(const Response& response) {
    Table t;
    t.header.push_back("frequency_hz");
    for (const auto& c : response.curves) {
        // The columns come in pairs, gain then phase, one pair for each input level; the row loop
        // below has to push its cells in the same order.
        t.header.push_back("gain_db_at_" + format("%g", c.level) + "_dbfs");
        t.header.push_back("phase_deg_at_" + format("%g", c.level) + "_dbfs");
    }
    t.header.push_back("settled");
    for (std::size_t i = 0; i < response.frequencies.size(); ++i) {
        std::vector<std::string> row = {csvNumber(response.frequencies[i])};
        for (const auto& c : response.curves) {
            row.push_back(csvNumber(c.gain[i]));
            row.push_back(csvNumber(c.phase[i]));
        }
        // One flag covers the whole row: a single unsettled level at this frequency makes it 0,
        // even if the other levels settled.
        row.push_back(settledText(response.curves, i));
        t.rows.push_back(std::move(row));
    }
    return t;
}

void printSummary(const Response& response, std::FILE* out) {
    // front() and back() below are undefined on an empty vector.
    if (response.frequencies.empty()) return;
    std::fprintf(out, "%zu tones from %s to %s\n", response.frequencies.size(), hertz(response.frequencies.front()).c_str(),
                 hertz(response.frequencies.back()).c_str());
    for (const auto& c : response.curves) {
        // These are iterators into this curve's gains, so their distance from begin() also indexes
        // the frequencies. The gains must not be empty, as both iterators are dereferenced.
        const auto [low, high] = std::minmax_element(c.gain.begin(), c.gain.end());
        // Picks the tone nearest 1 kHz by ratio, not by difference. Of 500 and 1900 Hz it takes
        // 1900, whose logarithmic distance is 0.64 against 0.69, although 500 is closer in hertz.
        // The frequencies must be positive for the logarithm.
        const std::size_t at1k = static_cast<std::size_t>(
            std::min_element(response.frequencies.begin(), response.frequencies.end(),
                             [](double a, double b) { return std::abs(std::log(a / 1000.0)) < std::abs(std::log(b / 1000.0)); }) -
            response.frequencies.begin());
        std::fprintf(out, "at %s: gain %s dB at %s, from %s dB (%s) to %s dB (%s)\n", level(c.level).c_str(),
                     formatDecibels(c.gain[at1k], 2).c_str(), hertz(response.frequencies[at1k]).c_str(),
                     formatDecibels(*low, 2).c_str(), hertz(response.frequencies[low - c.gain.begin()]).c_str(),
                     formatDecibels(*high, 2).c_str(), hertz(response.frequencies[high - c.gain.begin()]).c_str());
    }
}

// --- harmonics

Figure figureOf(const Harmonics& h, const Context& context) {
    Figure f;
    f.title = "Harmonics of a " + hertz(h.frequency) + " tone at " + level(h.inputLevel) + " through " + context.plugin;
    f.subtitle = subtitleOf(context);
    Panel p;
    p.x = frequencyAxis(context.sampleRate);
    p.y.label = "Level (dB relative to the fundamental)";
    p.y.floor = kHarmonicsFloor;
    Series spectrum;
    spectrum.label = "output spectrum";
    spectrum.x = h.spectrumFrequencies;
    // What lies below the floor (silence too) is drawn on it.
    for (double level : h.spectrumLevels) spectrum.y.push_back(std::isnan(level) ? level : std::max(level, kHarmonicsFloor));
    spectrum.colour = 0;
    spectrum.width = 1.2;
    Series markers;
    markers.label = "harmonics 1 to " + std::to_string(kHighestHarmonic);
    markers.colour = 3;
    markers.style = LineStyle::None;
    markers.markers = true;
    for (const auto& harmonic : h.harmonics)
        if (harmonic.belowNyquist) {
            // Harmonics at or above the Nyquist frequency get no marker because the axis ends
            // there; the table still lists them.
            markers.x.push_back(harmonic.frequency);
            // The order of the arguments matters for NaN: std::max returns its first argument when
            // the comparison is false, so NaN stays NaN. Swapped, it would be drawn on the floor
            // like silence.
            markers.y.push_back(std::max(harmonic.relative, kHarmonicsFloor));
            markers.pointLabels.push_back(std::to_string(harmonic.number));
        }
    p.series.push_back(std::move(spectrum));
    p.series.push_back(std::move(markers));
    // The series is added only when it has points, so the plot carries no label for something it
    // does not show.
    if (!h.others.empty()) {
        Series others;
        others.label = "other components (fN: harmonic N folded back)";
        others.colour = 1;
        others.style = LineStyle::None;
        others.markers = true;
        for (const Component& c : h.others) {
            others.x.push_back(c.frequency);
            others.y.push_back(c.relative);
            others.pointLabels.push_back(sourceMark(c));
        }
        p.series.push_back(std::move(others));
    }
    p.notes.push_back("THD " + distortionText(h.thd));
    p.notes.push_back("THD+N " + distortionText(h.thdPlusNoise));
    p.notes.push_back("gain " + formatDecibels(h.gain, 2) + " dB");
    if (!h.settled) p.notes.push_back("the tone never settled: read from its last window");
    f.panels.push_back(std::move(p));
    return f;
}

Table tableOf(const Harmonics& h) {
    Table t;
    t.header = {"harmonic", "frequency_hz", "level_dbfs", "level_db", "settled"};
    // One tone gives all the rows, so they share one flag.
    const std::string settled = h.settled ? "1" : "0";
    for (const auto& harmonic : h.harmonics)
        t.rows.push_back({std::to_string(harmonic.number), csvNumber(harmonic.frequency), csvNumber(harmonic.level),
                          csvNumber(harmonic.relative), settled});
    // The two distortion rows put their name in the harmonic column and leave frequency and
    // absolute level empty, which keeps five fields in every row.
    t.rows.push_back({"THD", "", "", csvNumber(h.thd), settled});
    t.rows.push_back({"THD+N", "", "", csvNumber(h.thdPlusNoise), settled});
    return t;
}

void printSummary(const Harmonics& h, std::FILE* out) {
    std::fprintf(out, "a %s tone at %s: gain %s dB\n", hertz(h.frequency).c_str(), level(h.inputLevel).c_str(),
                 formatDecibels(h.gain, 2).c_str());
    for (const auto& harmonic : h.harmonics) {
        // Harmonic 1 is the fundamental, the reference for the other levels; its gain is already
        // in the line above.
        if (harmonic.number == 1) continue;
        if (harmonic.belowNyquist)
            std::fprintf(out, "harmonic %2d at %s: %s\n", harmonic.number, hertz(harmonic.frequency).c_str(),
                         relativeLevel(harmonic.relative).c_str());
        else
            std::fprintf(out, "harmonic %2d at %s: above the Nyquist frequency\n", harmonic.number,
                         hertz(harmonic.frequency).c_str());
    }
    if (h.others.empty()) {
        std::fprintf(out, "no other component above %s dB\n", formatDecibels(kHarmonicsFloor, 0).c_str());
    } else {
        // The list is printed in the order it is stored; nothing here sorts it, so the wording
        // relies on the measurement having done so.
        std::fprintf(out, "other components, the largest first:\n");
        for (const Component& c : h.others)
            std::fprintf(out, "  at %s: %s (%s)\n", hertz(c.frequency).c_str(), relativeLevel(c.relative).c_str(),
                         sourceText(c).c_str());
    }
    std::fprintf(out, "THD %s, THD+N %s\n", distortionText(h.thd).c_str(), distortionText(h.thdPlusNoise).c_str());
}

// --- transfer

Figure figureOf(const Transfer& t, const Context& context) {
    Figure f;
    f.title = "Gain and THD against input level at " + hertz(t.frequency) + ", " + context.plugin;
    f.subtitle = subtitleOf(context);
    // Both series use the input level as 'x', so one set of flags built below serves to mark
    // either of them.
    Series gain, thd;
    for (const auto& p : t.points) {
        gain.x.push_back(p.inputLevel);
        gain.y.push_back(p.gain);
        thd.x.push_back(p.inputLevel);
        thd.y.push_back(p.thd);
    }
    gain.label = "gain of the fundamental";
    gain.colour = 0;
    thd.label = "THD, harmonics 2 to " + std::to_string(kHighestHarmonic);
    thd.colour = 3;
    std::vector<bool> settled;
    for (const auto& p : t.points) settled.push_back(p.settled);
    Panel top, bottom;
    // Goes through pointers so that the two panels themselves are changed, not copies. They get
    // the same level axis and can be read against each other.
    for (Panel* p : {&top, &bottom}) {
        p->x.label = "Input level (dBFS)";
        p->x.low = kTransferLowest;
        p->x.high = 0.0;
    }
    top.y.label = "Gain (dB)";
    top.y.narrowest = 6.0;
    top.series.push_back(gain);
    markUnsettled(top, gain, settled);
    bottom.y.label = "THD (dB)";
    bottom.y.narrowest = 20.0;
    bottom.series.push_back(thd);
    markUnsettled(bottom, thd, settled);
    f.panels.push_back(std::move(top));
    f.panels.push_back(std::move(bottom));
    return f;
}

Table tableOf(const Transfer& t) {
    Table table;
    table.header = {"input_dbfs", "output_dbfs", "gain_db", "thd_db", "settled"};
    for (const auto& p : t.points)
        table.rows.push_back({csvNumber(p.inputLevel), csvNumber(p.outputLevel), csvNumber(p.gain), csvNumber(p.thd),
                              p.settled ? "1" : "0"});
    return table;
}

void printSummary(const Transfer& t, std::FILE* out) {
    // The first and last points are read below, which needs at least one point.
    if (t.points.empty()) return;
    // The first point is the reference for the gain, which assumes that the points run from the
    // quietest level to the loudest.
    const TransferPoint& quiet = t.points.front();
    std::fprintf(out, "a %s tone: gain %s dB at %s\n", hertz(t.frequency).c_str(), formatDecibels(quiet.gain, 2).c_str(),
                 level(quiet.inputLevel).c_str());
    // Where the drive starts to show: the first level whose gain has moved 1 dB.
    const auto moved = std::find_if(t.points.begin(), t.points.end(),
                                    [&](const TransferPoint& p) { return std::abs(p.gain - quiet.gain) >= 1.0; });
    // The absolute difference catches a gain that rises as well as one that falls. What is printed
    // is the first measured point at or past the threshold, so its gain may have moved by more:
    // with 0.2 dB as the reference and steps to -0.5 and -1.4, the level of -1.4 is reported, a
    // move of 1.6 dB.
    if (moved == t.points.end())
        std::fprintf(out, "the gain stays within 1 dB of that up to 0 dBFS\n");
    else
        std::fprintf(out, "the gain has moved 1 dB (to %s dB) at %s\n", formatDecibels(moved->gain, 2).c_str(),
                     level(moved->inputLevel).c_str());
    // The THD goes through formatDecibels, not distortionText, so here a level below the floor is
    // given as a number, and no distortion at all as "-inf dB (0 %)".
    const TransferPoint& loud = t.points.back();
    std::fprintf(out, "at %s: gain %s dB, output %s dBFS, THD %s dB (%s)\n", level(loud.inputLevel).c_str(),
                 formatDecibels(loud.gain, 2).c_str(), formatDecibels(loud.outputLevel, 2).c_str(),
                 formatDecibels(loud.thd, 1).c_str(), percent(loud.thd).c_str());
}

// --- bands

// One small panel a parameter, all on one gain scale so that they compare,
// each value of the parameter in its own colour and line.
Figure figureOf(const Bands& b, const Context& context) {
    Figure f;
    f.title = "Band map of " + context.plugin + ": each parameter against the base";
    // A copy, so that the base setting can go before the others in the subtitle without changing
    // the caller's context.
    Context base = context;
    base.settings.insert(base.settings.begin(), "base: all parameters at 0.5");
    f.subtitle = subtitleOf(base, "input at " + level(b.level));
    std::vector<float> values;
    // Starting from zero keeps the 0 dB line, the base itself, inside the scale even when every
    // curve lies on one side of it.
    double low = 0.0, high = 0.0;
    for (const auto& c : b.curves) {
        // Lists the distinct values in order of first appearance. Colour and line style follow
        // this order, so the curves must bring the values in ascending order for the solid line to
        // mean the largest.
        if (std::find(values.begin(), values.end(), c.value) == values.end()) values.push_back(c.value);
        for (double v : c.relative)
            if (std::isfinite(v)) {
                // Only finite values count: one infinity would make the shared scale infinite.
                low = std::min(low, v);
                high = std::max(high, v);
            }
    }
    // Whole steps of 20 dB (10 dB for a small range), with a margin.
    const double step = high - low > 60.0 ? 20.0 : 10.0;
    // With extremes of -33 and 12 the range is 45, so the step is 10 and the scale runs from -40
    // to 20. The half decibel moves a value lying exactly on a step to the next one: -40 gives
    // -50, so the curve stays off the edge. With no finite values the scale is -10 to 10, never
    // empty.
    low = std::floor((low - 0.5) / step) * step;
    high = std::ceil((high + 0.5) / step) * step;
    for (std::size_t i = 0; i < values.size(); ++i)
        f.legend.push_back({"at " + valueText(values[i]), static_cast<int>(i % kPaletteSize),
                            styleOfValue(i, values.size()), false, false});
    for (const auto& c : b.curves) {
        // A new panel starts whenever the name changes, so all curves of one parameter must be
        // adjacent; a name that came back later would get a second panel. The empty() test has to
        // come first because back() needs a panel.
        if (f.panels.empty() || f.panels.back().title != c.name) {
            Panel p;
            p.title = c.name;
            p.x = frequencyAxis(context.sampleRate);
            p.y.label = "Gain relative to the base setting (dB)";
            p.y.low = low;
            p.y.high = high;
            f.panels.push_back(std::move(p));
        }
        Series s;
        s.x = b.frequencies;
        s.y = c.relative;
        const auto index = static_cast<std::size_t>(std::find(values.begin(), values.end(), c.value) - values.begin());
        // Colour and style must be derived exactly as for the legend above, or the legend would
        // describe the wrong curves. Past the palette's size the colours start again.
        s.colour = static_cast<int>(index % kPaletteSize);
        s.style = styleOfValue(index, values.size());
        s.width = 1.8;
        Panel& panel = f.panels.back();
        panel.series.push_back(s);
        markUnsettled(panel, s, c.settled);
    }
    // Up to four panels share one row, more are laid out five across. Without panels the count is
    // still 1, never 0.
    f.columns = f.panels.size() > 4 ? 5 : static_cast<int>(std::max<std::size_t>(f.panels.size(), 1));
    return f;
}

Table tableOf(const Bands& b) {
    Table t;
    t.header.push_back("frequency_hz");
    for (const auto& c : b.curves) t.header.push_back(c.name + " at " + valueText(c.value));
    t.header.push_back("settled");
    for (std::size_t i = 0; i < b.frequencies.size(); ++i) {
        std::vector<std::string> row = {csvNumber(b.frequencies[i])};
        // These are gains relative to the base setting, the numbers the figure plots, not absolute
        // gains.
        for (const auto& c : b.curves) row.push_back(csvNumber(c.relative[i]));
        row.push_back(settledText(b.curves, i));
        t.rows.push_back(std::move(row));
    }
    return t;
}

void printSummary(const Bands& b, std::FILE* out) {
    std::fprintf(out, "| Parameter | Value | Peak (Hz) | Gain at the peak (dB) | Broadband gain (dB) | Band lift (dB) |\n");
    // The separator needs as many cells as the header row, so a new column has to be added to both
    // and to the row format below.
    std::fprintf(out, "|---|---|---|---|---|---|\n");
    // The lift is the peak less the broadband gain, taken before rounding, so it can differ by 0.1
    // from the printed columns: 6.04 and 1.06 print as 6.0 and 1.1, but the lift as 5.0.
    for (const auto& c : b.curves)
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s |\n", cell(c.name).c_str(), valueText(c.value).c_str(),
                     format("%.0f", c.peakFrequency).c_str(), formatDecibels(c.peakGain, 1).c_str(),
                     formatDecibels(c.broadband, 1).c_str(), formatDecibels(c.peakGain - c.broadband, 1).c_str());
}

}  // namespace ferrowind::analyze

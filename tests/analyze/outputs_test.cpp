// The analyser's files: PNG, SVG and PDF plots that decode and draw their
// curves inside their plot areas, and CSV numbers that are the plotted ones.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "analyze/analyze_harness.h"

namespace ferrowind::testing {
namespace {

#ifdef FERROWIND_VST_PATH
// The build defines the path where the Ferrowind plug-in is available; without it the same cases
// run on the known plug-in.
const std::string kFerrowindPlugin = FERROWIND_VST_PATH;
#else
const std::string kFerrowindPlugin = kKnown;
#endif

// The plot size in pixels for PNG. The SVG and PDF tests spell out the same 1200 by 700 in points,
// so a new size has to be changed there too.
constexpr int kWidth = 1200;
constexpr int kHeight = 700;

struct Pixel {
    int r, g, b;
    // The frames are drawn in grey 40 of 255, well under this limit, while the legends' borders at
    // 170 are well over it, so the two kinds of box are not confused.
    bool dark() const { return r < 90 && g < 90 && b < 90; }
    // The curves' colours are saturated; text, frame and grid are grey.
    bool coloured() const { return std::max({r, g, b}) - std::min({r, g, b}) > 50; }
};

struct Image {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;
    // Pixels lie row by row from the top left. There is no bounds check, so callers keep x and y
    // within width and height.
    const Pixel& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A file that does not decode records a failure and comes back as an image of zero size, in which
// no frame or legend is found. Callers assert on the size or on the boxes before they rely on the
// pixels.
Image decodePng(const std::string& path) {
    Image image;
    // Cairo returns a surface object even when the file cannot be read. The error is in its
    // status, and the object still has to be destroyed.
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        ADD_FAILURE() << path << " does not decode as PNG: " << cairo_status_to_string(cairo_surface_status(s));
        cairo_surface_destroy(s);
        return image;
    }
    image.width = cairo_image_surface_get_width(s);
    image.height = cairo_image_surface_get_height(s);
    // Rows may be padded, so the next row begins a stride further on, not necessarily 4 * width
    // bytes.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t word;
            // Cairo stores a pixel as one 32-bit word in the machine's byte order. Copying the
            // word and shifting finds red, green and blue on either byte order, and avoids reading
            // bytes through a pointer of another type.
            std::memcpy(&word, data + y * stride + 4 * x, 4);
            image.pixels.push_back({int((word >> 16) & 0xff), int((word >> 8) & 0xff), int(word & 0xff)});
        }
    // The pixel data belongs to the surface, so it may go only once each pixel has been copied.
    cairo_surface_destroy(s);
    return image;
}

// The coordinates are those of the border lines themselves, all four inclusive; the interior runs
// from left + 1 to right - 1.
struct Box {
    int left, top, right, bottom;
};

// Rectangles drawn as one-pixel lines of pixels that 'edge' picks: each
// pair of horizontal runs at least 'shortest' long over the same columns,
// top and bottom, read from the top of the image down.
template <class Edge>
std::vector<Box> rectanglesOf(const Image& image, int shortest, Edge edge) {
    // Rows are gathered per pair of first and last column. Top and bottom edges of one box share
    // both, and several boxes stacked in the same columns share one entry.
    std::vector<std::pair<std::pair<int, int>, std::vector<int>>> runs;  // (columns, rows)
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width;) {
            if (!edge(image.at(x, y))) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < image.width && edge(image.at(x, y))) ++x;
            // Drops letters, dashes and the boxes' own side lines, which are only a pixel or so
            // wide. The scan has already moved past the run and goes on behind it.
            if (x - from < shortest) continue;
            const std::pair<int, int> columns{from, x - 1};
            // Both ends must agree exactly: an edge broken or covered at one pixel becomes a
            // different run and loses its partner.
            auto same = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r.first == columns; });
            if (same == runs.end()) runs.push_back({columns, {y}});
            else same->second.push_back(y);
        }
    std::vector<Box> boxes;
    for (const auto& [columns, rows] : runs) {
        // Rows 10, 50, 60 and 100 make two boxes, 10 to 50 and 60 to 100. An odd count means an
        // edge was not found. Lines have to be one pixel thick, as a thicker one would be paired
        // with itself.
        if (rows.size() % 2 != 0) {
            ADD_FAILURE() << "an unpaired edge over columns " << columns.first << " to " << columns.second;
            continue;
        }
        for (std::size_t i = 0; i < rows.size(); i += 2)
            boxes.push_back({columns.first, rows[i], columns.second, rows[i + 1]});
    }
    // The runs are in the order their columns were first met; sorting gives callers top to bottom,
    // then left to right.
    std::sort(boxes.begin(), boxes.end(),
              [](const Box& a, const Box& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    return boxes;
}

// The plot areas: the dark frames.
std::vector<Box> framesOf(const Image& image) {
    // The minimum of 120 pixels keeps dark text and short strokes from being taken for a frame; a
    // panel narrower than that would not be found.
    return rectanglesOf(image, 120, [](const Pixel& p) { return p.dark(); });
}

// The legends: boxes with a border of their own grey.
std::vector<Box> legendsOf(const Image& image) {
    // Matches one exact grey, so the border must be drawn on whole pixels: smoothing across two
    // rows would change its value.
    return rectanglesOf(image, 40, [](const Pixel& p) { return p.r == 170 && p.g == 170 && p.b == 170; });
}

bool within(const Box& b, int x, int y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; }

// Tells curves from everything else by colour alone: each coloured pixel has to lie in a legend or
// strictly inside a frame, and each frame has to hold enough of them.
TEST(AnalyzerOutputs, PngHasTheSizeAndDrawsEveryCurveInsideItsPlotArea) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // How many plot areas the picture has, and so how many frames must be found.
        std::size_t panels;
    };
    const Case cases[] = {
        {"response", {"--set", "Corner=0.0625", "--level", "-40", "--level", "-20", "--level", "-6"}, 1},
        {"harmonics", {"--harmonics", "--set", "Cubic=0.5"}, 1},
        {"transfer", {"--transfer", "--set", "Cubic=0.5"}, 2},
        // A small panel a parameter.
        {"bands", {"--bands"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        // The upper-case extension checks that the format is chosen without regard to case.
        analyzeKnown(c.args, scratch / "plot.PNG");
        const Image image = decodePng(scratch / "plot.PNG");
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        const std::vector<Box> frames = framesOf(image);
        ASSERT_EQ(frames.size(), c.panels);
        const std::vector<Box> legends = legendsOf(image);
        std::size_t inside = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                if (!image.at(x, y).coloured()) continue;
                // A legend's samples are in the curves' colours.
                if (std::any_of(legends.begin(), legends.end(), [&](const Box& b) { return within(b, x, y); })) continue;
                // Strict comparisons, unlike within(): a curve may not touch the frame's own line.
                const bool plotted = std::any_of(frames.begin(), frames.end(), [&](const Box& b) {
                    return x > b.left && x < b.right && y > b.top && y < b.bottom;
                });
                ASSERT_TRUE(plotted) << "a curve's pixel outside the plot areas at (" << x << ", " << y << ")";
                ++inside;
            }
        // Every panel has its curves: thousands of coloured pixels in each.
        for (const Box& b : frames) {
            std::size_t count = 0;
            for (int y = b.top; y < b.bottom; ++y)
                for (int x = b.left; x < b.right; ++x) count += image.at(x, y).coloured();
            // The three band panels are small, so they need fewer pixels. Unlike the total below,
            // this count includes the samples of a legend that lies in the panel.
            EXPECT_GT(count, c.panels > 2 ? 500u : 2000u) << "panel at rows " << b.top << " to " << b.bottom;
        }
        EXPECT_GT(inside, 2000u);
    }
}

// A legend over a plot is see-through enough that a curve under it would
// tint its white: none may. Outside its samples' column (the samples' own
// edges are tinted) every pixel inside its border must be grey, and a legend
// outside every plot area must not reach into one.
TEST(AnalyzerOutputs, NoLegendHidesAnyPartOfACurve) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Selects the plug-in: Ferrowind where its path is defined, otherwise the known one.
        bool ferrowind;
    };
    const Case cases[] = {
        {"three falling responses", {"--set", "Corner=0.0625", "--level", "-40", "--level", "-20", "--level", "-6"}, false},
        {"harmonics", {"--harmonics", "--set", "Cubic=0.5", "--freq", "9000"}, false},
        {"transfer", {"--transfer", "--set", "Cubic=0.5"}, false},
        {"bands", {"--bands", "--value", "0.25", "--value", "1"}, false},
        // Components from 100 Hz to the top of the spectrum, every corner crossed.
        {"Ferrowind's harmonics at 100 Hz", {"--harmonics", "--freq", "100", "--level", "-12", "--set", "Satan=0.59"}, true},
        {"Ferrowind's folded components", {"--harmonics", "--freq", "5000", "--level", "-12", "--set", "Fizz=0.75"}, true},
        {"Ferrowind's band map", {"--bands"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        std::vector<std::string> args = {"--quiet", "--plugin", c.ferrowind ? kFerrowindPlugin : kKnown};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(scratch / "plot.png");
        const RunResult run = runAnalyzer(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Image image = decodePng(scratch / "plot.png");
        const std::vector<Box> frames = framesOf(image);
        const std::vector<Box> legends = legendsOf(image);
        // Without a legend the loop below would have nothing to check and the test would pass for
        // no reason.
        ASSERT_FALSE(legends.empty()) << "no legend found";
        for (const Box& legend : legends) {
            SCOPED_TRACE("the legend at (" + std::to_string(legend.left) + ", " + std::to_string(legend.top) + ")");
            // Both opposite corners have to be in the same frame for the legend to count as lying
            // over that plot.
            const auto frame = std::find_if(frames.begin(), frames.end(), [&](const Box& f) {
                return within(f, legend.left, legend.top) && within(f, legend.right, legend.bottom);
            });
            // Two boxes are apart when one lies wholly to the left, right, above or below the
            // other. A legend that straddles a frame's edge also comes here, and fails.
            if (frame == frames.end()) {
                for (const Box& f : frames)
                    EXPECT_TRUE(legend.right < f.left || legend.left > f.right || legend.bottom < f.top ||
                                legend.top > f.bottom)
                        << "it reaches into the plot area at (" << f.left << ", " << f.top << ")";
                continue;
            }
            // The samples: 30 pixels from 9 inside the border.
            const int samplesLeft = legend.left + 6, samplesRight = legend.left + 9 + 30 + 3;
            for (int y = legend.top + 1; y < legend.bottom; ++y)
                for (int x = legend.left + 1; x < legend.right; ++x) {
                    // For a legend whose border is at column 100 this leaves out columns 106 to
                    // 142: the 30 pixels of the samples with three more on either side.
                    if (x >= samplesLeft && x <= samplesRight) continue;
                    const Pixel& p = image.at(x, y);
                    // Text and background are grey, with equal channels, so a small spread is
                    // allowed only for rounding. A curve of rgb(0, 90, 200) under white that is 90
                    // % opaque would leave a spread of 20.
                    ASSERT_LT(std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}), 6)
                        << "a curve shows through the legend at (" << x << ", " << y << "): rgb(" << p.r << ", "
                        << p.g << ", " << p.b << ")";
                }
        }
    }
}

// Returns an empty string if the file cannot be opened; the tests then fail on the content they
// look for.
std::string slurpText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each stroked path of an SVG written by cairo: its style and its vertices,
// in drawing units.
struct SvgPath {
    std::string style;
    std::vector<std::pair<double, double>> points;
};

std::vector<SvgPath> svgPaths(const std::string& svg) {
    std::vector<SvgPath> paths;
    // Relies on cairo writing the style attribute first and d straight after it; a path element in
    // another form is passed over.
    const std::string start = "<path style=\"", data = "\" d=\"";
    for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
        const std::size_t styleEnd = svg.find('"', at + start.size());
        if (svg.compare(styleEnd, data.size(), data) != 0) continue;
        SvgPath path;
        path.style = svg.substr(at + start.size(), styleEnd - at - start.size());
        // Reads "M x y" and "L x y" and stops at the first other command. "M 10 20 L 30 40 Z"
        // gives two vertices, and a curve command ends the list early.
        std::istringstream d(svg.substr(styleEnd + data.size(), svg.find('"', styleEnd + data.size()) - styleEnd - data.size()));
        std::string op;
        double x, y;
        while (d >> op >> x >> y && (op == "M" || op == "L")) path.points.emplace_back(x, y);
        paths.push_back(std::move(path));
    }
    return paths;
}

// The vertices of the longest path stroked in 'colour' ("rgb(r%,g%,b%)").
std::vector<std::pair<double, double>> longestPath(const std::vector<SvgPath>& paths, const std::string& colour) {
    // A colour may also be used for a short legend sample; the curve wins by its number of
    // vertices. The result is empty if nothing is stroked in that colour.
    std::vector<std::pair<double, double>> best;
    for (const auto& p : paths)
        if (p.style.find("stroke:" + colour + ";") != std::string::npos && p.points.size() > best.size())
            best = p.points;
    return best;
}

// The value after "Name:" in pdfinfo's output.
std::string pdfField(const std::string& info, const std::string& name) {
    // The colon is part of the match, so asking for "Pages" does not find the "Page size" line.
    std::istringstream lines(info);
    std::string line;
    while (std::getline(lines, line))
        if (line.starts_with(name + ":")) return line.substr(line.find_first_not_of(' ', name.size() + 1));
    return "";
}

// Recovers the plot's axes from the drawing and checks each vertex against a CSV row, without
// being told the range of the gain axis.
TEST(AnalyzerOutputs, SvgIsWellFormedAndItsCurvesAreTheCsvNumbers) {
    Scratch scratch;
    const std::vector<std::string> options = {"--set", "Corner=0.0625", "--set", "Gain=0.7", "--level", "-40",
                                              "--level", "-6"};
    analyzeKnown(options, scratch / "plot.svg");
    analyzeKnown(options, scratch / "plot.csv");
    // runRenderer serves here as a general way to start a program, in this case xmllint, which
    // only parses the file and reports errors.
    const RunResult lint = runRenderer({"--noout", scratch / "plot.svg"}, XMLLINT);
    EXPECT_EQ(lint.exitCode, 0) << lint.err;

    const std::string svg = slurpText(scratch / "plot.svg");
    EXPECT_NE(svg.find("width=\"1200pt\" height=\"700pt\""), std::string::npos);
    const Csv csv = readCsv(scratch / "plot.csv");
    const auto f = csv.values("frequency_hz");
    // The frame, and the frequency axis from 20 Hz at its left to the
    // Nyquist frequency at its right.
    const auto paths = svgPaths(svg);
    const auto frame = longestPath(paths, "rgb(15.686275%,15.686275%,15.686275%)");
    ASSERT_EQ(frame.size(), 4u) << "the frame: a rectangle";
    // The frame's line runs half a unit outside the plot area, so that it fills whole pixels.
    // Moving each side in by 0.5 gives the area that the axes span; vertices 0 and 2 are opposite
    // corners.
    const double left = frame[0].first + 0.5, top = frame[0].second + 0.5;
    const double right = frame[2].first - 0.5, bottom = frame[2].second - 0.5;
    // Logarithmic axis: 20 Hz falls on the left edge, 24000 Hz on the right, and their geometric
    // mean, about 693 Hz, in the middle.
    auto xOf = [&](double hz) { return left + std::log(hz / 20.0) / std::log(24000.0 / 20.0) * (right - left); };

    // The colours are as cairo prints them, in percent of 255: (0, 90, 200) for the first level
    // and (235, 110, 0) for the second. They follow the order of the --level options.
    const std::pair<const char*, double> curves[] = {{"rgb(0%,35.294118%,78.431373%)", -40.0},
                                                     {"rgb(92.156863%,43.137255%,0%)", -6.0}};
    for (const auto& [colour, level] : curves) {
        SCOPED_TRACE(level);
        const auto gain = csv.values("gain_db_at_" + std::to_string(int(level)) + "_dbfs");
        const auto points = longestPath(paths, colour);
        ASSERT_GT(points.size(), f.size() / 2) << "cairo leaves out only points on a straight run";
        // Each vertex is one row of the CSV: its x names the frequency.
        std::vector<std::pair<double, double>> matched;  // (dB, y)
        for (const auto& [x, y] : points) {
            EXPECT_TRUE(x >= left && x <= right && y >= top && y <= bottom) << "vertex (" << x << ", " << y << ")";
            // Finds the CSV row drawn closest to the vertex, measured along the axis and not in
            // hertz, where the tones are unevenly spaced.
            const auto nearest = std::min_element(f.begin(), f.end(), [&](double a, double b) {
                return std::abs(xOf(a) - x) < std::abs(xOf(b) - x);
            });
            ASSERT_NEAR(xOf(*nearest), x, 0.01) << "a vertex at x " << x << " that is no frequency of the CSV";
            matched.emplace_back(gain[nearest - f.begin()], y);
        }
        // And its y is the same straight map of that row's gain for every vertex.
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        const double n = static_cast<double>(matched.size());
        for (const auto& [g, y] : matched) {
            sx += g;
            sy += y;
            sxx += g * g;
            sxy += g * y;
        }
        // An ordinary least-squares line through the (gain, y) pairs. It needs gains that differ,
        // which the low-pass provides; a flat curve would make the divisor zero.
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        const double offset = (sy - slope * sx) / n;
        // SVG's y grows downwards, so a higher gain needs a smaller y.
        EXPECT_LT(slope, 0.0) << "a higher gain is drawn higher up";
        for (const auto& [g, y] : matched) ASSERT_NEAR(slope * g + offset, y, 0.01) << "the vertex of " << g << " dB";
    }
}

TEST(AnalyzerOutputs, PdfHasOnePageOfThePlotsSize) {
    for (const char* measurement : {"--response", "--transfer"}) {
        SCOPED_TRACE(measurement);
        Scratch scratch;
        analyzeKnown({measurement}, scratch / "plot.pdf");
        const RunResult info = runRenderer({scratch / "plot.pdf"}, PDFINFO);
        ASSERT_EQ(info.exitCode, 0) << info.err;
        EXPECT_EQ(pdfField(info.out, "Pages"), "1") << info.out;
        // Only the beginning is compared, as pdfinfo can add a remark after the size.
        EXPECT_TRUE(pdfField(info.out, "Page size").starts_with("1200 x 700 pts")) << info.out;
    }
}

// Pins down the header of each measurement word for word, so that renaming or reordering a column
// is noticed.
TEST(AnalyzerOutputs, CsvHasAHeaderAndOneRowPerPointForEveryMeasurement) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> header;
        std::size_t rows;  // 0: one per response tone
    };
    // The 12 rows are ten harmonics and two totals, and the 61 are the whole decibels from -60 to
    // 0. The band columns come in the plug-in's parameter order.
    const Case cases[] = {
        {{"--level", "-10"}, {"frequency_hz", "gain_db_at_-10_dbfs", "phase_deg_at_-10_dbfs", "settled"}, 0},
        {{"--harmonics"}, {"harmonic", "frequency_hz", "level_dbfs", "level_db", "settled"}, 12},
        {{"--transfer"}, {"input_dbfs", "output_dbfs", "gain_db", "thd_db", "settled"}, 61},
        {{"--bands", "--value", "1"}, {"frequency_hz", "Gain at 1", "Corner at 1", "Cubic at 1", "settled"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header[1]);
        Scratch scratch;
        analyzeKnown(c.args, scratch / "out.CSV");
        const Csv csv = readCsv(scratch / "out.CSV");
        EXPECT_EQ(csv.header, c.header);
        if (c.rows) EXPECT_EQ(csv.numbers.size(), c.rows);
        else EXPECT_GT(csv.numbers.size(), 200u);
    }
}

}  // namespace
}  // namespace ferrowind::testing

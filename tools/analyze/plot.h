// Drawing a Figure with cairo: a PNG of kWidth x kHeight pixels, or an SVG
// or PDF of that many points, written into an AtomicFile.
#pragma once

#include "tools/analyze/analyze_options.h"
#include "tools/analyze/figure.h"
#include "tools/render/atomic_file.h"

namespace ferrowind::analyze {

inline constexpr int kWidth = 1200;
inline constexpr int kHeight = 700;

// Throws render::RenderError when cairo cannot draw or the file cannot be
// written; the file is left uncommitted.
void drawFigure(const Figure& figure, OutputKind kind, render::AtomicFile& file);

}  // namespace ferrowind::analyze

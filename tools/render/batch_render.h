// ferrowind-render --out-dir DIR INPUT...: every input rendered into DIR
// under its own name, several at once, each file's output the same, bit for
// bit, as rendering it alone.
//
// How: the main thread creates the plug-in instances one after another in
// input order, each from the C library's generator reseeded to where a lone
// render finds it (srand(1), what glibc starts from), and sets each up as a
// lone render does (input opened, rate and block size, preset, settings,
// output opened, resumed); worker threads then process the prepared files
// side by side. A plug-in that draws from rand() while it processes cannot
// be kept apart from the others this way.
#pragma once

#include "tools/render/command_line.h"

namespace ferrowind::render {

// [main thread] Returns the exit code: 0 when every file was written, else
// 1, each failing file reported on one line by its name while the others
// finish. Throws RenderError, before any file is written, for what no file
// could be rendered with (the plug-in, the preset, a setting, the output
// directory, two files on one name).
int renderBatch(const Options& options);

}  // namespace ferrowind::render

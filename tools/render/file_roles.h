// The files a run reads and writes, and the refusals when two roles name one
// file however it is spelled (./, ../, symbolic or hard links): a preset
// saved over a file of the run, an output over a file the run reads (its
// input, the preset it loads, the plug-in library), two outputs on one file,
// standard output opened on a file the run reads. Checked before anything
// is written.
#pragma once

#include <string>
#include <vector>

namespace ferrowind::render {

struct RunFiles {
    // Audio read and written; in a batch outputs[i] is rendered from
    // inputs[i]. Standard input and output ("-") and the demo are left out.
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::string preset;        // --save-preset, or empty
    std::string loadedPreset;  // --load-preset, or empty
    std::string plugin;        // the plug-in library, or empty
    bool standardInput = false;  // the input is "-"
};

// [main thread] Throws RenderError naming both roles when a file to be
// written (an output, the preset) names a file the run reads or another file
// it writes (an output may name its own input with 'overwriteInput'), or
// when standard output is a file the run reads; and when a file to be written
// cannot be replaced (see checkReplaceable; 'force' lets a write-protected
// one be).
void checkFileRoles(const RunFiles& files, bool overwriteInput, bool force);

}  // namespace ferrowind::render

// The files a run reads and writes, and the refusals when two roles name one
// file however it is spelled (./, ../, symbolic or hard links): a preset
// saved over audio of the run, an output over an input, two outputs on one
// file. Checked before anything is written.
#pragma once

#include <string>
#include <vector>

namespace ferrowind::render {

struct RunFiles {
    // Audio read and written; in a batch outputs[i] is rendered from
    // inputs[i]. Standard input and output ("-") and the demo are left out.
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::string preset;  // --save-preset, or empty
};

// [main thread] Throws RenderError naming both roles when the preset names
// any audio file of the run, when an output names an input (allowed with
// 'overwriteInput' only for the output of that same input), or when two
// outputs name one file; and when a file to be written exists and is not a
// regular file (see checkReplaceable).
void checkFileRoles(const RunFiles& files, bool overwriteInput);

}  // namespace ferrowind::render

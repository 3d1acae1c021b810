#!/usr/bin/env bash
# Makes the editor's reference screenshots (tests/editor/references/*.png)
# from the editor as it is: builds the release preset's window tests (the
# editor alone, and in its VST 3 and CLAP plug-ins) and runs them under Xvfb with FERROWIND_WRITE_EDITOR_REFERENCES set, which
# writes each screenshot as its reference instead of comparing. Look at the
# new images before committing them. Run it from anywhere:
#   bash tools/editor-references.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target editor_window_tests editor_vst3_tests editor_clap_tests >/dev/null
for tests in editor_window_tests editor_vst3_tests editor_clap_tests; do
  FERROWIND_WRITE_EDITOR_REFERENCES=1 "build/release/bin/$tests"
done
git status --short tests/editor/references
# The README's picture of the editor is one of them.
cp tests/editor/references/satan_0.9.png docs/images/editor.png

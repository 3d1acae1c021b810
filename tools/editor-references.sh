#!/usr/bin/env bash
# Makes the editor's reference screenshots (tests/editor/references/*.png)
# from the editor as it is: builds the release preset's window tests and
# runs them under Xvfb with FERROWIND_WRITE_EDITOR_REFERENCES set, which
# writes each screenshot as its reference instead of comparing. Look at the
# new images before committing them. Run it from anywhere:
#   bash tools/editor-references.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target editor_window_tests >/dev/null
FERROWIND_WRITE_EDITOR_REFERENCES=1 build/release/bin/editor_window_tests
git status --short tests/editor/references
# The README's picture of the editor is one of them.
cp tests/editor/references/satan_0.9.png docs/images/editor.png

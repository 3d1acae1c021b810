#!/usr/bin/env bash
# Makes the editor's reference screenshots (tests/editor/references/*.png)
# from the editor as it is: builds the release preset's window tests (the
# editor alone, and in its VST 3 and CLAP plug-ins) and runs them under
# Xvfb with FERROWIND_WRITE_EDITOR_REFERENCES set, which writes each
# screenshot as its reference instead of comparing. The Windows editor's
# (tests/editor/references/windows/*.png) come the same way from the win64
# build's embedding host under wine. Look at the new images before
# committing them. Run it from anywhere:
#   bash tools/editor-references.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target editor_window_tests editor_vst3_tests editor_clap_tests >/dev/null
for tests in editor_window_tests editor_vst3_tests editor_clap_tests; do
  FERROWIND_WRITE_EDITOR_REFERENCES=1 "build/release/bin/$tests"
done
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j 4 --target ferrowind-editor-host >/dev/null
cmake --build --preset release -j 4 --target editor_wine_tests >/dev/null
# Its wine prefix is a test fixture of its own.
ctest --preset release -R '^editor_wine_prefix$' >/dev/null
FERROWIND_WRITE_EDITOR_REFERENCES=1 build/release/bin/editor_wine_tests \
  --gtest_filter='WindowsEditor.*64'
git status --short tests/editor/references
# The README's pictures of the editor are two of them.
cp tests/editor/references/satan_0.9.png docs/images/editor.png
cp tests/editor/references/preset_menu.png docs/images/editor-presets.png

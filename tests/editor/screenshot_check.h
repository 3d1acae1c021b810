// Screenshots against the reference images in references/ (which
// tools/editor-references.sh regenerates), with a tolerance for font
// rendering; every run leaves its screenshots in the build tree. The test
// target defines EDITOR_REFERENCES and EDITOR_SCREENSHOTS.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/embedding_host.h"

namespace ferrowind::testing {

// Pixels off by more than this in a channel count as different; a screenshot
// matches its reference when at most 0.5 % of its pixels differ.
inline constexpr int kTolerance = 40;
inline constexpr double kDifferingShare = 0.005;

// Writes the screenshot beside the build's others and compares it with its
// reference, or, when FERROWIND_WRITE_EDITOR_REFERENCES is set, makes it the reference.
inline void expectLooksLike(const Image& shot, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path references = EDITOR_REFERENCES, screenshots = EDITOR_SCREENSHOTS;
    fs::create_directories(screenshots);
    ASSERT_TRUE(writePng(shot, screenshots / name));
    if (std::getenv("FERROWIND_WRITE_EDITOR_REFERENCES")) {
        ASSERT_TRUE(writePng(shot, references / name));
        return;
    }
    Image reference;
    ASSERT_TRUE(readPng(references / name, reference)) << "no reference " << (references / name)
                                                       << "; tools/editor-references.sh makes it";
    ASSERT_EQ(shot.width, reference.width) << name;
    ASSERT_EQ(shot.height, reference.height) << name;
    const std::size_t differing = differingPixels(shot, reference, kTolerance);
    EXPECT_LE(static_cast<double>(differing), kDifferingShare * shot.width * shot.height)
        << name << ": " << differing << " of " << shot.width * shot.height << " pixels differ from the reference; see "
        << (screenshots / name);
}

}  // namespace ferrowind::testing

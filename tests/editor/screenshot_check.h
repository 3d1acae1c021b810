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

// Writes the screenshot to 'written' and compares it with 'reference', or,
// when FERROWIND_WRITE_EDITOR_REFERENCES is set, makes it the reference.
inline void expectMatchesReference(const Image& shot, const std::filesystem::path& written,
                                   const std::filesystem::path& reference) {
    const std::string name = reference.filename().string();
    ASSERT_TRUE(writePng(shot, written));
    if (std::getenv("FERROWIND_WRITE_EDITOR_REFERENCES")) {
        std::filesystem::create_directories(reference.parent_path());
        ASSERT_TRUE(writePng(shot, reference));
        return;
    }
    Image expected;
    ASSERT_TRUE(readPng(reference, expected)) << "no reference " << reference << "; tools/editor-references.sh makes it";
    ASSERT_EQ(shot.width, expected.width) << name;
    ASSERT_EQ(shot.height, expected.height) << name;
    const std::size_t differing = differingPixels(shot, expected, kTolerance);
    EXPECT_LE(static_cast<double>(differing), kDifferingShare * shot.width * shot.height)
        << name << ": " << differing << " of " << shot.width * shot.height << " pixels differ from the reference; see "
        << written;
}

// The same for a screenshot kept beside the build's others under its
// reference's name.
inline void expectLooksLike(const Image& shot, const std::string& name) {
    const std::filesystem::path references = EDITOR_REFERENCES, screenshots = EDITOR_SCREENSHOTS;
    std::filesystem::create_directories(screenshots);
    expectMatchesReference(shot, screenshots / name, references / name);
}

}  // namespace ferrowind::testing

// The failures that end a run of ferrowind-render. Each carries the one line
// that is printed on standard error.
#pragma once

#include <stdexcept>
#include <string>

namespace ferrowind::render {

// Exit code 1: the command line was well formed but the work could not be done.
struct RenderError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Exit code 2: the command line itself is malformed.
struct UsageError : RenderError {
    using RenderError::RenderError;
};

// 'text' in quotes, for messages that name a file, a parameter or a value.
inline std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

}  // namespace ferrowind::render

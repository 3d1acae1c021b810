// Walks a command line as the tools take it: operands, "--" ending the
// options, "--name VALUE" and "--name=VALUE". Each tool keeps its own table
// of names; this keeps the rules of the words, and their errors, in one place.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowind::render {

class OptionWalker {
public:
    OptionWalker(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

    // [main thread] Moves to the next option, keeping the operands met on the
    // way; false when the command line is used up.
    bool next();
    // The option's name ("--block" of "--block=8"); the whole word as given.
    std::string_view name() const { return name_; }
    std::string_view word() const { return word_; }
    // Its value, "=VALUE" or the next word. Throws UsageError where there is none.
    std::string_view value();
    // Sets target for an option that takes no value; throws UsageError for "=VALUE".
    void flag(bool& target);
    // Throws UsageError for "=VALUE", for options that act rather than set.
    void noValue() const;
    // The words that are not options, in their order.
    const std::vector<std::string>& operands() const { return operands_; }

private:
    int argc_;
    const char* const* argv_;
    int index_ = 0;
    bool optionsEnded_ = false;
    std::string_view word_, name_;
    std::optional<std::string_view> inlineValue_;
    std::vector<std::string> operands_;
};

// A decimal number that is the whole text, else nothing. from_chars takes
// "nan" and "inf" for floating types: callers' range tests turn them away.
template <class T>
std::optional<T> numberIn(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace ferrowind::render

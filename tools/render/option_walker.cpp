/*
 * Steps through the words with one index that next() and value() share, so a value taken from the
 * following word is not met again as an option or operand.
 */
#include "tools/render/option_walker.h"

#include "tools/render/render_error.h"

namespace ferrowind::render {

bool OptionWalker::next() {
    while (++index_ < argc_) {
        const std::string_view arg = argv_[index_];
        // A lone "-" is too short to be an option and stays an operand.
        if (optionsEnded_ || arg.size() < 2 || arg[0] != '-') {
            operands_.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded_ = true;
            continue;
        }
        word_ = name_ = arg;
        inlineValue_.reset();
        if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
            name_ = arg.substr(0, equals);
            inlineValue_ = arg.substr(equals + 1);
        }
        return true;
    }
    return false;
}

std::string_view OptionWalker::value() {
    if (inlineValue_) return *inlineValue_;
    if (index_ + 1 >= argc_) throw UsageError(std::string(name_) + " needs a value");
    // The next word is taken even when it starts with "-", so "--gain -6" works.
    return argv_[++index_];
}

void OptionWalker::noValue() const {
    if (inlineValue_) throw UsageError(std::string(name_) + " takes no value");
}

void OptionWalker::flag(bool& target) {
    noValue();
    target = true;
}

}  // namespace ferrowind::render

/*
 * Parses an XML property list into a tree of PropertyListValue by recursive descent.
 * ReadPropertyList builds a Reader over the text; document checks the outer plist element, and
 * value reads the root, calling itself for array items and dictionary values. The methods share
 * one cursor, at_, which moves forward as input is matched and goes back when a tried tag doesn't
 * fit. Failure is an empty optional passed up through each level, so a malformed text gives no
 * partial tree.
 */
#include "platform/coreaudio/property_list_reader.h"

namespace {

// Nesting deeper than this is refused rather than followed.
constexpr int kMaxDepth = 32;

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Expects one plist element holding exactly one value, with skipMisc between the parts because
    // the consume functions don't skip white space themselves.
    std::optional<PropertyListValue> document() {
        // XML allows no NUL anywhere, and a text cut short at one would make
        // its C-string users (the library and entry names) load another name.
        if (text_.find('\0') != std::string_view::npos) return std::nullopt;
        skipMisc();
        if (!consumeTag("plist", true)) return std::nullopt;
        skipMisc();
        auto root = value(0);
        if (!root) return std::nullopt;
        skipMisc();
        if (!consume("</plist>")) return std::nullopt;
        skipMisc();
        // Anything left after the closing tag other than white space, comments and the like makes
        // the whole text invalid.
        if (at_ != text_.size()) return std::nullopt;
        return root;
    }

private:
    std::string_view text_;
    // Never exceeds the size of text_, which the substr calls rely on, as string_view throws for a
    // start beyond the end.
    std::size_t at_ = 0;

    // The cursor moves only on a full match, so callers can try one alternative after another.
    bool consume(std::string_view s) {
        if (text_.substr(at_, s.size()) != s) return false;
        at_ += s.size();
        return true;
    }

    // White space, the XML declaration, the document type and comments.
    void skipMisc() {
        for (;;) {
            while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
                ++at_;
            std::string_view end;
            // The comment test must precede the plain "<!" test, or a comment containing ">" would
            // end at that character.
            if (text_.substr(at_, 4) == "<!--") end = "-->";
            else if (text_.substr(at_, 2) == "<?") end = "?>";
            else if (text_.substr(at_, 2) == "<!") end = ">";
            else return;
            const std::size_t close = text_.find(end, at_);
            if (close == std::string_view::npos) {
                // An unterminated construct uses up the rest of the text, so whatever the caller
                // expects next is not found and the document is refused.
                at_ = text_.size();
                return;
            }
            at_ = close + end.size();
        }
    }

    // "<name" then attributes up to ">" (attributes are ignored when allowed).
    bool consumeTag(std::string_view name, bool attributes) {
        const std::size_t start = at_;
        if (!consume("<") || !consume(name)) {
            at_ = start;
            return false;
        }
        if (attributes && at_ < text_.size() && text_[at_] == ' ') {
            const std::size_t close = text_.find('>', at_);
            if (close == std::string_view::npos) return false;
            at_ = close;
        }
        // Also rejects longer names that merely begin with this one: for "dict", the text
        // "<dictionary>" stops at the "i" and the cursor goes back to the start.
        if (!consume(">")) {
            at_ = start;
            return false;
        }
        return true;
    }

    // The decoded text up to "</name>".
    std::optional<std::string> textUntilClose(std::string_view name) {
        // The text may not hold a "<", so the first one must open the closing tag.
        const std::size_t end = text_.find('<', at_);
        if (end == std::string_view::npos) return std::nullopt;
        auto decoded = decode(text_.substr(at_, end - at_));
        at_ = end;
        // The closing tag must match exactly, without white space inside it. A comment or child
        // element within the text therefore fails here.
        if (!consume("</") || !consume(name) || !consume(">")) return std::nullopt;
        return decoded;
    }

    // At "<name>" or "<name/>".
    bool atTag(std::string_view name) const {
        // The first test also covers the end of the text: it fails there, so the second substr
        // never starts beyond the end.
        if (text_.substr(at_, 1) != "<" || text_.substr(at_ + 1, name.size()) != name) return false;
        const std::string_view next = text_.substr(at_ + 1 + name.size(), 1);
        return next == ">" || next == "/";
    }

    // "<name/>"
    bool consumeEmpty(std::string_view name) {
        const std::size_t start = at_;
        if (consume("<") && consume(name) && consume("/>")) return true;
        at_ = start;
        return false;
    }

    // Handles the five named entities in a single pass, so "&amp;lt;" becomes "&lt;" and isn't
    // decoded again. Any other "&", including a numeric reference such as "&#10;", refuses the
    // text.
    static std::optional<std::string> decode(std::string_view raw) {
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '<') return std::nullopt;
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            static constexpr std::pair<std::string_view, char> kEntities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto& [entity, c] : kEntities) {
                if (raw.substr(i, entity.size()) == entity) {
                    out += c;
                    // Moves to the entity's last character; the loop's own increment then steps
                    // past it.
                    i += entity.size() - 1;
                    known = true;
                    break;
                }
            }
            if (!known) return std::nullopt;
        }
        return out;
    }

    // The text is stored as written and not checked against the kind, so an integer may hold
    // letters or, from an empty tag, nothing. Users of the value must parse it themselves.
    std::optional<PropertyListValue> scalar(std::string_view name, PropertyListValue::Kind kind) {
        PropertyListValue v;
        v.kind = kind;
        if (consumeEmpty(name)) return v;
        if (!consumeTag(name, false)) return std::nullopt;
        auto text = textUntilClose(name);
        if (!text) return std::nullopt;
        v.text = std::move(*text);
        return v;
    }

    std::optional<PropertyListValue> value(int depth) {
        // The root is at depth 0, so a value inside 32 nested containers is still read and one
        // inside 33 is refused. This bounds the recursion on the call stack.
        if (depth > kMaxDepth) return std::nullopt;
        using Kind = PropertyListValue::Kind;
        if (consume("<true/>")) return PropertyListValue{Kind::Bool, "true", {}, {}};
        if (consume("<false/>")) return PropertyListValue{Kind::Bool, "false", {}, {}};
        static constexpr std::pair<std::string_view, Kind> kScalars[] = {
            {"string", Kind::String}, {"integer", Kind::Integer}, {"real", Kind::Real},
            {"data", Kind::Data},     {"date", Kind::Date}};
        for (const auto& [name, kind] : kScalars) {
            // The tag name settles the kind, so an error inside the element fails the parse
            // without trying other kinds.
            if (atTag(name)) return scalar(name, kind);
        }
        PropertyListValue v;
        if (consumeEmpty("array")) {
            v.kind = Kind::Array;
            return v;
        }
        if (consumeEmpty("dict")) {
            v.kind = Kind::Dictionary;
            return v;
        }
        if (consumeTag("array", false)) {
            v.kind = Kind::Array;
            for (;;) {
                skipMisc();
                // Testing for the end before each item lets "<array></array>" give an empty array.
                // If the closing tag is missing, value finds nothing it knows and fails, which
                // ends the loop.
                if (consume("</array>")) return v;
                auto item = value(depth + 1);
                if (!item) return std::nullopt;
                v.items.push_back(std::move(*item));
            }
        }
        if (consumeTag("dict", false)) {
            v.kind = Kind::Dictionary;
            for (;;) {
                skipMisc();
                if (consume("</dict>")) return v;
                // Keys and values must strictly alternate: a value without a key fails here, and a
                // key without a value fails in the call to value below.
                if (!consumeTag("key", false)) return std::nullopt;
                auto key = textUntilClose("key");
                if (!key) return std::nullopt;
                skipMisc();
                auto item = value(depth + 1);
                if (!item) return std::nullopt;
                // Duplicate keys are all kept in document order.
                v.entries.push_back({std::move(*key), std::move(*item)});
            }
        }
        return std::nullopt;
    }
};

}  // namespace

const PropertyListValue* PropertyListValue::find(std::string_view key) const {
    // The first of several equal keys wins. The result points into entries, so it lasts only as
    // long as this value stays alive and its entries unchanged.
    for (const auto& [k, v] : entries)
        if (k == key) return &v;
    return nullptr;
}

std::optional<PropertyListValue> ReadPropertyList(std::string_view text) { return Reader(text).document(); }

/*
 * Cuts data texts into named values and blocks, and command lists into commands and tokens.
 * readPairs and readBlocks feed each character to a NameTracker and take its answer at an opening
 * mark, which spares them a backward search; their results are copies. The other functions return
 * views into the caller's text, which must outlive them.
 */
#include "privacy/PopupText.h"

namespace privacy {

namespace {

// Names and tokens break at different characters: a comma ends only a name, a ";" only a token.
bool isPairSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }
bool isTokenBreak(char c) { return c == ' ' || c == '\t' || c == ';'; }

// Follows a forward scan and answers, at any point, the name that the backward rule would
// find for a mark at that point.
class NameTracker {
public:
    explicit NameTracker(std::string_view text) : text_(text) {}
    void see(std::size_t i) {
        char c = text_[i];
        if (isPairSeparator(c)) {
            // A separator starts a new stretch but leaves the last name found alone. In "size:
            // '5'" the colon fixes "size", and the blank after it does not lose it.
            sep_ = i + 1;
            firstColon_ = npos;
        } else if (c == ':') {
            if (firstColon_ == npos) firstColon_ = i;
            have_ = true;
            start_ = sep_;
            // The end stays at the stretch's first colon, so "a:b:'x'" is named "a".
            end_ = firstColon_;
        }
    }
    std::string name() const { return have_ ? std::string(text_.substr(start_, end_ - start_)) : std::string(); }

private:
    static constexpr std::size_t npos = std::string_view::npos;
    std::string_view text_;
    std::size_t sep_ = 0;  // first character after the last separator
    std::size_t firstColon_ = npos;
    bool have_ = false;
    std::size_t start_ = 0, end_ = 0;
};

// Index of the character closing the pair opened at `open`, or npos.
std::size_t matchClose(std::string_view text, std::size_t open, char o, char c) {
    // text[open] must be the opening character: it raises the depth to 1 before any closer can
    // lower this unsigned count.
    std::size_t depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == o) {
            ++depth;
        } else if (text[i] == c) {
            if (--depth == 0) return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::pair<std::string_view, std::string_view> PopupText::splitGroup(std::string_view text) {
    std::size_t at = text.find("popup_group");
    if (at == std::string_view::npos) return {text, {}};
    // The marker stays at the front of the second part.
    return {text.substr(0, at), text.substr(at)};
}

std::vector<NamedText> PopupText::readPairs(std::string_view text) {
    std::vector<NamedText> pairs;
    NameTracker names(text);
    std::size_t open = std::string_view::npos;
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') {
            if (open == std::string_view::npos) {
                open = i;
                // Taken at the opening quote, because colons and separators inside the value also
                // move the tracker.
                name = names.name();
            } else {
                pairs.push_back({std::move(name), std::string(text.substr(open + 1, i - open - 1))});
                open = std::string_view::npos;
            }
        }
        names.see(i);
    }
    return pairs;
}

std::vector<NamedText> PopupText::readBlocks(std::string_view text) {
    std::vector<NamedText> blocks;
    NameTracker names(text);
    std::size_t depth = 0, start = 0;
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{') {
            if (depth == 0) {
                start = i;
                name = names.name();
            }
            ++depth;
        } else if (c == '}' && depth > 0) {
            // Inner blocks stay as raw text in the body: "a:{b:{c}}" gives one block "a" with
            // "b:{c}".
            if (--depth == 0) blocks.push_back({std::move(name), std::string(text.substr(start + 1, i - start - 1))});
        }
        names.see(i);
    }
    return blocks;
}

std::optional<std::vector<std::string_view>> PopupText::cutList(std::string_view text) {
    std::vector<std::string_view> commands;
    const std::size_t n = text.size();
    std::size_t start = 0, i = 0;
    while (i < n) {
        char c = text[i];
        if (c == ';') {
            commands.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
            i += 2;  // the next command's first character is not scanned
        } else if (c == '[') {
            // The search goes back to the command's start because its first character was not
            // scanned. In "a;[x[y]]" the scan stops at index 4, but the command's bracket is at 2
            // and closes at 7.
            std::size_t open = text.find('[', start);  // at or before i
            std::size_t close = matchClose(text, open, '[', ']');
            if (close == std::string_view::npos) return std::nullopt;
            // The extra character takes in a ";" after the bracket: "if[x];go;" is cut into
            // "if[x];" and "go;". The minimum covers a "]" that ends the text.
            std::size_t end = std::min(close + 2, n);  // the "]" and one character more
            commands.push_back(text.substr(start, end - start));
            start = end;
            i = end + 1;
        } else {
            ++i;
        }
    }
    return commands;
}

std::optional<std::string_view> PopupText::pairContent(std::string_view text, char open, char close) {
    std::size_t o = text.find(open);
    if (o == std::string_view::npos) return std::nullopt;
    std::size_t c = matchClose(text, o, open, close);
    // An empty pair such as "[]" gives an empty view, not none.
    if (c == std::string_view::npos) return std::nullopt;
    return text.substr(o + 1, c - o - 1);
}

std::string_view PopupText::tokenBefore(std::string_view text, std::size_t pos) {
    // A position past the end counts as the end. For "go  home;" and position 4 the blanks are
    // skipped back to 2 and the result is "go"; with nothing before, it is empty.
    std::size_t i = std::min(pos, text.size());
    while (i > 0 && isTokenBreak(text[i - 1])) --i;
    std::size_t end = i;
    while (i > 0 && !isTokenBreak(text[i - 1])) --i;
    return text.substr(i, end - i);
}

std::optional<std::string_view> PopupText::tokenAfter(std::string_view text, std::size_t pos) {
    std::size_t i = std::min(pos, text.size());
    while (i < text.size() && isTokenBreak(text[i])) ++i;
    // Unlike tokenBefore, running out of text gives none, so the token returned is never empty.
    if (i == text.size()) return std::nullopt;
    std::size_t start = i;
    while (i < text.size() && !isTokenBreak(text[i])) ++i;
    return text.substr(start, i - start);
}

}  // namespace privacy

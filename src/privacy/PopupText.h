#pragma once
// Cutting of popup data texts and command lists. Every function scans its text once from left
// to right (each character a bounded number of times) and never recurses, so hostile texts
// cost time in proportion to their length.
//
// Names of values and blocks are found from their opening mark ("'" or "{") backwards: from
// the nearest ":" before the mark back to the nearest space, tab or comma (or the start of
// the text); when that stretch holds several colons the name ends at the first of them.
// A line break is no separator.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace privacy {

struct NamedText {
    std::string name;
    std::string text;
    bool operator==(const NamedText&) const = default;
};

class PopupText {
public:
    // The largest data text the engine takes.
    static constexpr std::size_t MAX_DATA = 256 * 1024;

    // Head and group text: the group text starts at the first "popup_group" (empty when none).
    static std::pair<std::string_view, std::string_view> splitGroup(std::string_view text);

    // name:'value' pairs in text order; quotes open and close alternately, a value left open
    // at the end is dropped.
    static std::vector<NamedText> readPairs(std::string_view text);
    // Top-level name:{body} blocks in text order; braces nest and count everywhere, a "}" with
    // no open block is ignored, a block left open at the end is dropped.
    static std::vector<NamedText> readBlocks(std::string_view text);

    // --- Command language ---

    // Cuts a command list into commands: ";" ends a command (the character after it starts the
    // next one unscanned); a "[" makes it an if-command that runs to the "]" closing the first
    // "[" at or after its start, plus one character. Text after the last command is dropped.
    // None when a "[" has no matching "]".
    static std::optional<std::vector<std::string_view>> cutList(std::string_view text);
    // The content of the first `open`..`close` pair (nesting counted); none when the text has
    // no `open` or it is never closed.
    static std::optional<std::string_view> pairContent(std::string_view text, char open, char close);
    // The token before `pos`: blanks, tabs and ";" skipped backwards, then characters back to
    // the next of them or the start.
    static std::string_view tokenBefore(std::string_view text, std::size_t pos);
    // The token from `pos` on: blanks, tabs and ";" skipped, then characters up to the next of
    // them or the end; none when nothing follows.
    static std::optional<std::string_view> tokenAfter(std::string_view text, std::size_t pos);
};

}  // namespace privacy

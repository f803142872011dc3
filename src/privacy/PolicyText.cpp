/*
 * Reduces an HTML page to the few tags the panel shows and keeps a text in a cache file. cleanUp
 * and cutBody work by plain substring search, while safeSubset strips comments, walks the page tag
 * by tag and hands text and permitted tags to a SafeWriter. The writer carries the state between
 * tags: the elements still open, and the breaks and blank owed but not yet written. Tags are
 * written anew rather than copied, so markup in the result comes from literals here plus checked
 * or escaped attribute values. The static methods share no state.
 */
#include "privacy/PolicyText.h"

#include <algorithm>
#include <array>
#include <vector>

#include "runtime/HtmlScanner.h"
#include "runtime/Storage.h"

namespace privacy {

namespace {

// A pattern with the lowest index at which it can still occur: the text before it is known
// to hold none, so each search starts there instead of at the beginning.
struct Needle {
    std::string_view pattern;
    std::size_t from = 0;
};

// After `count` bytes were removed at `at`, a needle can occur only where it did before, or
// across the join at `at`.
void erased(std::array<Needle, 4>& needles, std::size_t at, std::size_t count) {
    // A position past the removed bytes moves down by their count, and one inside them moves to
    // the join. Stepping back by the pattern length less one then catches a match formed across
    // the join. With "<br />" known from 30 and 6 bytes removed at 20, 30 becomes 24, and the step
    // back of 5 gives 15.
    for (Needle& n : needles) {
        if (n.from > at) n.from = n.from >= at + count ? n.from - count : at;
        std::size_t reach = n.pattern.size() - 1;
        n.from = std::min(n.from, at >= reach ? at - reach : 0);
    }
}

// Finds the needle's first occurrence and remembers where it is (or that there is none).
std::size_t findFirst(const std::string& text, Needle& n) {
    std::size_t at = n.from <= text.size() ? text.find(n.pattern, n.from) : std::string::npos;
    // With no match the position becomes the text's end, so the next search is almost free until
    // erased() pulls it back to a join.
    n.from = at == std::string::npos ? text.size() : at;
    return at;
}

}  // namespace

std::string PolicyText::cleanUp(std::string text, int passes) {
    constexpr std::string_view BR = "<br />";
    // The order matters: each step below uses its own needle by index, and every removal must be
    // reported to all four, or a stale position could skip a match.
    std::array<Needle, 4> needles{Needle{"  "}, Needle{"\t"}, Needle{"<br /><br />"}, Needle{BR}};
    for (int pass = 0; pass < passes; ++pass) {
        bool any = false;
        if (std::size_t at = findFirst(text, needles[0]); at != std::string::npos) {
            // Both blanks go, not one of them: "a   b" with three blanks becomes "a b", with two
            // it becomes "ab".
            text.erase(at, 2);
            erased(needles, at, 2);
            any = true;
        }
        if (std::size_t at = findFirst(text, needles[1]); at != std::string::npos) {
            text.erase(at, 1);
            erased(needles, at, 1);
            any = true;
        }
        if (std::size_t at = findFirst(text, needles[2]); at != std::string::npos) {
            // Only the second break is removed here. The first one stays at `at`, and the next
            // step removes whichever "<br />" is then first in the text.
            text.erase(at + BR.size(), BR.size());
            erased(needles, at + BR.size(), BR.size());
            any = true;
        }
        if (std::size_t at = findFirst(text, needles[3]); at != std::string::npos) {
            text.erase(at, BR.size());
            erased(needles, at, BR.size());
            any = true;
        }
        if (!any) break;  // later passes would find nothing either
    }
    return text;
}

std::string PolicyText::cutBody(std::string_view text) {
    constexpr std::string_view OPEN = "<body>", CLOSE = "</body>";
    std::size_t begin = text.find(OPEN);
    if (begin == std::string_view::npos) begin = 0;
    // The search begins at the opening tag, so a "</body>" standing before it is ignored. For
    // "x<body>hi</body>y" begin is 1, close 9 and end 16, which yields "<body>hi</body>".
    std::size_t close = text.find(CLOSE, begin);
    std::size_t end = close == std::string_view::npos ? text.size() : close + CLOSE.size();
    return std::string(text.substr(begin, end - begin));
}

bool PolicyText::allowedLink(std::string_view a) {
    auto starts = [&](std::string_view scheme) {
        if (a.size() <= scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i)
            if (rt::html::lower(a[i]) != scheme[i]) return false;
        return true;
    };
    if (!(starts("http://") || starts("https://") || starts("event:"))) return false;
    // No controls or blanks inside an address.
    return std::none_of(a.begin(), a.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

namespace {

// Elements whose contents are never shown.
bool dropsContents(std::string_view name) {
    static constexpr std::string_view NAMES[] = {"script", "style", "head", "title", "noscript", "template", "iframe",
                                                 "object", "embed", "svg", "math", "select", "textarea", "canvas",
                                                 "video", "audio", "frameset", "xmp", "plaintext"};
    return std::find(std::begin(NAMES), std::end(NAMES), name) != std::end(NAMES);
}

bool isBlock(std::string_view name) {
    static constexpr std::string_view NAMES[] = {"div", "ul", "ol", "table", "tr", "blockquote", "section", "article",
                                                 "header", "footer", "nav", "main", "dl", "dt", "dd", "hr", "address",
                                                 "aside", "figure", "pre", "body", "html"};
    return std::find(std::begin(NAMES), std::end(NAMES), name) != std::end(NAMES);
}

bool isHeading(std::string_view name) { return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'; }

// Quotes are replaced as well because the result also goes inside a double-quoted href.
std::string escaped(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// Takes "#" and exactly six hex digits. Nothing that passes can end an attribute, so the caller
// writes the value without escaping it.
bool hexColour(std::string_view v) {
    if (v.size() != 7 || v[0] != '#') return false;
    return std::all_of(v.begin() + 1, v.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Writes the safe subset. Open formatting tags are a bounded stack; a closing tag closes up
// to its own opening (never beyond the stack), so the output is always well nested.
class SafeWriter {
public:
    // At this depth further opening tags are dropped while their text is still written, which
    // bounds both the stack and the closers owed at the end.
    static constexpr std::size_t MAX_OPEN = 24;

    // Entities are decoded first and the characters escaped again at the end, so a decoded "&lt;"
    // cannot turn into a tag. A trailing blank is only remembered: the runs "a " and "b" give "a
    // b", and a run of blanks alone writes nothing.
    void text(std::string_view run) {
        std::string t = rt::html::decodeEntities(run);
        std::string collapsed;
        collapsed.reserve(t.size());
        for (char c : t) {
            if (rt::html::isSpace(c)) {
                if (!pendingSpace_) pendingSpace_ = true;
                continue;
            }
            if (pendingSpace_ && !atLineStart_) collapsed += ' ';
            pendingSpace_ = false;
            collapsed += c;
            atLineStart_ = false;
        }
        if (collapsed.empty()) return;
        flushBreaks();
        out_ += escaped(collapsed);
        wrote_ = true;
    }
    void lineBreak(int most = 1) {
        if (!wrote_) return;  // nothing to break from yet
        // Adds one break up to `most` but never takes any away. With most = 1, 0 becomes 1 and 2
        // stays 2; with most = 2, repeated calls stop at 2.
        breaks_ = std::max(breaks_, std::min(breaks_ + 1, most));
        atLineStart_ = true;
        pendingSpace_ = false;
    }
    void paragraph() {
        if (!wrote_) return;
        // Set rather than added, so "</p><p>" gives one blank line and not two.
        breaks_ = 2;
        atLineStart_ = true;
        pendingSpace_ = false;
    }
    // A blank before a tag stays before it.
    void blankBeforeTag() {
        if (pendingSpace_ && !atLineStart_) {
            flushBreaks();
            out_ += ' ';
        }
        pendingSpace_ = false;
    }
    void open(std::string name, std::string tag, std::string closer) {
        if (open_.size() >= MAX_OPEN) return;
        blankBeforeTag();
        // Owed breaks are written before the tag, so they land outside the element being opened.
        flushBreaks();
        out_ += tag;
        open_.push_back({std::move(name), std::move(closer)});
    }
    void close(std::string_view name) {
        // Searches from the innermost element outwards. A closing tag with no open partner is
        // ignored.
        auto it = std::find_if(open_.rbegin(), open_.rend(), [&](const Open& o) { return o.name == name; });
        if (it == open_.rend()) return;
        blankBeforeTag();
        // Elements opened inside the one being closed are closed with it. With b, i and u open,
        // closing i finds it one step from the top, so keep = 3 - 1 - 1 = 1: "</u></i>" is written
        // and b stays open.
        std::size_t keep = open_.size() - 1 - std::size_t(it - open_.rbegin());
        while (open_.size() > keep) {
            out_ += open_.back().closer;
            open_.pop_back();
        }
    }
    bool isOpen(std::string_view name) const {
        return std::any_of(open_.begin(), open_.end(), [&](const Open& o) { return o.name == name; });
    }
    // Breaks and a blank still owed are discarded, so the text does not end in empty lines. The
    // output is moved out, so this must be the last call on the writer.
    std::string finish() {
        while (!open_.empty()) {
            out_ += open_.back().closer;
            open_.pop_back();
        }
        return std::move(out_);
    }

private:
    void flushBreaks() {
        for (; breaks_ > 0; --breaks_) out_ += "<br>";
    }
    struct Open {
        // The name is matched against closing tags; the closer may hold several tags, as for
        // headings.
        std::string name, closer;
    };
    std::vector<Open> open_;
    std::string out_;
    int breaks_ = 0;
    // True once text has been written; tags alone do not count, so breaks before the first text
    // are dropped.
    bool wrote_ = false;
    bool atLineStart_ = true;
    bool pendingSpace_ = false;
};

// The text without its comments ("<!--" to the next "-->"; an open comment runs to the end).
std::string withoutComments(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    std::size_t at = 0;
    while (at < html.size()) {
        std::size_t open = html.find("<!--", at);
        if (open == std::string_view::npos) {
            out.append(html.substr(at));
            break;
        }
        out.append(html.substr(at, open - at));
        // Starting after the four opening characters keeps their dashes from being counted as part
        // of the end mark.
        std::size_t close = html.find("-->", open + 4);
        if (close == std::string_view::npos) break;
        at = close + 3;
    }
    return out;
}

}  // namespace

std::string PolicyText::safeSubset(std::string_view page) {
    std::string html = withoutComments(page);
    SafeWriter w;
    rt::html::HtmlScanner scan(html);
    std::string_view run;
    std::optional<rt::html::HtmlTag> tag;
    std::string skipping;  // the element whose contents are being dropped
    int skipDepth = 0;
    while (scan.next(run, tag)) {
        if (!tag) {
            if (skipping.empty()) w.text(run);
            continue;
        }
        const std::string& name = tag->name;
        if (!skipping.empty()) {
            // Only tags of the dropped element's own name are counted, so nested ones are handled:
            // "<svg><svg></svg></svg>" goes 1, 2, 1, 0 and text is shown again after the last tag.
            if (name == skipping) skipDepth += tag->closing ? -1 : 1;
            if (skipDepth <= 0) skipping.clear();
            continue;
        }
        if (name.empty()) continue;  // comments, declarations
        bool selfClosing = !tag->inside.empty() && tag->inside.back() == '/';
        if (dropsContents(name)) {
            // A stray closing tag or a self-closing one has no contents to drop, so skipping does
            // not start.
            if (!tag->closing && !selfClosing) {
                skipping = name;
                skipDepth = 1;
            }
            continue;
        }
        if (name == "br") {
            w.lineBreak(2);
        } else if (name == "p") {
            w.paragraph();
        } else if (isHeading(name)) {
            if (tag->closing) {
                w.close(name);
                w.paragraph();
            } else {
                // The breaks must be asked for before open(), which writes them ahead of the font
                // tag. On closing, the element is closed first for the same reason.
                w.paragraph();
                int level = name[1] - '0';
                // Both tags form one stack entry under the heading's name, so a single close
                // undoes them together. Levels 3 to 6 share size 27.
                w.open(name, "<font size=\"" + std::to_string(level <= 1 ? 34 : level == 2 ? 30 : 27) + "\"><b>", "</b></font>");
            }
        } else if (name == "li") {
            if (!tag->closing) {
                w.lineBreak(1);
                // The blank after the bullet stays pending and is written when the item's text or
                // a tag follows.
                w.text("\xE2\x80\xA2 ");
            }
        } else if (isBlock(name)) {
            w.lineBreak(1);
        } else if (name == "b" || name == "strong") {
            // "strong" is stored as "b", so either closing tag matches either opening one; "em"
            // and "i" work alike.
            if (tag->closing) w.close("b");
            else w.open("b", "<b>", "</b>");
        } else if (name == "i" || name == "em") {
            if (tag->closing) w.close("i");
            else w.open("i", "<i>", "</i>");
        } else if (name == "u") {
            if (tag->closing) w.close("u");
            else w.open("u", "<u>", "</u>");
        } else if (name == "font") {
            if (tag->closing) {
                w.close("font");
            } else {
                std::string attrs;
                tag->forEachAttribute([&](const std::string& k, const std::string& v) {
                    if (k == "color" && hexColour(v)) attrs += " color=\"" + v + "\"";
                    else if (k == "size") {
                        // Only the parsed number reaches the output. A value that is no number
                        // parses as 0 and becomes 8, and "200" becomes 72.
                        long size = std::clamp(std::strtol(v.c_str(), nullptr, 10), 8L, 72L);
                        attrs += " size=\"" + std::to_string(size) + "\"";
                    }
                });
                // Opened even when no attribute was kept, so that the matching "</font>" finds its
                // own entry.
                w.open("font", "<font" + attrs + ">", "</font>");
            }
        } else if (name == "a") {
            if (w.isOpen("a")) w.close("a");  // links do not nest
            if (!tag->closing) {
                std::string href;
                tag->forEachAttribute([&](const std::string& k, std::string v) { if (k == "href") href = std::move(v); });
                // With a refused or missing address no tag is opened, and the link's words remain
                // as plain text.
                if (allowedLink(href)) w.open("a", "<a href=\"" + escaped(href) + "\">", "</a>");
            }
        }
        // Every other tag (pictures, forms, spans, unknown ones) is dropped; its text stays.
    }
    return w.finish();
}

std::string PolicyText::cachePath(const char* file) { return std::string(CACHE_FOLDER) + "/" + file; }

std::optional<std::string> PolicyText::readCache(const char* file) {
    auto path = rt::files::resolve(rt::Folder::Private, cachePath(file));
    if (!path) return std::nullopt;
    // A missing file gives an empty text, which the caller can tell apart from the failures that
    // give none.
    if (!rt::files::existsAt(*path)) return std::string();
    // Two bytes of count and at most 65535 of text.
    auto bytes = rt::files::readBytesAt(*path, 2 + 0xFFFF);
    if (!bytes) return std::nullopt;
    return rt::decodeUTF(*bytes);
}

bool PolicyText::writeCache(std::string_view text, const char* file) {
    return rt::writeUTFFile(rt::Folder::Private, cachePath(file), text);
}

}  // namespace privacy

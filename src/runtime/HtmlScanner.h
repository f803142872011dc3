#pragma once
// A linear scanner of the HTML subset of text fields, shared by the fields and by anything that
// must read outside HTML: one pass over the text, no recursion, no allocation beyond the
// pieces it hands out. Entities are decoded by decodeEntities (HTML's basic named ones and
// numeric ones).
#include <glib.h>

#include <optional>
#include <string>
#include <string_view>

#include "runtime/GlibPtr.h"

namespace rt::html {

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
inline bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isAlnum(char c) { return isAlpha(c) || (c >= '0' && c <= '9'); }
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline std::string lowered(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = lower(c);
    return r;
}

// The code point of a numeric character reference ("#38", "#x26"), or 0 when it is none a
// text can hold.
inline gunichar numericEntity(std::string_view ent) {
    if (ent.size() < 2 || ent[0] != '#') return 0;
    bool hex = ent[1] == 'x' || ent[1] == 'X';
    std::string_view digits = ent.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    gunichar v = 0;
    for (char c : digits) {
        int d = c >= '0' && c <= '9' ? c - '0' : hex && lower(c) >= 'a' && lower(c) <= 'f' ? lower(c) - 'a' + 10 : -1;
        if (d < 0) return 0;
        v = v * (hex ? 16 : 10) + gunichar(d);
        if (v > 0x10FFFF) return 0;
    }
    if ((v < 0x20 && v != '\t' && v != '\n') || v == 0x7F || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    return v;
}

// Entities decoded (named ones of HTML's basic set and numeric ones); an '&' that starts no
// known entity is kept as it is. Control characters other than tabs and line breaks, which
// no field shows, are dropped, and bytes that are not UTF-8 are replaced.
inline std::string decodeEntities(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '&') {
            // Entities are short: look no further than the longest one.
            size_t semi = s.substr(i + 1, 9).find(';');
            if (semi != std::string_view::npos) {
                std::string_view ent = s.substr(i + 1, semi);
                const char* rep = nullptr;
                if (ent == "amp") rep = "&";
                else if (ent == "lt") rep = "<";
                else if (ent == "gt") rep = ">";
                else if (ent == "quot") rep = "\"";
                else if (ent == "apos") rep = "'";
                else if (ent == "nbsp") rep = "\xC2\xA0";
                char utf8[8] = {};
                if (!rep) {
                    if (gunichar cp = numericEntity(ent)) {
                        g_unichar_to_utf8(cp, utf8);
                        rep = utf8;
                    }
                }
                if (rep) {
                    out += rep;
                    i += semi + 1;
                    continue;
                }
            }
        }
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') || c == 0x7F) continue;
        out += c;
    }
    if (!g_utf8_validate(out.data(), gssize(out.size()), nullptr)) {
        out = takeGString(g_utf8_make_valid(out.data(), gssize(out.size())));
    }
    return out;
}

// A tag of HTML text: its name in lower case (empty for comments and declarations) and the
// text between '<' and '>'.
struct HtmlTag {
    std::string name;
    bool closing = false;
    std::string_view inside;

    // Calls f(name, value) for each attribute, names in lower case, values with their
    // entities decoded; values are quoted with either quote or not at all.
    template <class F> void forEachAttribute(F&& f) const {
        std::string_view t = inside;
        size_t i = closing ? 1 : 0;
        while (i < t.size() && isAlnum(t[i])) ++i;  // the name
        while (i < t.size()) {
            if (isSpace(t[i]) || t[i] == '/') { ++i; continue; }
            size_t start = i;
            while (i < t.size() && !isSpace(t[i]) && t[i] != '=' && t[i] != '/') ++i;
            if (i == start) { ++i; continue; }  // a stray '='
            std::string key = lowered(t.substr(start, i - start));
            while (i < t.size() && isSpace(t[i])) ++i;
            if (i >= t.size() || t[i] != '=') continue;  // an attribute without a value
            ++i;
            while (i < t.size() && isSpace(t[i])) ++i;
            std::string_view value;
            if (i < t.size() && (t[i] == '"' || t[i] == '\'')) {
                size_t close = t.find(t[i], i + 1);
                if (close == std::string_view::npos) close = t.size();  // the quote runs to the end
                value = t.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                size_t vstart = i;
                while (i < t.size() && !isSpace(t[i])) ++i;
                value = t.substr(vstart, i - vstart);
            }
            f(key, decodeEntities(value));
        }
    }
};

// Splits HTML text into runs of text and tags in one pass over it, with no recursion.
// A '<' that starts no tag (not followed by a letter, '/', '!' or '?', or with no '>' after
// it) is text. A '>' inside a quoted attribute value does not end its tag; when a quote is
// never closed, that tag and every later one end at their first '>'.
class HtmlScanner {
public:
    explicit HtmlScanner(std::string_view html) : h_(html) {}

    // The next piece: true with either `text` (entities still in it) or `tag` set.
    bool next(std::string_view& text, std::optional<HtmlTag>& tag) {
        tag.reset();
        text = {};
        if (pos_ >= h_.size()) return false;
        if (startsTag(pos_)) {
            size_t end = tagEnd(pos_);
            if (end != std::string_view::npos) {
                HtmlTag t;
                t.inside = h_.substr(pos_ + 1, end - pos_ - 1);
                t.closing = !t.inside.empty() && t.inside[0] == '/';
                size_t n = t.closing ? 1 : 0;
                while (n < t.inside.size() && isAlnum(t.inside[n])) ++n;
                t.name = lowered(t.inside.substr(t.closing ? 1 : 0, n - (t.closing ? 1 : 0)));
                tag = std::move(t);
                pos_ = end + 1;
                return true;
            }
        }
        size_t start = pos_++;
        while (pos_ < h_.size() && !startsTag(pos_)) ++pos_;
        text = h_.substr(start, pos_ - start);
        return true;
    }

private:
    bool startsTag(size_t at) const {
        if (noMoreTags_ || h_[at] != '<' || at + 1 >= h_.size()) return false;
        char c = h_[at + 1];
        return isAlpha(c) || c == '/' || c == '!' || c == '?';
    }

    size_t tagEnd(size_t start) {
        if (!unclosedQuote_) {
            char quote = 0;
            bool afterEquals = false;
            size_t firstInQuote = std::string_view::npos;
            for (size_t j = start + 1; j < h_.size(); ++j) {
                char c = h_[j];
                if (quote) {
                    if (c == quote) quote = 0;
                    else if (c == '>' && firstInQuote == std::string_view::npos) firstInQuote = j;
                    continue;
                }
                if (c == '>') return j;
                if (c == '=') afterEquals = true;
                else if ((c == '"' || c == '\'') && afterEquals) quote = c, afterEquals = false;
                else if (!isSpace(c)) afterEquals = false;
            }
            // The quote never closed: every '>' left is inside it.
            unclosedQuote_ = true;
            if (firstInQuote == std::string_view::npos) noMoreTags_ = true;
            return firstInQuote;
        }
        size_t end = h_.find('>', start + 1);
        if (end == std::string_view::npos) noMoreTags_ = true;
        return end;
    }

    std::string_view h_;
    size_t pos_ = 0;
    bool noMoreTags_ = false;     // no '>' is left: every later '<' is text
    bool unclosedQuote_ = false;  // tags end at their first '>'
};

}  // namespace rt::html

/*
 * Holds a text field's plain or HTML text with its formats and turns them, on demand, into one
 * cached Pango layout that measuring, hit testing and drawing share. The setters store the new
 * state and call invalidate(), which drops the layout and the raster; the next reader rebuilds
 * them through layout(). Range formats are kept as sorted, non-overlapping runs counted in UTF-16
 * units, while Pango and the link ranges count UTF-8 bytes, so the offset helpers convert between
 * the two. Drawing blits a raster while scale and look stay the same, and otherwise paints the
 * layout directly.
 */
#include "runtime/TextField.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "runtime/CairoPtr.h"
#include "runtime/HtmlScanner.h"

namespace rt {

void TextFormat::merge(const TextFormat& o) {
    if (o.font) font = o.font;
    if (o.size) size = o.size;
    if (o.bold) bold = o.bold;
    if (o.italic) italic = o.italic;
    if (o.color) color = o.color;
    if (o.align) align = o.align;
    if (o.underline) underline = o.underline;
    if (o.url) url = o.url;
}

namespace {
// The bytes of the UTF-8 sequence starting with `lead` (1 for a byte that starts none).
size_t sequenceLength(unsigned char lead) {
    // Bytes below 0xC2 are ASCII, continuation bytes or leads of overlong forms, and those from
    // 0xF5 up would pass U+10FFFF; both count as one byte, so the callers' loops always advance.
    if (lead < 0xC2) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF5) return 4;
    return 1;
}
}  // namespace

// A four-byte sequence lies above U+FFFF and takes a surrogate pair, so "a😀b" is 6 bytes but 4
// units. The min() with the remaining bytes keeps a sequence cut off at the end from running past
// it.
int utf16Length(std::string_view t) {
    int units = 0;
    for (size_t i = 0; i < t.size();) {
        size_t n = std::min(sequenceLength(static_cast<unsigned char>(t[i])), t.size() - i);
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

// An index inside a surrogate pair goes to the character's start, or to its end with roundUp: in
// "a😀b", index 2 gives byte 1 or byte 5. An index past the end gives the size, a negative one 0.
size_t utf16ToByteOffset(std::string_view t, int index, bool roundUp) {
    int units = 0;
    size_t i = 0;
    while (i < t.size() && units < index) {
        size_t n = std::min(sequenceLength(static_cast<unsigned char>(t[i])), t.size() - i);
        int u = n == 4 ? 2 : 1;
        if (units + u > index && !roundUp) break;  // inside a surrogate pair
        units += u;
        i += n;
    }
    return i;
}

// An offset in the middle of a character counts only the characters before it: byte 3 of "a😀b"
// gives 1.
int byteOffsetToUtf16(std::string_view t, size_t offset) {
    int units = 0;
    for (size_t i = 0; i < t.size();) {
        size_t n = std::min(sequenceLength(static_cast<unsigned char>(t[i])), t.size() - i);
        if (i + n > offset) break;
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

PangoContext* sharedPangoContext() {
    // Made on the first call and kept for the life of the program, so all layouts measure with the
    // same font options.
    static PangoContext* ctx = [] {
        PangoFontMap* fm = pango_cairo_font_map_get_default();
        PangoContext* c = pango_font_map_create_context(fm);
        FontOptionsPtr opts(cairo_font_options_create());
        // Hinting would fit glyphs and advances to one pixel size; without it widths grow in
        // proportion to the scale, and a layout measured once holds at other scales.
        cairo_font_options_set_hint_metrics(opts.get(), CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(opts.get(), CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(opts.get(), CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(c, opts.get());
        // At 72 dots an inch a point is one unit, so the "pt" sizes written by htmlToMarkup agree
        // with the absolute sizes set in layout().
        pango_cairo_context_set_resolution(c, 72);
        pango_context_set_round_glyph_positions(c, FALSE);
        return c;
    }();
    return ctx;
}

TextField::TextField() {
    defaultTextFormat.font = DEFAULT_FONT;
    defaultTextFormat.size = 12;
    defaultTextFormat.bold = false;
    defaultTextFormat.italic = false;
    defaultTextFormat.color = 0x000000;
    defaultTextFormat.align = "left";
    defaultTextFormat.underline = false;
    format_ = defaultTextFormat;
    // Starting equal to the default makes takeDefaultFormat() do nothing until someone changes
    // defaultTextFormat.
    appliedDefault_ = defaultTextFormat;
}

// Called when text is assigned, so a changed default waits until then. The whole default is
// merged, not just the changed field: after setTextFormat() with size 20, changing only the
// default's colour also brings its size 12 back.
void TextField::takeDefaultFormat() {
    if (defaultTextFormat == appliedDefault_) return;
    format_.merge(defaultTextFormat);
    appliedDefault_ = defaultTextFormat;
    invalidate();
}

TextField::~TextField() = default;

// Needed after a change to text, runs, format, link style or box size: the raster's own comparison
// in renderSelf() does not look at text or formats.
void TextField::invalidate() {
    layout_.reset();
    dropRaster();
}

void TextField::dropRaster() const { raster_ = Raster{}; }

void TextField::setText(std::string t) {
    takeDefaultFormat();
    if (!g_utf8_validate(t.data(), gssize(t.size()), nullptr)) {
        // Pango lays out only valid UTF-8; bytes that are none become replacement characters.
        t = takeGString(g_utf8_make_valid(t.data(), gssize(t.size())));
    }
    // The same plain text keeps its runs and layout. A field that held HTML goes on even when the
    // text is equal, because its layout came from the markup.
    if (t == text_ && !isHtml_) return;
    // Runs index into the old text and would format arbitrary characters of the new one.
    runs_.clear();
    text_ = std::move(t);
    html_ = text_;
    isHtml_ = false;
    invalidate();
}

namespace {

using html::decodeEntities;
using html::HtmlScanner;
using html::HtmlTag;
using html::isAlnum;
using html::isAlpha;
using html::isSpace;
using html::lowered;


// An opening p adds no break, so "<p>a</p><p>b</p>" becomes two lines with no empty one before
// them. The plain text and the markup both use this test.
bool isBreak(const HtmlTag& t) { return t.name == "br" || (t.name == "p" && t.closing); }

}  // namespace

void TextField::setHtmlText(std::string html) {
    takeDefaultFormat();
    html_ = std::move(html);
    isHtml_ = true;
    // The plain text: tags dropped, breaks kept.
    std::string plain;
    // Only the plain text is made here; the markup and its links wait for layout(), which scans
    // html_ again.
    HtmlScanner scan(html_);
    std::string_view run;
    std::optional<HtmlTag> tag;
    while (scan.next(run, tag)) {
        if (!tag) plain += decodeEntities(run);
        else if (isBreak(*tag)) plain += '\n';
    }
    while (!plain.empty() && plain.back() == '\n') plain.pop_back();
    text_ = plain;
    runs_.clear();
    invalidate();
}

int TextField::length() const { return utf16Length(text_); }

TextFormat TextField::getTextFormat() const { return format_; }

namespace {
// The fields of `a` that `b` has with the same value.
TextFormat shared(const TextFormat& a, const TextFormat& b) {
    // A field that differs, or is set on one side only, stays unset in the result: sizes 12 and 14
    // leave no size.
    TextFormat r;
    if (a.font == b.font) r.font = a.font;
    if (a.size == b.size) r.size = a.size;
    if (a.bold == b.bold) r.bold = a.bold;
    if (a.italic == b.italic) r.italic = a.italic;
    if (a.color == b.color) r.color = a.color;
    if (a.align == b.align) r.align = a.align;
    if (a.underline == b.underline) r.underline = a.underline;
    if (a.url == b.url) r.url = a.url;
    return r;
}
}  // namespace

TextFormat TextField::getTextFormat(int begin, int end) const {
    int len = length();
    begin = std::clamp(begin, 0, len);
    end = std::clamp(end, begin, len);
    // An empty range, also one that became empty by clamping, reports the field's own format.
    if (begin == end) return format_;
    std::optional<TextFormat> common;
    auto meet = [&](const TextFormat& f) { common = common ? shared(*common, f) : f; };
    int cursor = begin;  // the first index not yet met
    // Relies on the runs being in order and not overlapping. For 0 to 6 with one run at 2 to 4,
    // this meets the field's format, the run's merged format, then the field's format again.
    for (const FormatRun& r : runs_) {
        if (r.end <= begin || r.begin >= end) continue;
        if (cursor < r.begin) meet(format_);  // a stretch without a range format
        TextFormat f = format_;
        f.merge(r.format);
        meet(f);
        cursor = r.end;
    }
    if (cursor < end) meet(format_);
    // The range is not empty here, so at least one stretch was met and common holds a value.
    return *common;
}

void TextField::setTextColor(unsigned rgb) {
    format_.color = rgb & 0xFFFFFF;
    // A run's colour would win over the field's, so it is removed; the run's other fields stay.
    // Colours written in the HTML stay too.
    for (FormatRun& r : runs_) r.format.color.reset();
    invalidate();
}

void TextField::setLinkStyle(const LinkStyle& ls) {
    if (ls == linkStyle_) return;
    linkStyle_ = ls;
    invalidate();
}

void TextField::setTextFormat(const TextFormat& f) {
    format_.merge(f);
    // Runs take the new fields as well, since their old values would otherwise hide the change;
    // fields that f leaves unset keep their value in each run.
    for (FormatRun& r : runs_) r.format.merge(f);
    invalidate();
}

// A negative begin means the whole field, and a negative end means the single index at begin: 3
// and -1 format 3 to 4. Other values are clamped to the text.
void TextField::setTextFormat(const TextFormat& given, int begin, int end) {
    if (begin < 0) {
        setTextFormat(given);
        return;
    }
    if (end < 0) end = begin + 1;
    int len = length();
    begin = std::clamp(begin, 0, len);
    end = std::clamp(end, begin, len);
    if (begin == end) return;
    // A range never splits a character: ends inside a surrogate pair take in all of it.
    begin = byteOffsetToUtf16(text_, utf16ToByteOffset(text_, begin));
    // In "a😀b" the range 2 to 3 starts inside the pair and becomes 1 to 3.
    end = byteOffsetToUtf16(text_, utf16ToByteOffset(text_, end, true));
    TextFormat f = given;
    // Alignment belongs to the whole layout, so a range cannot carry its own.
    f.align.reset();
    // The list is rebuilt in order, cutting runs at the range's ends: formatting 2 to 4 inside a
    // run at 0 to 6 gives 0 to 2 as before, 2 to 4 merged, and 4 to 6 as before.
    std::vector<FormatRun> next;
    int cursor = begin;  // the first index of [begin, end) not yet in a run
    for (const FormatRun& r : runs_) {
        if (r.end <= begin) {
            next.push_back(r);
            continue;
        }
        if (r.begin >= end) {
            // The first run beyond the range closes the gap before it; moving cursor to end keeps
            // later runs from adding it again.
            if (cursor < end) next.push_back({cursor, end, f});
            cursor = end;
            next.push_back(r);
            continue;
        }
        if (r.begin < begin) next.push_back({r.begin, begin, r.format});
        int from = std::max(r.begin, begin), to = std::min(r.end, end);
        // The gap between two runs had no range format, so it gets f alone.
        if (cursor < from) next.push_back({cursor, from, f});
        TextFormat merged = r.format;
        merged.merge(f);
        next.push_back({from, to, merged});
        cursor = to;
        if (r.end > end) next.push_back({end, r.end, r.format});
    }
    if (cursor < end) next.push_back({cursor, end, f});
    // Neighbours of one format become one run.
    runs_.clear();
    for (FormatRun& r : next) {
        // Joining equal neighbours keeps the list short when adjoining stretches are formatted
        // alike one after another.
        if (!runs_.empty() && runs_.back().end == r.begin && runs_.back().format == r.format) runs_.back().end = r.end;
        else runs_.push_back(std::move(r));
    }
    invalidate();
}

namespace {
std::string escapeMarkup(const std::string& s) {
    return takeGString(g_markup_escape_text(s.c_str(), -1));
}

// "#RGB" or "#RRGGBB", as Pango takes it; anything else is no colour.
bool isHexColour(std::string_view v) {
    // An accepted value goes into the markup unescaped, so nothing but the hash and hex digits may
    // pass; a stray quote would make Pango reject the entire markup.
    if (v.size() != 4 && v.size() != 7) return false;
    if (v[0] != '#') return false;
    return std::all_of(v.begin() + 1, v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Formatting tags open at once: deeper ones are ignored (with their closing tags).
constexpr int MAX_OPEN_TAGS = 32;
// Upper limit for sizes in font tags and in range formats; the field's own size is not held to it.
constexpr int MAX_FONT_SIZE = 400;

// Converts the HTML subset into Pango markup, collecting links. Unknown tags are ignored.
std::string htmlToMarkup(const std::string& h, const LinkStyle& linkStyle,
                         std::vector<std::pair<std::pair<int, int>, std::string>>& links) {
    std::string out;
    // Counts bytes of the text as shown, without tags or escapes, so link ranges can be compared
    // with the byte indices Pango returns.
    int plainBytes = 0;
    int pendingBreaks = 0;
    // The closing tags still owed, innermost last.
    std::vector<const char*> closers;
    int ignoredOpen = 0;  // formatting tags opened beyond the limit
    int linkStart = -1;
    std::string linkUrl;
    HtmlScanner scan(h);
    std::string_view run;
    std::optional<HtmlTag> tag;
    while (scan.next(run, tag)) {
        if (!tag) {
            std::string txt = decodeEntities(run);
            // "a<br><br>b" gives two newlines between the letters, while "a<br><br>" gives just
            // "a".
            if (!txt.empty() && pendingBreaks > 0) {
                out.append(size_t(pendingBreaks), '\n');
                plainBytes += pendingBreaks;
                pendingBreaks = 0;
            }
            out += escapeMarkup(txt);
            // Counted before escaping: "a&b" adds 3 here though its markup is longer.
            plainBytes += int(txt.size());
            continue;
        }
        const std::string& name = tag->name;
        if (isBreak(*tag)) {
            ++pendingBreaks;  // written when text follows: breaks at the end add no line
            continue;
        }
        bool formatting = name == "a" || name == "b" || name == "u" || name == "font" || name == "i";
        if (!formatting) continue;
        if (tag->closing) {
            if (name == "a" && linkStart >= 0) {
                links.push_back({{linkStart, plainBytes}, linkUrl});
                linkStart = -1;
            }
            // A closing tag closes the innermost open one whatever its name, so "<b><i>x</b></i>"
            // still comes out well nested. Closers of ignored tags are used up first, and one with
            // nothing open is dropped.
            if (ignoredOpen > 0) --ignoredOpen;
            else if (!closers.empty()) { out += closers.back(); closers.pop_back(); }
            continue;
        }
        if (closers.size() >= size_t(MAX_OPEN_TAGS)) {
            ++ignoredOpen;
            continue;
        }
        if (name == "b") { out += "<b>"; closers.push_back("</b>"); }
        else if (name == "i") { out += "<i>"; closers.push_back("</i>"); }
        else if (name == "u") { out += "<u>"; closers.push_back("</u>"); }
        else if (name == "a") {
            tag->forEachAttribute([&](const std::string& k, std::string v) { if (k == "href") linkUrl = std::move(v); });
            linkStart = plainBytes;
            // Room for the hash, six digits and the terminator; the mask keeps the number to six
            // digits.
            char colour[8];
            std::snprintf(colour, sizeof colour, "#%06X", linkStyle.color & 0xFFFFFF);
            out += std::string("<span foreground=\"") + colour + "\"" + (linkStyle.underline ? " underline=\"single\"" : "") +
                   (linkStyle.bold ? " weight=\"bold\"" : "") + ">";
            closers.push_back("</span>");
        } else {  // font
            std::string span = "<span";
            // Sizes are held to 1 to 400: "900" becomes 400pt, and text that is no number reads as
            // 0 and becomes 1pt. A face name is escaped because it can hold any character.
            tag->forEachAttribute([&](const std::string& k, const std::string& v) {
                if (k == "color" && isHexColour(v)) span += " foreground=\"" + v + "\"";
                else if (k == "size") span += " size=\"" + std::to_string(std::clamp(std::strtol(v.c_str(), nullptr, 10), 1L, long(MAX_FONT_SIZE))) + "pt\"";
                else if (k == "face" && !v.empty()) span += " face=\"" + escapeMarkup(v) + "\"";
            });
            // Written even with no usable attribute, so that the closer pushed next has its
            // partner.
            out += span + ">";
            closers.push_back("</span>");
        }
    }
    // Tags left open are closed from the inside out, and a link left open reaches to the end of
    // the text.
    while (!closers.empty()) { out += closers.back(); closers.pop_back(); }
    if (linkStart >= 0) links.push_back({{linkStart, plainBytes}, linkUrl});
    return out;
}
}  // namespace

// Builds the layout on first use and fills links_ on the way, so links_ may be read only after
// this call. The pointer belongs to layout_ and lasts until invalidate().
PangoLayout* TextField::layout() const {
    if (layout_) return layout_.get();
    layout_.reset(pango_layout_new(sharedPangoContext()));
    PangoLayout* layout = layout_.get();
    FontDescriptionPtr fd(pango_font_description_from_string(format_.font.value_or(DEFAULT_FONT).c_str()));
    // Pango units are 1024 to a pixel, so size 12 becomes 12288. The floor of 0.5 covers a zero or
    // negative size.
    pango_font_description_set_absolute_size(fd.get(), std::max(0.5, format_.size.value_or(12)) * PANGO_SCALE);
    pango_font_description_set_weight(fd.get(), format_.bold.value_or(false) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(fd.get(), format_.italic.value_or(false) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout, fd.get());
    std::string al = format_.align.value_or("left");
    // Alignment is on the box's sides whatever the script's direction (right-to-left text is
    // still laid out right to left within its line).
    pango_layout_set_auto_dir(layout, FALSE);
    pango_layout_set_alignment(layout, al == "center" ? PANGO_ALIGN_CENTER : al == "right" ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    // Leaves the 2 pixel margin on each side that paintBox() and the hit tests also use: a box 100
    // wide gives 96 for text.
    int inner = int(std::max(1.0, boxW_ - 4) * PANGO_SCALE);
    if (wordWrap) {
        pango_layout_set_width(layout, inner);
        // Breaks between words, and inside a word only when it is too wide for a line.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    // Both the markup conversion and the runs below append to this list, so a rebuild must start
    // it empty.
    links_.clear();
    if (isHtml_) {
        std::string markup = htmlToMarkup(html_, linkStyle_, links_);
        pango_layout_set_markup(layout, markup.c_str(), -1);
    } else {
        pango_layout_set_text(layout, text_.c_str(), int(text_.size()));
    }
    if (!wordWrap && al != "left") {
        // Alignment needs a width. Lines must never wrap, so the width is at least that of
        // the widest line (which then starts at the left edge, like an overflowing line).
        PangoRectangle natural;
        pango_layout_get_extents(layout, nullptr, &natural);
        // With 96 pixels inside, a line of 50 is aligned within 96; a line of 200 sets the width
        // to 201, one pixel more than it needs.
        pango_layout_set_width(layout, std::max(inner, natural.width + PANGO_SCALE));
    }
    if (format_.underline.value_or(false) || !runs_.empty()) {
        PangoAttrList* attrs = pango_layout_get_attributes(layout);
        // A copy is changed, so the formatting that came from the markup is kept. With no list
        // yet, a new one is started.
        AttrListPtr mine(attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new());
        // Covers the entire text and goes in before the ranges, so a run with underline off can
        // still override it.
        if (format_.underline.value_or(false)) pango_attr_list_insert(mine.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        // Ranges win over the whole field and over the HTML text's own formatting.
        std::string_view shown = pango_layout_get_text(layout);
        for (const FormatRun& r : runs_) {
            guint from = guint(utf16ToByteOffset(shown, r.begin)), to = guint(utf16ToByteOffset(shown, r.end, true));
            // Nothing is left when a run lies past the end of the shown text.
            if (from >= to) continue;
            auto put = [&](PangoAttribute* a) {
                a->start_index = from;
                a->end_index = to;
                // Replaces attributes of the same kind within the range, where an insert would
                // leave the old ones beside the new. The list takes ownership of the attribute.
                pango_attr_list_change(mine.get(), a);
            };
            const TextFormat& f = r.format;
            if (f.font) put(pango_attr_family_new(f.font->c_str()));
            if (f.size) put(pango_attr_size_new_absolute(int(std::clamp(*f.size, 0.5, double(MAX_FONT_SIZE)) * PANGO_SCALE)));
            if (f.bold) put(pango_attr_weight_new(*f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL));
            if (f.italic) put(pango_attr_style_new(*f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL));
            if (f.underline) put(pango_attr_underline_new(*f.underline ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE));
            if (f.color) {
                // Multiplying by 257 stretches 8 bits over 16: 0xFF becomes 0xFFFF and 0x80
                // becomes 0x8080.
                auto channel = [&](int shift) { return guint16(((*f.color >> shift) & 0xFF) * 257); };
                put(pango_attr_foreground_new(channel(16), channel(8), channel(0)));
            }
            if (f.url) links_.push_back({{int(from), int(to)}, *f.url});
        }
        pango_layout_set_attributes(layout, mine.get());
    }
    return layout;
}

double TextField::textWidth() const {
    if (text_.empty()) return 0;
    PangoRectangle logical;
    pango_layout_get_extents(layout(), nullptr, &logical);
    // Lines are measured one by one here, because the layout has a width of its own: lines of 40
    // and 55 in a width of 96 give 55.
    if (wordWrap || format_.align.value_or("left") != "left") {
        // Widest line, independent of the alignment width.
        double w = 0;
        LayoutIterPtr it(pango_layout_get_iter(layout()));
        do {
            PangoRectangle lr;
            pango_layout_iter_get_line_extents(it.get(), nullptr, &lr);
            w = std::max(w, double(lr.width) / PANGO_SCALE);
        } while (pango_layout_iter_next_line(it.get()));
        return w;
    }
    return double(logical.width) / PANGO_SCALE;
}

double TextField::textHeight() const {
    if (text_.empty()) return 0;
    PangoRectangle logical;
    pango_layout_get_extents(layout(), nullptr, &logical);
    return double(logical.height) / PANGO_SCALE;
}

int TextField::numLines() const { return pango_layout_get_line_count(layout()); }

int TextField::missingGlyphs() const { return text_.empty() ? 0 : pango_layout_get_unknown_glyphs_count(layout()); }

double TextField::width() const { return DisplayObject::width(); }
double TextField::height() const { return DisplayObject::height(); }
// The box is stored before scaling: a width of 200 at scale 2 stores 100. At scale 0 the value is
// taken as given, and a negative one becomes 0.
void TextField::setWidth(double w) { boxW_ = std::max(0.0, scaleX() != 0 ? w / std::abs(scaleX()) : w); invalidate(); }
void TextField::setHeight(double h) { boxH_ = std::max(0.0, scaleY() != 0 ? h / std::abs(scaleY()) : h); invalidate(); }

Rect TextField::contentBounds(bool) const {
    double w = boxW_, h = boxH_;
    if (autoSize != "none") {
        // Auto-sizing only widens the box but fits the height both ways: a 100 by 20 box with text
        // of 50 by 30 becomes 100 by 34.
        w = std::max(w, textWidth() + 4);
        h = textHeight() + 4;
    }
    return {0, 0, w, h};
}

bool TextField::hitSelf(double lx, double ly) const { return contentBounds(false).contains(lx, ly); }

// Leaves its clip and translation on cr, so a caller must restore the context or discard it
// afterwards.
void TextField::paintBox(cairo_t* cr, const Rect& box, double alpha) const {
    if (alpha < 1) {
        // The field fades as one: colours of ranges and links carry no alpha of their own.
        cairo_push_group(cr);
        // Runs once more at full strength into the group; painted singly, a half-faded background
        // would show through half-faded letters.
        paintBox(cr, box, 1);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
        return;
    }
    if (background) {
        setSourceRgb(cr, backgroundColor, alpha);
        cairo_rectangle(cr, 0, 0, box.width, box.height);
        cairo_fill(cr);
    }
    if (border) {
        setSourceRgb(cr, 0, alpha);
        cairo_set_line_width(cr, 1);
        // A line one unit wide is centred on its path, so the half-unit inset keeps it wholly
        // inside the box.
        cairo_rectangle(cr, 0.5, 0.5, box.width - 1, box.height - 1);
        cairo_stroke(cr);
    }
    if (!text_.empty()) {
        cairo_rectangle(cr, 0, 0, box.width, box.height);
        cairo_clip(cr);
        cairo_translate(cr, 2, 2);
        // Applies to text without a colour attribute; links, font tags and runs bring their own.
        setSourceRgb(cr, format_.color.value_or(0), alpha);
        // The layout keeps the measuring context (no hinting), so what is drawn at any
        // screen scale matches what was measured.
        pango_cairo_show_layout(cr, layout());
    }
}

void TextField::renderSelf(cairo_t* cr, const Matrix& device, double alpha) const {
    Rect box = contentBounds(false);
    if (box.isEmpty() || alpha <= 0) return;
    // Upright at the scale of the last draw (or a first draw): blit the cached raster at whole
    // pixels, made again when the text, format, box or look changed.
    bool upright = std::abs(device.b) < 1e-9 && std::abs(device.c) < 1e-9 && device.a > 0 && device.d > 0;
    // While the scale changes from draw to draw the field is painted directly, so no raster is
    // made for a size used once. Movement alone does not count as a change.
    bool steady = (device.a == lastA_ && device.d == lastD_) || lastA_ < 0;
    // Stored before the choice below, so a directly painted draw also counts as the last one and a
    // repeat at its scale can make the raster.
    lastA_ = device.a;
    lastD_ = device.d;
    int w = int(std::ceil(box.width * device.a)), h = int(std::ceil(box.height * device.d));
    // Four million pixels at 4 bytes each are about 16 MB; larger fields are painted directly. The
    // product is taken as double so it cannot overflow an int.
    if (upright && steady && w > 0 && h > 0 && w <= kMaxSurfaceSide && h <= kMaxSurfaceSide && double(w) * h <= 4.0e6) {
        Raster& r = raster_;
        // Text, formats and runs are missing here because their setters drop the raster; these
        // values are compared because they can change without that.
        bool same = r.surface && r.a == device.a && r.d == device.d && r.boxW == box.width && r.boxH == box.height &&
                    r.background == background && r.border == border && r.backgroundColor == backgroundColor;
        if (!same) {
            dropRaster();
            r.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
            // Nothing is drawn this time, and the empty raster makes the next draw try again.
            if (cairoFailed(r.surface.get(), "text raster")) {
                dropRaster();
                return;
            }
            {
                ContextPtr c(cairo_create(r.surface.get()));
                cairo_scale(c.get(), device.a, device.d);
                // Painted at full strength, so a fade can reuse one raster and apply its alpha in
                // the blit.
                paintBox(c.get(), box, 1.0);
            }
            cairo_surface_flush(r.surface.get());
            r.a = device.a;
            r.d = device.d;
            r.boxW = box.width;
            r.boxH = box.height;
            r.background = background;
            r.border = border;
            r.backgroundColor = backgroundColor;
        }
        cairo_save(cr);
        // The raster is already in device pixels. Rounding the position, 10.4 to 10 for instance,
        // keeps its pixels on the screen's, so the fast filter loses nothing.
        cairo_identity_matrix(cr);
        double px = std::round(device.tx), py = std::round(device.ty);
        cairo_set_source_surface(cr, r.surface.get(), px, py);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
        cairo_rectangle(cr, px, py, w, h);
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            // A fill takes no alpha of its own, so the rectangle becomes a clip and the paint
            // carries the alpha.
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_restore(cr);
        return;
    }
    cairo_save(cr);
    applyMatrix(cr, device);
    paintBox(cr, box, alpha);
    cairo_restore(cr);
}

int TextField::byteIndexAt(double lx, double ly) const {
    // Far outside any layout (and never a NaN) before the conversion to Pango units.
    if (!std::isfinite(lx) || !std::isfinite(ly)) return -1;
    constexpr double FAR = 1e6;
    // Takes off the 2 pixel margin. The limit of a million times 1024 is about 1.02e9, which still
    // fits an int.
    int px = int(std::clamp(lx - 2, -FAR, FAR) * PANGO_SCALE), py = int(std::clamp(ly - 2, -FAR, FAR) * PANGO_SCALE);
    int index = 0, trailing = 0;
    // Pango answers false for a point outside the text, which becomes -1. The trailing part is
    // ignored, so either half of a character gives its start.
    if (!pango_layout_xy_to_index(layout(), px, py, &index, &trailing)) return -1;
    return index;
}

std::string TextField::linkAt(double lx, double ly) const {
    // Makes sure links_ matches the current text before it is tested.
    layout();
    if (links_.empty()) return "";
    int index = byteIndexAt(lx, ly);
    if (index < 0) return "";
    for (auto& [range, url] : links_)
        if (index >= range.first && index < range.second) return url;
    return "";
}

int TextField::getCharIndexAtPoint(double lx, double ly) const {
    int index = byteIndexAt(lx, ly);
    return index < 0 ? -1 : byteOffsetToUtf16(pango_layout_get_text(layout()), size_t(index));
}

std::optional<Rect> TextField::getCharBoundaries(int index) const {
    std::string_view shown = pango_layout_get_text(layout());
    // The index counts in the text as laid out. The second half of a surrogate pair is accepted
    // and gives the bounds of its whole character.
    if (index < 0 || index >= utf16Length(shown)) return std::nullopt;
    PangoRectangle r;
    pango_layout_index_to_pos(layout(), int(utf16ToByteOffset(shown, index)), &r);
    double x = double(r.x) / PANGO_SCALE, w = double(r.width) / PANGO_SCALE;
    // Pango gives such a character its right edge and a negative width: x 50 and width -8 become x
    // 42 and width 8.
    if (w < 0) {  // right to left
        x += w;
        w = -w;
    }
    return Rect{x + 2, double(r.y) / PANGO_SCALE + 2, w, double(r.height) / PANGO_SCALE};
}

bool TextField::dispatchEvent(Event& e) {
    // Only a press that has no target yet gets the link handling; other events take the ordinary
    // path.
    auto* press = e.type == MouseEvent::MOUSE_DOWN && !e.target ? dynamic_cast<MouseEvent*>(&e) : nullptr;
    if (!press) return DisplayObject::dispatchEvent(e);
    auto hold = weak_from_this().lock();  // listeners may let the field go
    bool result = DisplayObject::dispatchEvent(e);
    // Looked up after the listeners have run, so it sees the text they may have set.
    std::string url = linkAt(press->localX, press->localY);
    constexpr std::string_view EVENT_SCHEME = "event:";
    // A link to "event:go" sends a LINK event with the text "go"; other links and an empty result
    // send nothing.
    if (url.compare(0, EVENT_SCHEME.size(), EVENT_SCHEME) == 0) {
        TextEvent link(TextEvent::LINK, true);
        link.text = url.substr(EVENT_SCHEME.size());
        DisplayObject::dispatchEvent(link);
    }
    // The result is that of the press, whatever the link's listeners did.
    return result;
}

std::shared_ptr<TextField> makeLabel(const LabelStyle& s) {
    auto tf = std::make_shared<TextField>();
    TextFormat f;
    f.font = s.font;
    f.size = s.size;
    f.bold = s.bold;
    f.color = s.color;
    f.align = s.align;
    // The format goes into both places: setTextFormat() applies it at once, and the default keeps
    // a later default change from bringing back the constructor's values.
    tf->defaultTextFormat.merge(f);
    tf->setTextFormat(f);
    tf->setBoxSize(s.width, s.height);
    tf->multiline = s.multiline;
    tf->wordWrap = s.wordWrap;
    tf->selectable = false;
    tf->mouseEnabled = s.mouseEnabled;
    return tf;
}

std::shared_ptr<TextField> makeLabel(const LabelStyle& s, std::string text) {
    auto tf = makeLabel(s);
    tf->setText(std::move(text));
    return tf;
}

}  // namespace rt

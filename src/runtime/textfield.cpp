/*
 * Lays out, measures and draws a box of plain or simple HTML text with Pango and Cairo. The
 * setters store text and format and call invalidate(), which drops two caches: the Pango layout
 * and the rendered raster. The next call that needs the layout has layout() build it, turning HTML
 * into Pango markup and recording link ranges on the way. Measuring, drawing and linkAt() all use
 * that one layout, so sizes, pixels and link positions agree.
 */
#include "runtime/textfield.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include "runtime/CairoPtr.h"

namespace rt {

// Only fields that are set in o overwrite; unset ones leave this format as it was.
void TextFormat::merge(const TextFormat& o) {
    if (o.font) font = o.font;
    if (o.size) size = o.size;
    if (o.bold) bold = o.bold;
    if (o.color) color = o.color;
    if (o.align) align = o.align;
    if (o.underline) underline = o.underline;
    if (o.url) url = o.url;
}

PangoContext* sharedPangoContext() {
    // Built on the first call and kept for the life of the process, so text fields share one set
    // of font options.
    static PangoContext* ctx = [] {
        PangoFontMap* fm = pango_cairo_font_map_get_default();
        PangoContext* c = pango_font_map_create_context(fm);
        cairo_font_options_t* opts = cairo_font_options_create();
        // Unhinted metrics and shapes grow in proportion to the scale, so a line measured at scale
        // 1 still fits when drawn at scale 3.
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(c, opts);
        cairo_font_options_destroy(opts);
        // At 72 dots per inch a point equals one unit, so "14pt" from a font tag is as large as a
        // format size of 14.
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
    defaultTextFormat.color = 0x000000;
    defaultTextFormat.align = "left";
    defaultTextFormat.underline = false;
    format_ = defaultTextFormat;
    // Remembers which default is already in format_, so takeDefaultFormat() can notice a later
    // change.
    appliedDefault_ = defaultTextFormat;
}

// defaultTextFormat is a plain field that can change without a call, so it is compared when new
// text is set. A changed default therefore shows from the next setText() or setHtmlText() on, and
// it overrides what setTextFormat() had set for the same fields.
void TextField::takeDefaultFormat() {
    if (defaultTextFormat == appliedDefault_) return;
    format_.merge(defaultTextFormat);
    appliedDefault_ = defaultTextFormat;
    invalidate();
}

TextField::~TextField() {
    if (layout_) g_object_unref(layout_);
    dropRaster();
}

// Must follow each change that affects the layout. Nothing is rebuilt here, so several setters in
// a row cost one layout at the next use.
void TextField::invalidate() {
    if (layout_) {
        g_object_unref(layout_);
        layout_ = nullptr;
    }
    dropRaster();
}

void TextField::dropRaster() const {
    if (raster_.surface) cairo_surface_destroy(raster_.surface);
    // The reset also clears the surface pointer, so a second call does not destroy it twice.
    raster_ = Raster{};
}

void TextField::setText(std::string t) {
    takeDefaultFormat();
    // The same characters after HTML still need a new layout, because the markup's styles have to
    // go.
    if (t == text_ && !isHtml_) return;
    text_ = std::move(t);
    html_ = text_;
    isHtml_ = false;
    invalidate();
}

namespace {
std::string decodeEntities(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            auto semi = s.find(';', i);
            // Allows names of up to five characters between "&" and ";", so a lone "&" is not
            // paired with a semicolon far away. "&quot;" has a distance of 5.
            if (semi != std::string::npos && semi - i <= 6) {
                std::string ent = s.substr(i + 1, semi - i - 1);
                const char* rep = nullptr;
                if (ent == "amp") rep = "&";
                else if (ent == "lt") rep = "<";
                else if (ent == "gt") rep = ">";
                else if (ent == "quot") rep = "\"";
                else if (ent == "apos") rep = "'";
                else if (ent == "nbsp") rep = "\xC2\xA0";
                // The loop's own increment then steps past the ";". Replaced text is not read
                // again, so "&amp;lt;" gives "&lt;" and not "<". Unknown names such as "&copy;"
                // fall through and stay as written.
                if (rep) { out += rep; i = semi; continue; }
            }
        }
        out += s[i];
    }
    return out;
}
}  // namespace

void TextField::setHtmlText(std::string html) {
    takeDefaultFormat();
    // There is no test for equal text as in setText(), so setting the same HTML again still
    // rebuilds.
    html_ = std::move(html);
    isHtml_ = true;
    // The plain text: tags dropped, breaks kept.
    std::string plain;
    const std::string& h = html_;
    for (size_t i = 0; i < h.size();) {
        if (h[i] == '<') {
            auto end = h.find('>', i);
            if (end == std::string::npos) { plain += h.substr(i); break; }
            std::string tag = h.substr(i + 1, end - i - 1);
            std::string low = tag;
            std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return std::tolower(c); });
            if (low == "br" || low == "br/" || low == "br /" || low == "/p") plain += "\n";
            i = end + 1;
        } else {
            auto next = h.find('<', i);
            // Entities are decoded after the tags are split off, so "&lt;b&gt;" ends up as the
            // visible text "<b>" and is not taken for a tag.
            plain += decodeEntities(h.substr(i, next == std::string::npos ? std::string::npos : next - i));
            i = next == std::string::npos ? h.size() : next;
        }
    }
    while (!plain.empty() && plain.back() == '\n') plain.pop_back();
    // The plain copy serves length() and the checks for empty text; the layout of an HTML field is
    // built from html_.
    text_ = plain;
    invalidate();
}

int TextField::length() const {
    // Counts characters, not bytes: "é" takes two bytes in UTF-8 and counts as one.
    return int(g_utf8_strlen(text_.c_str(), -1));
}

TextFormat TextField::getTextFormat() const { return format_; }

void TextField::setTextColor(unsigned rgb) {
    // Keeps the low 24 bits: 0xFF336699 is stored as 0x336699.
    format_.color = rgb & 0xFFFFFF;
    invalidate();
}

void TextField::setLinkStyle(const LinkStyle& ls) {
    if (ls == linkStyle_) return;
    linkStyle_ = ls;
    invalidate();
}

void TextField::setTextFormat(const TextFormat& f) {
    format_.merge(f);
    invalidate();
}

namespace {
std::string escapeMarkup(const std::string& s) {
    // Decoded text may hold "&" or "<" again, which Pango would read as markup. The returned
    // string belongs to the caller, hence g_free().
    gchar* e = g_markup_escape_text(s.c_str(), -1);
    std::string r = e;
    g_free(e);
    return r;
}

// Converts the HTML subset into Pango markup, collecting links.
std::string htmlToMarkup(const std::string& h, const LinkStyle& linkStyle,
                         std::vector<std::pair<std::pair<int, int>, std::string>>& links) {
    std::string out;
    // Counts bytes of the text as Pango holds it, without tags and escapes, because
    // pango_layout_xy_to_index() answers in those bytes and the link ranges are compared with its
    // answer.
    int plainBytes = 0;
    int pendingBreaks = 0;
    // Closing tags still owed, innermost last.
    std::vector<std::string> closers;
    int linkStart = -1;
    std::string linkUrl;
    // Matches name="value" pairs in either kind of quote; a value without quotes is not picked up.
    // Static, so the pattern is compiled once.
    static const std::regex attr(R"re((\w+)\s*=\s*["']([^"']*)["'])re");
    for (size_t i = 0; i < h.size();) {
        if (h[i] != '<') {
            auto next = h.find('<', i);
            std::string txt = decodeEntities(h.substr(i, next == std::string::npos ? std::string::npos : next - i));
            // "a<br><br>b<br>" gives "a", two line breaks and "b"; the last break is never
            // written.
            if (!txt.empty() && pendingBreaks > 0) {
                out.append(size_t(pendingBreaks), '\n');
                plainBytes += pendingBreaks;
                pendingBreaks = 0;
            }
            out += escapeMarkup(txt);
            // Takes the size before escaping: "&amp;" decodes to one byte and adds 1, although
            // five bytes go into out.
            plainBytes += int(txt.size());
            i = next == std::string::npos ? h.size() : next;
            continue;
        }
        auto end = h.find('>', i);
        if (end == std::string::npos) break;
        std::string tag = h.substr(i + 1, end - i - 1);
        i = end + 1;
        std::string low = tag;
        std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return std::tolower(c); });
        bool closing = !low.empty() && low[0] == '/';
        // Cuts an opening tag at the first blank or slash, so "br/" and "font color=..." give "br"
        // and "font".
        std::string nameTag = closing ? low.substr(1) : low.substr(0, low.find_first_of(" \t/"));
        if (nameTag == "br" || (closing && nameTag == "p")) {
            ++pendingBreaks;  // written when text follows: breaks at the end add no line
            continue;
        }
        if (closing) {
            if (nameTag == "a" && linkStart >= 0) {
                // The range is half open: its end is the first byte after the link.
                links.push_back({{linkStart, plainBytes}, linkUrl});
                linkStart = -1;
            }
            if (nameTag == "a" || nameTag == "b" || nameTag == "u" || nameTag == "font" || nameTag == "i") {
                // Closes the innermost open tag whatever name was given, since Pango rejects
                // markup that is not properly nested. "<b><i>x</b></i>" comes out as
                // "<b><i>x</i></b>", and a closing tag with nothing open is ignored.
                if (!closers.empty()) { out += closers.back(); closers.pop_back(); }
            }
            continue;
        }
        std::string span;
        auto attrs = [&](const std::string& t) {
            std::vector<std::pair<std::string, std::string>> v;
            for (std::sregex_iterator it(t.begin(), t.end(), attr), e; it != e; ++it) {
                std::string k = (*it)[1];
                std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
                v.push_back({k, (*it)[2]});
            }
            return v;
        };
        if (nameTag == "b") { out += "<b>"; closers.push_back("</b>"); }
        else if (nameTag == "i") { out += "<i>"; closers.push_back("</i>"); }
        else if (nameTag == "u") { out += "<u>"; closers.push_back("</u>"); }
        else if (nameTag == "a") {
            for (auto& [k, v] : attrs(tag)) if (k == "href") linkUrl = v;
            linkStart = plainBytes;
            char colour[8];
            // Eight bytes hold "#", six digits and the terminator; the mask keeps the number to
            // six digits.
            std::snprintf(colour, sizeof colour, "#%06X", linkStyle.color & 0xFFFFFF);
            out += std::string("<span foreground=\"") + colour + "\"" + (linkStyle.underline ? " underline=\"single\"" : "") +
                   (linkStyle.bold ? " weight=\"bold\"" : "") + ">";
            closers.push_back("</span>");
        } else if (nameTag == "font") {
            // Values are escaped because they end up inside quoted attributes. A size that is not
            // a number reads as 0 and is raised to 1.
            std::string s = "<span";
            for (auto& [k, v] : attrs(tag)) {
                if (k == "color") s += " foreground=\"" + escapeMarkup(v) + "\"";
                else if (k == "size") s += " size=\"" + std::to_string(std::max(1, std::atoi(v.c_str()))) + "pt\"";
                else if (k == "face") s += " face=\"" + escapeMarkup(v) + "\"";
            }
            out += s + ">";
            closers.push_back("</span>");
        }
    }
    // Tags left open are closed in reverse order, which keeps the markup well formed; a link left
    // open runs to the end of the text.
    while (!closers.empty()) { out += closers.back(); closers.pop_back(); }
    if (linkStart >= 0) links.push_back({{linkStart, plainBytes}, linkUrl});
    return out;
}
}  // namespace

// Builds the layout on first use and returns the cached one afterwards. The field owns it, so
// callers must not release it or keep it past the next invalidate().
PangoLayout* TextField::layout() const {
    if (layout_) return layout_;
    layout_ = pango_layout_new(sharedPangoContext());
    PangoFontDescription* fd = pango_font_description_from_string(format_.font.value_or(DEFAULT_FONT).c_str());
    // An absolute size is in units and not points, times 1024 for Pango: size 12 becomes 12288.
    // The floor of 0.5 keeps it above zero.
    pango_font_description_set_absolute_size(fd, std::max(0.5, format_.size.value_or(12)) * PANGO_SCALE);
    pango_font_description_set_weight(fd, format_.bold.value_or(false) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout_, fd);
    pango_font_description_free(fd);
    std::string al = format_.align.value_or("left");
    // Alignment is on the box's sides whatever the script's direction (right-to-left text is
    // still laid out right to left within its line).
    pango_layout_set_auto_dir(layout_, FALSE);
    pango_layout_set_alignment(layout_, al == "center" ? PANGO_ALIGN_CENTER : al == "right" ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    // Leaves the margin of 2 on each side at which paintBox() starts the text: a box 100 wide
    // gives lines of 96.
    int inner = int(std::max(1.0, boxW_ - 4) * PANGO_SCALE);
    if (wordWrap) {
        pango_layout_set_width(layout_, inner);
        // Breaks between words, and inside a word only when it is too long for a line of its own.
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    }
    // The link ranges belong to this layout, so they are collected anew with it.
    links_.clear();
    if (isHtml_) {
        std::string markup = htmlToMarkup(html_, linkStyle_, links_);
        pango_layout_set_markup(layout_, markup.c_str(), -1);
    } else {
        pango_layout_set_text(layout_, text_.c_str(), int(text_.size()));
    }
    if (!wordWrap && al != "left") {
        // Alignment needs a width. Lines must never wrap, so the width is at least that of
        // the widest line (which then starts at the left edge, like an overflowing line).
        PangoRectangle natural;
        pango_layout_get_extents(layout_, nullptr, &natural);
        // One extra unit keeps rounding from wrapping the widest line: in a box with 96 inside, a
        // line of 120 sets the width to 121.
        pango_layout_set_width(layout_, std::max(inner, natural.width + PANGO_SCALE));
    }
    if (format_.underline.value_or(false)) {
        PangoAttrList* attrs = pango_layout_get_attributes(layout_);
        // Works on a copy, so the attributes that came from the markup stay in force. A new
        // attribute covers the whole text by default, and the layout takes its own reference to
        // the list, hence the unref.
        PangoAttrList* mine = attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new();
        pango_attr_list_insert(mine, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout_, mine);
        pango_attr_list_unref(mine);
    }
    return layout_;
}

double TextField::textWidth() const {
    if (text_.empty()) return 0;
    PangoRectangle logical;
    pango_layout_get_extents(layout(), nullptr, &logical);
    if (wordWrap || format_.align.value_or("left") != "left") {
        // Widest line, independent of the alignment width.
        double w = 0;
        PangoLayoutIter* it = pango_layout_get_iter(layout());
        do {
            PangoRectangle lr;
            pango_layout_iter_get_line_extents(it, nullptr, &lr);
            w = std::max(w, double(lr.width) / PANGO_SCALE);
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        return w;
    }
    return double(logical.width) / PANGO_SCALE;
}

double TextField::textHeight() const {
    // Pango gives even an empty layout the height of one line, so empty text is answered here.
    if (text_.empty()) return 0;
    PangoRectangle logical;
    pango_layout_get_extents(layout(), nullptr, &logical);
    return double(logical.height) / PANGO_SCALE;
}

int TextField::numLines() const { return pango_layout_get_line_count(layout()); }

int TextField::missingGlyphs() const { return text_.empty() ? 0 : pango_layout_get_unknown_glyphs_count(layout()); }

double TextField::width() const { return DisplayObject::width(); }
double TextField::height() const { return DisplayObject::height(); }
// The width arrives in the parent's units while the box is kept unscaled: 200 at scale 2 stores
// 100. At scale 0 the value is taken as it is instead of dividing by zero.
void TextField::setWidth(double w) { boxW_ = std::max(0.0, scaleX() != 0 ? w / std::abs(scaleX()) : w); invalidate(); }
void TextField::setHeight(double h) { boxH_ = std::max(0.0, scaleY() != 0 ? h / std::abs(scaleY()) : h); invalidate(); }

Rect TextField::contentBounds(bool) const {
    double w = boxW_, h = boxH_;
    if (autoSize != "none") {
        // Automatic sizing never makes the box narrower than its set width, but the height follows
        // the text both ways. Text 150 wide in a box of 100 gives 154, with 2 of margin on each
        // side.
        w = std::max(w, textWidth() + 4);
        h = textHeight() + 4;
    }
    return {0, 0, w, h};
}

bool TextField::hitSelf(double lx, double ly) const { return contentBounds(false).contains(lx, ly); }

// Paints in the field's own coordinates and leaves its clip and translation on cr, so a caller
// must save and restore around it or discard the context.
void TextField::paintBox(cairo_t* cr, const Rect& box, double alpha) const {
    if (background) {
        setSourceRgb(cr, backgroundColor, alpha);
        cairo_rectangle(cr, 0, 0, box.width, box.height);
        cairo_fill(cr);
    }
    if (border) {
        setSourceRgb(cr, 0, alpha);
        cairo_set_line_width(cr, 1);
        // A stroke of width 1 centred on 0.5 covers exactly the outermost unit and stays inside
        // the box.
        cairo_rectangle(cr, 0.5, 0.5, box.width - 1, box.height - 1);
        cairo_stroke(cr);
    }
    if (!text_.empty()) {
        cairo_rectangle(cr, 0, 0, box.width, box.height);
        cairo_clip(cr);
        cairo_translate(cr, 2, 2);
        // Only the base colour: link and font spans in the markup bring their own foreground.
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
    // While the scale changes from draw to draw, a raster would be thrown away each time, so those
    // draws use the direct path below. The second draw at an unchanged scale makes the raster.
    bool steady = (device.a == lastA_ && device.d == lastD_) || lastA_ < 0;
    lastA_ = device.a;
    lastD_ = device.d;
    int w = int(std::ceil(box.width * device.a)), h = int(std::ceil(box.height * device.d));
    // A 1000 by 500 box at scale 2 makes 2 million pixels and passes the area limit; at scale 3 it
    // makes 4.5 million and is drawn directly. The product is taken as double so it cannot
    // overflow an int.
    if (upright && steady && w > 0 && h > 0 && w <= kMaxSurfaceSide && h <= kMaxSurfaceSide && double(w) * h <= 4.0e6) {
        Raster& r = raster_;
        // Text and format need no comparison, since their setters drop the raster. The box and the
        // look are compared because background, border and the colour are plain fields that change
        // without a call.
        bool same = r.surface && r.a == device.a && r.d == device.d && r.boxW == box.width && r.boxH == box.height &&
                    r.background == background && r.border == border && r.backgroundColor == backgroundColor;
        if (!same) {
            dropRaster();
            r.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            if (cairoFailed(r.surface, "text raster")) {
                dropRaster();
                return;
            }
            cairo_t* c = cairo_create(r.surface);
            cairo_scale(c, device.a, device.d);
            // Painted at full opacity, so a fade reuses the raster and applies alpha only when it
            // is copied.
            paintBox(c, box, 1.0);
            cairo_destroy(c);
            cairo_surface_flush(r.surface);
            r.a = device.a;
            r.d = device.d;
            r.boxW = box.width;
            r.boxH = box.height;
            r.background = background;
            r.border = border;
            r.backgroundColor = backgroundColor;
        }
        cairo_save(cr);
        // With no transform and a whole-pixel position, each raster pixel lands on one screen
        // pixel, so the fast filter below loses no sharpness.
        cairo_identity_matrix(cr);
        double px = std::round(device.tx), py = std::round(device.ty);
        cairo_set_source_surface(cr, r.surface, px, py);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
        cairo_rectangle(cr, px, py, w, h);
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            // Painting with alpha covers the whole clip, so the clip is narrowed to the raster
            // first.
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_restore(cr);
        return;
    }
    // Rotated, skewed, mirrored, very large or rescaling text is drawn from the layout itself,
    // with alpha applied to each part.
    cairo_save(cr);
    applyMatrix(cr, device);
    paintBox(cr, box, alpha);
    cairo_restore(cr);
}

std::string TextField::linkAt(double lx, double ly) const {
    // Builds the layout if needed, because links_ is filled only there.
    layout();
    if (links_.empty()) return "";
    int index = 0, trailing = 0;
    // Takes off the margin of 2 and converts to Pango units; a point outside the text finds no
    // link.
    if (!pango_layout_xy_to_index(layout(), int((lx - 2) * PANGO_SCALE), int((ly - 2) * PANGO_SCALE), &index, &trailing))
        return "";
    for (auto& [range, url] : links_)
        if (index >= range.first && index < range.second) return url;
    return "";
}

}  // namespace rt

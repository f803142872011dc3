#pragma once
// Text fields laid out with Pango. A field has a box (width x height in its own space)
// with a 2-point gutter; its text does not wrap unless wordWrap is set, so lines break only
// at the line breaks of the text. Sizes are in points of the design canvas. An upright field
// drawn at the scale of its last draw is blitted from a cached raster at whole pixels.
//
// Character indices and lengths count UTF-16 code units, as the game's text does: a character
// above U+FFFF (most emoji) counts two. The helpers below convert them to byte offsets of the
// UTF-8 text; formats over a range, character boxes and the length all use them.
#include <pango/pangocairo.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/CairoPtr.h"
#include "runtime/Display.h"
#include "runtime/GlibPtr.h"

namespace rt {

struct TextFormat {
    std::optional<std::string> font;
    std::optional<double> size;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<unsigned> color;
    std::optional<std::string> align;  // "left", "center", "right"; the field's only, never a range's
    std::optional<bool> underline;
    std::optional<std::string> url;  // over a range: a link to it

    // Fields set in `o` replace ours.
    void merge(const TextFormat& o);
    bool operator==(const TextFormat&) const = default;
};

// How the links of HTML text look (a style sheet's rule for "a").
struct LinkStyle {
    unsigned color = 0x0645AD;
    bool bold = false;
    bool underline = true;
    bool operator==(const LinkStyle&) const = default;
};

// A press on a link of a field whose address begins with "event:" sends this event (it
// bubbles) from the field, carrying the rest of the address. Other addresses send nothing.
class TextEvent : public Event {
public:
    static constexpr const char* LINK = "link";
    using Event::Event;
    std::string text;
};

// UTF-16 code units of UTF-8 text; a byte that starts no UTF-8 sequence counts one.
int utf16Length(std::string_view utf8);
// The byte offset of a UTF-16 index, clamped to the text. An index inside a surrogate pair
// gives the start of its character, or with `roundUp` its end.
size_t utf16ToByteOffset(std::string_view utf8, int index, bool roundUp = false);
// The UTF-16 index of a byte offset; an offset inside a character gives the character's index.
int byteOffsetToUtf16(std::string_view utf8, size_t offset);

inline constexpr const char* DEFAULT_FONT = "Noto Sans, DejaVu Sans, WenQuanYi Micro Hei";

class TextField : public DisplayObject {
public:
    TextField();
    ~TextField() override;

    const std::string& text() const { return text_; }
    void setText(std::string t);
    void appendText(const std::string& t) { setText(text_ + t); }
    // A subset of HTML: <a href>, <b>, <i>, <u>, <font color size face>, <br>, <p>; plain text is
    // kept. Setting the text or the HTML text drops the formats of ranges.
    const std::string& htmlText() const { return html_; }
    void setHtmlText(std::string html);
    int length() const;  // in UTF-16 code units

    // The format of text set from now on: when it has changed since the text was last set,
    // its set fields are applied to the field's format by the next setText / setHtmlText.
    // A format given by setTextFormat stays across text changes otherwise.
    TextFormat defaultTextFormat;
    TextFormat getTextFormat() const;
    // The fields that every character of [begin, end) shares (UTF-16 indices, clamped).
    TextFormat getTextFormat(int begin, int end) const;
    // Applies the set fields of the format to the whole text, ranges included.
    void setTextFormat(const TextFormat& f);
    // Applies the set fields of the format (font, size, bold, italic, underline, colour, url;
    // not the alignment) to the characters [begin, end) of the text (UTF-16 indices, clamped;
    // end -1: the one character at begin; begin -1: the whole text).
    void setTextFormat(const TextFormat& f, int begin, int end = -1);
    // The colour of the whole text (ranges included).
    unsigned textColor() const { return format_.color.value_or(0); }
    void setTextColor(unsigned rgb);
    const LinkStyle& linkStyle() const { return linkStyle_; }
    void setLinkStyle(const LinkStyle& s);

    bool multiline = false;
    bool wordWrap = false;
    bool selectable = true;  // whether the player could select the text (no selection is drawn)
    bool border = false;
    bool background = false;
    unsigned backgroundColor = 0xFFFFFF;
    std::string autoSize = "none";  // "none", "left", "center", "right"

    // Measured size of the laid-out text (widest line, total height).
    double textWidth() const;
    double textHeight() const;
    int numLines() const;
    // Characters of the text that no installed font can show (0 when every script is covered).
    int missingGlyphs() const;

    // The box (own space).
    double boxWidth() const { return boxW_; }
    double boxHeight() const { return boxH_; }
    void setBoxSize(double w, double h) { boxW_ = w; boxH_ = h; invalidate(); }
    double width() const override;
    double height() const override;
    void setWidth(double w) override;
    void setHeight(double h) override;

    // Links of the HTML text and of ranges: the address under a local point, or "".
    std::string linkAt(double lx, double ly) const;
    // The box of the character at a UTF-16 index in the field's own space (the layout's logical
    // box, gutter included); none for an index outside the text.
    std::optional<Rect> getCharBoundaries(int index) const;
    // The UTF-16 index of the character under a local point, or -1.
    int getCharIndexAtPoint(double lx, double ly) const;

    // A pointer-down on a link sends TextEvent::LINK after the mouse event (see TextEvent).
    using DisplayObject::dispatchEvent;
    bool dispatchEvent(Event& e) override;

    const char* kind() const override { return "text"; }
    void renderContent(cairo_t* cr, const Matrix& device, double alpha) const override { renderSelf(cr, device, alpha); }
    void renderSelf(cairo_t* cr, const Matrix& device, double alpha) const override;
    bool hitSelf(double lx, double ly) const override;
    bool isInteractive() const override { return true; }
    Rect contentBounds(bool) const override;

private:
    void invalidate();
    void takeDefaultFormat();
    PangoLayout* layout() const;
    void paintBox(cairo_t* cr, const Rect& box, double alpha) const;  // cr in the field's space
    void dropRaster() const;
    // The layout's byte index under a local point, or -1.
    int byteIndexAt(double lx, double ly) const;
    // Formats of ranges: sorted, disjoint, never empty, in UTF-16 indices of the text.
    struct FormatRun {
        int begin, end;
        TextFormat format;
    };
    std::vector<FormatRun> runs_;
    TextFormat format_, appliedDefault_;
    LinkStyle linkStyle_;
    std::string text_, html_;
    bool isHtml_ = false;
    double boxW_ = 100, boxH_ = 100;
    mutable GObjectPtr<PangoLayout> layout_;
    mutable std::vector<std::pair<std::pair<int, int>, std::string>> links_;  // byte range -> url
    // The field drawn once at an upright device scale and blitted while nothing changes.
    struct Raster {
        SurfacePtr surface;
        double a = 0, d = 0, boxW = 0, boxH = 0;
        bool background = false, border = false;
        unsigned backgroundColor = 0;
    };
    mutable Raster raster_;
    mutable double lastA_ = -1, lastD_ = -1;  // device scale of the last draw
};

// How a label looks: a field that shows text but is never selected; see makeLabel.
struct LabelStyle {
    double width = 100, height = 100;  // the box
    double size = 12;                  // of the letters
    unsigned color = 0x000000;         // RGB of the letters
    bool bold = false;
    std::string align = "left";        // "left", "center", "right"
    std::optional<std::string> font = std::nullopt;  // none: the field's default font
    bool multiline = false;            // the text's line breaks are kept
    bool wordWrap = false;             // lines also break at the box's width
    bool mouseEnabled = false;         // false: presses reach what lies under the label
};

// A field of the style: its format (and its default format) set from the style, not selectable.
std::shared_ptr<TextField> makeLabel(const LabelStyle& s);
// The same with its text set.
std::shared_ptr<TextField> makeLabel(const LabelStyle& s, std::string text);

// The shared Pango context used for measuring and laying out every field.
PangoContext* sharedPangoContext();

}  // namespace rt

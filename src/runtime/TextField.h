#pragma once
// Text fields laid out with Pango. A field has a box (width x height in its own space)
// with a 2-point gutter; its text does not wrap unless wordWrap is set, so lines break only
// at the line breaks of the text. Sizes are in points of the design canvas. An upright field
// drawn at the scale of its last draw is blitted from a cached raster at whole pixels.
#include <pango/pangocairo.h>

#include <optional>
#include <string>

#include "runtime/Display.h"

namespace rt {

struct TextFormat {
    std::optional<std::string> font;
    std::optional<double> size;
    std::optional<bool> bold;
    std::optional<unsigned> color;
    std::optional<std::string> align;  // "left", "center", "right"
    std::optional<bool> underline;
    std::optional<std::string> url;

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

inline constexpr const char* DEFAULT_FONT = "Noto Sans, DejaVu Sans, WenQuanYi Micro Hei";

class TextField : public DisplayObject {
public:
    TextField();
    ~TextField() override;

    const std::string& text() const { return text_; }
    void setText(std::string t);
    void appendText(const std::string& t) { setText(text_ + t); }
    // A subset of HTML: <a href>, <b>, <u>, <font color size face>, <br>, <p>; plain text is kept.
    const std::string& htmlText() const { return html_; }
    void setHtmlText(std::string html);
    int length() const;  // in code points

    // The format of text set from now on: when it has changed since the text was last set,
    // its set fields are applied to the field's format by the next setText / setHtmlText.
    // A format given by setTextFormat stays across text changes otherwise.
    TextFormat defaultTextFormat;
    TextFormat getTextFormat() const;
    // Applies the set fields of the format to the whole text.
    void setTextFormat(const TextFormat& f);
    // The colour of the whole text.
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

    // Links of the HTML text: the address under a local point, or "".
    std::string linkAt(double lx, double ly) const;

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
    TextFormat format_, appliedDefault_;
    LinkStyle linkStyle_;
    std::string text_, html_;
    bool isHtml_ = false;
    double boxW_ = 100, boxH_ = 100;
    mutable PangoLayout* layout_ = nullptr;
    mutable std::vector<std::pair<std::pair<int, int>, std::string>> links_;  // byte range -> url
    // The field drawn once at an upright device scale and blitted while nothing changes.
    struct Raster {
        cairo_surface_t* surface = nullptr;
        double a = 0, d = 0, boxW = 0, boxH = 0;
        bool background = false, border = false;
        unsigned backgroundColor = 0;
    };
    mutable Raster raster_;
    mutable double lastA_ = -1, lastD_ = -1;  // device scale of the last draw
};

// The shared Pango context used for measuring and laying out every field.
PangoContext* sharedPangoContext();

}  // namespace rt

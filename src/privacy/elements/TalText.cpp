/*
 * Shows popup text in a field and turns the first link in it into a formatted range with a button
 * on top. setText keeps the raw string; show parses it, fills the field, applies the element's
 * format and then the link's own to the label. placeButton measures the label in the field, so it
 * runs after text and formats are set. The setters for size, font, alignment and colour change
 * format_, which keeps the font name as given, and push it to the field through fieldFormat.
 */
#include "privacy/elements/TalText.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

#include "privacy/elements/TalButton.h"
#include "privacy/elements/TalPicture.h"
#include "runtime/Value.h"

namespace privacy {

namespace {

constexpr size_t MAX_FONT_NAME = 128;

// Valid UTF-8 without NUL characters, as a text field shows it.
std::string validUtf8(std::string_view given) {
    std::string text;
    text.reserve(given.size());
    for (char c : given) {
        // With an explicit length g_utf8_validate rejects NUL bytes, so each is replaced by U+FFFD
        // first. That also lets the result pass through a C string uncut.
        if (c == '\0') text += "\xEF\xBF\xBD";
        else text += c;
    }
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return text;
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string out = valid;
    g_free(valid);
    return out;
}

// The family list a font name of popup data stands for; device font names first.
std::string family(const std::string& name) {
    if (name == "_sans") return rt::DEFAULT_FONT;
    if (name == "_serif") return std::string("Noto Serif, DejaVu Serif, ") + rt::DEFAULT_FONT;
    if (name == "_typewriter") return std::string("Noto Sans Mono, DejaVu Sans Mono, ") + rt::DEFAULT_FONT;
    return name + ", " + rt::DEFAULT_FONT;
}

std::optional<double> textSizeOf(double v) {
    // NaN and infinity give no size at all. Other values lose their fraction and are brought into
    // range: 12.9 becomes 12, 0 becomes 1 and 1000 becomes 400.
    if (!std::isfinite(v)) return std::nullopt;
    return std::clamp(std::trunc(v), TalText::MIN_SIZE, TalText::MAX_SIZE);
}

}  // namespace

const rt::PropertyTable& TalText::properties() {
    using T = TalText;
    return rt::PropertyTable::define<T>("TalText", TalEf::properties(), [](rt::PropertyTable& t) {
        t.number<T>("textSize", [](const T& e) { return e.textSize(); }, [](T& e, double v) {
            if (!std::isfinite(v)) return false;
            e.setTextSize(v);
            return true;
        });
        t.text<T>("font", nullptr, [](T& e, std::string v) {
            if (v.empty() || v.size() > MAX_FONT_NAME) return false;
            e.setFont(std::move(v));
            return true;
        });
        t.text<T>("align", nullptr, [](T& e, std::string v) {
            if (v != "left" && v != "center" && v != "right") return false;
            e.setAlign(std::move(v));
            return true;
        });
        t.text<T>("color", [](const T& e) { return e.color(); }, [](T& e, std::string v) { e.setColor(std::move(v)); });
        t.number<T>("textColor", [](const T& e) { return double(e.textColor()); }, [](T& e, double v) {
            if (!std::isfinite(v)) return false;
            // Keeps the lower 24 bits, so 0xFF112233 is stored as 0x112233.
            e.setTextColor(rt::doubleToUint32(v) & 0xFFFFFF);
            return true;
        });
        t.number<T>("width", [](const T& e) { return e.tf().width(); }, [](T& e, double v) {
            auto s = size(v);
            if (s) e.tf().setWidth(*s);
            return s.has_value();
        });
        t.number<T>("height", [](const T& e) { return e.tf().height(); }, [](T& e, double v) {
            auto s = size(v);
            if (s) e.tf().setHeight(*s);
            return s.has_value();
        });
        t.text<T>("text", [](const T& e) { return e.text(); }, [](T& e, std::string v) { e.setText(std::move(v)); });
    });
}

TalText::TalText() : tf_(std::make_shared<rt::TextField>()) {
    properties();
    format_.font = DEFAULT_FONT_NAME;
    format_.bold = true;
    tf_->name = "tf";
    tf_->selectable = false;
    tf_->mouseEnabled = false;
    tf_->multiline = true;
    tf_->wordWrap = true;
    tf_->setTextFormat(fieldFormat());
}

void TalText::build() { addChild(tf_); }

TalText::~TalText() = default;

rt::TextFormat TalText::fieldFormat() const {
    rt::TextFormat f = format_;
    if (f.font) f.font = family(*f.font);
    return f;
}

std::optional<TalText::Link> TalText::parseLink(std::string_view given) {
    // The text is made valid first, so that the byte positions found here and the UTF-16 counts
    // below refer to the string that is shown.
    const std::string text = validUtf8(given);
    const size_t start = text.find("<a");
    if (start == std::string::npos) return std::nullopt;
    const size_t gt = text.find('>', start);
    if (gt == std::string::npos) return std::nullopt;
    const size_t close = text.find("</a>", gt + 1);
    if (close == std::string::npos) return std::nullopt;

    const std::string before = text.substr(0, start);
    const std::string label = text.substr(gt + 1, close - gt - 1);
    Link link;
    link.shown = before + label + text.substr(close + 4);
    // With "Hi " before the tag, the label "you" and "!" after it, the shown text is "Hi you!",
    // labelBegin is 3 and labelEnd is 6, one past the label. A character above U+FFFF counts as
    // two.
    link.labelBegin = rt::utf16Length(before);
    link.labelEnd = link.labelBegin + rt::utf16Length(label);

    // Each option at its first occurrence in the whole text; every read stays inside it.
    if (size_t p = text.find("color="); p != std::string::npos)
        link.color = rt::doubleToUint32(rt::stringToNumber(text.substr(p + 6, 8))) & 0xFFFFFF;
    if (size_t p = text.find("underline="); p != std::string::npos)
        link.underline = p + 10 < text.size() && text[p + 10] == '1';
    if (size_t p = text.find("textSize="); p != std::string::npos) {
        size_t from = p + 9, end = from;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
        if (end > from) {
            // A size of 14.5 gives 14 and 1000 is cut to 400. A number that is missing, not finite
            // or below 1 leaves the size unset, and the label keeps the element's.
            double v = rt::stringToNumber(text.substr(from, end - from));
            if (std::isfinite(v) && v >= 1) link.size = int(std::min(std::trunc(v), MAX_SIZE));
        }
    }
    if (size_t p = text.find("onPress=["); p != std::string::npos) {
        size_t from = p + 9, end = text.find(']', from);
        // An empty list, or one without its closing bracket, counts as none, so no button is
        // placed for it.
        if (end != std::string::npos && end > from) link.onPress = text.substr(from, end - from);
    }
    return link;
}

void TalText::setText(std::string text) {
    if (disposed()) return;
    text_ = std::move(text);
    show();
}

void TalText::show() {
    std::optional<Link> link = parseLink(text_);
    const std::string shown = link ? link->shown : validUtf8(text_);
    // A text equal to the shown one would keep the old ranges (an earlier link's format).
    if (tf_->text() == shown) tf_->setText(std::string());
    tf_->setText(shown);
    tf_->setTextFormat(fieldFormat());
    if (!link) return;

    rt::TextFormat lf;
    // The label starts from the element's colour and size, with black when no colour is set, and
    // the link's options then override these one by one.
    lf.color = format_.color.value_or(0);
    if (format_.size && *format_.size >= MIN_SIZE) lf.size = *format_.size;
    lf.underline = false;
    if (link->color) lf.color = *link->color;
    if (link->underline) lf.underline = true;
    if (link->size) lf.size = double(*link->size);
    // Has to follow the format of the whole field, which would otherwise overwrite the label's.
    tf_->setTextFormat(lf, link->labelBegin, link->labelEnd);
    if (link->onPress) placeButton(*link);
}

void TalText::placeButton(const Link& link) {
    // The button is made for the first link with a command list and reused for later ones, which
    // give it a new list and place.
    if (!btn_) {
        btn_ = create<TalButton>();
        btn_->name = "btn";
    }
    btn_->setText("");
    btn_->label().tf().setWidth(2);
    btn_->label().tf().setHeight(2);
    btn_->setOnPress(*link.onPress);
    btn_->bg().setDefPic("BmpBgDark");

    double left = 0, top = 0, w = 0, h = 0;
    if (auto first = tf_->getCharBoundaries(link.labelBegin); first && link.labelEnd > link.labelBegin) {
        left = first->x;
        top = first->y;
        auto after = tf_->getCharBoundaries(link.labelEnd);
        auto last = tf_->getCharBoundaries(link.labelEnd - 1);
        // The character after the label gives its end; when there is none, or it stands on
        // another line (the label ends a line), the label's last character does.
        if (after && after->y == first->y && after->x > left) {
            // A label starting at x 40 whose following character starts at 100 gives a width of
            // 60.
            w = after->x - left;
            h = after->height;
        } else if (last) {
            w = std::max(0.0, last->x + last->width - left);
            h = last->height;
        }
    }
    // Character boundaries are relative to the field, while the button is placed in the element,
    // so the field's own position is added.
    btn_->setX(tf_->x() + left);
    btn_->setY(tf_->y() + top);
    btn_->setWidth(w);
    btn_->setHeight(h);
    btn_->setAlpha(0);
    addChild(btn_);
}

void TalText::reapplyFormat() { tf_->setTextFormat(fieldFormat()); }

void TalText::setTextSize(double size) {
    format_.size = textSizeOf(size);
    reapplyFormat();
}

void TalText::setFont(std::string font) {
    format_.font = std::move(font);
    reapplyFormat();
}

void TalText::setAlign(std::string align) {
    format_.align = std::move(align);
    reapplyFormat();
}

void TalText::setColor(std::string color) {
    colorText_ = std::move(color);
    format_.color = rt::doubleToUint32(rt::stringToNumber(colorText_)) & 0xFFFFFF;
    reapplyFormat();
}

// Writes to the field alone: format_ and colorText_ stay as they were, so color() does not report
// this value and a link does not take it over.
void TalText::setTextColor(unsigned rgb) { tf_->setTextColor(rgb); }

void TalText::dispose() {
    if (disposed()) return;
    format_ = {};
    // The button is disposed before the base class does its part. tf_ is kept, because tf() and
    // textColor() dereference it without a check.
    if (btn_) btn_->dispose();
    TalEf::dispose();
}

}  // namespace privacy

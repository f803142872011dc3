#pragma once
// A text element (prefix "txt"): a text field showing a text with at most one inline link.
//
// A link is written as in HTML, "<a ...>label</a>", and its options are found anywhere in
// the text, each at its first occurrence: "color=" and the next 8 characters (the link's
// colour, "0x" and six hexadecimal digits), "underline=1", "textSize=" and digits, and
// "onPress=[" with a command list up to the next "]". A link with a list gets an invisible
// button over its label that runs the list when pressed. A text whose "<a" lacks its ">" or
// its "</a>" is shown as it is, without link.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "privacy/elements/TalEf.h"
#include "runtime/TextField.h"

namespace privacy {

class TalButton;

class TalText : public TalEf {
public:
    TalText();
    ~TalText() override;

    static constexpr const char* DEFAULT_FONT_NAME = "_sans";
    static constexpr double MIN_SIZE = 1, MAX_SIZE = 400;

    // A link found in a text: what the field shows and the label's place in it.
    struct Link {
        std::string shown;              // the text without the tag and the closing tag
        int labelBegin = 0, labelEnd = 0;  // UTF-16 indices in `shown`
        std::optional<unsigned> color;  // from "color="
        bool underline = false;         // "underline=1"
        std::optional<int> size;        // from "textSize="
        std::optional<std::string> onPress;  // from "onPress=[...]"
    };
    // None when the text holds no well-formed link. Never fails, whatever the text.
    static std::optional<Link> parseLink(std::string_view text);

    // Attributes.
    void setText(std::string text);
    const std::string& text() const { return text_; }
    void setTextSize(double size);
    double textSize() const { return format_.size.value_or(0); }
    void setFont(std::string font);
    void setAlign(std::string align);
    void setColor(std::string color);
    const std::string& color() const { return colorText_; }
    void setTextColor(unsigned rgb);
    unsigned textColor() const { return tf_->textColor(); }

    rt::TextField& tf() { return *tf_; }
    const rt::TextField& tf() const { return *tf_; }
    // The link button, once a link with a list was shown.
    TalButton* btn() const { return btn_.get(); }
    // The element's format as the field takes it (the font name made a real family).
    rt::TextFormat fieldFormat() const;

    void dispose() override;
    static const rt::PropertyTable& properties();

protected:
    void build() override;

private:
    void show();
    void reapplyFormat();
    void placeButton(const Link& link);

    std::shared_ptr<rt::TextField> tf_;
    std::shared_ptr<TalButton> btn_;
    rt::TextFormat format_;
    std::string colorText_;
    std::string text_;
};

}  // namespace privacy

#pragma once
// A button element (prefix "btn"): a tinted background picture `bg` with a label `txt`
// above it. Its width and height are the display size of the whole button.
#include <memory>
#include <string>

#include "privacy/elements/TalEf.h"

namespace privacy {

class TalPicture;
class TalText;

class TalButton : public TalEf {
public:
    static constexpr int DFL_SIZE = 36;  // label size
    int adt = 10;                        // extra label height

    TalButton();
    ~TalButton() override;

    // Attributes.
    void setText(std::string text);
    void setTextSize(double size);
    void setTextColor(std::string color);
    void setColor(std::string tint);

    TalPicture& bg() { return *bg_; }
    TalText& label() { return *txt_; }

    void dispose() override;
    static const rt::PropertyTable& properties();

protected:
    void build() override;

private:
    std::shared_ptr<TalPicture> bg_;
    std::shared_ptr<TalText> txt_;
};

}  // namespace privacy

#pragma once
// The EU cookie bar: a bar along the bottom of the stage with a short notice, a "Learn More"
// link that opens the privacy text panel and an OK button. Made from the library symbol
// McPrivacyBottomBar (children `bg`, `txt`, `btnOk` with its label `txt.txt`, `link`).
#include <functional>
#include <memory>
#include <string>

#include "runtime/MovieClip.h"

namespace rt {
class HttpRequest;
class TextField;
}  // namespace rt

namespace privacy {

class PrivacyBottomBar : public rt::MovieClip {
public:
    static constexpr const char* DEFAULT_MESSAGE =
        "Privacy Policy and Terms of Service. Click on Learn More to know your options.";
    static constexpr const char* DEFAULT_LEARN_MORE = "Learn More";
    static constexpr const char* DEFAULT_OK = "Okay";
    static constexpr unsigned LINK_COLOR = 0xFF9715;
    static constexpr const char* LINK_EVENT = "hndShowPrivacy";

    PrivacyBottomBar();
    ~PrivacyBottomBar() override;

    // What the facade plugs in: Learn More (with the stage's container) and OK.
    std::function<void(rt::DisplayObject& where)> onLearnMore;
    std::function<void()> onOk;

    void show(rt::DisplayObject& container, double height = 150, const std::string& message = "",
              const std::string& learnMore = "", const std::string& learnMoreLink = "",
              const std::string& btnOkText = DEFAULT_OK);
    // Lays the bar out for a height.
    void setBarHeight(double height);
    double barHeight() const { return height_; }
    const std::string& message() const { return message_; }
    const std::string& learnMore() const { return learnMore_; }
    const std::string& learnMoreLink() const { return link_; }

    // The shrinking fit: the text in the field at the largest size from `size` down that keeps
    // it within maxLines and the field's box, the field centred on half of its own height.
    // With `html` the text is the field's HTML text.
    static void fit(rt::TextField& tf, const std::string& text, int maxLines, double size, bool html = false);

    void learnMoreClicked();

private:
    void build();
    double height_ = 200;
    std::string message_ = DEFAULT_MESSAGE, learnMore_ = DEFAULT_LEARN_MORE, link_;
    std::shared_ptr<rt::HttpRequest> learnRequest_;
    bool built_ = false;
};

}  // namespace privacy

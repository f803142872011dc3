#pragma once
// The facade's EU cookie bar road: EUzone asks the consent server whether to show the bar
// ("cookie.privacy.php", a JSON answer) and shows it unless the player agreed before
// ("agree.ptx" holds "1") or the server says no (both overridden by DEBUG).
#include <memory>
#include <string>

#include "privacy/PrivacyBottomBar.h"

namespace rt {
class DisplayObjectContainer;
class HttpRequest;
}  // namespace rt

namespace privacy {

class PrivacyPolicy;

class CookieBarGate {
public:
    static constexpr const char* ROUTE = "cookie.privacy.php";
    static constexpr double DEFAULT_HEIGHT = 150;
    static constexpr std::size_t MAX_ANSWER_BYTES = 64 * 1024;

    explicit CookieBarGate(PrivacyPolicy& facade);
    ~CookieBarGate();

    void EUzone(const std::shared_ptr<rt::DisplayObjectContainer>& root, double barHeight);
    void hideBar();
    void saveAgree();
    // Whether "agree.ptx" reads as a non-zero whole number.
    static bool agreed();
    // The answer's handling (public for tests of the gating).
    void onAnswer(const std::string& text);

    const std::shared_ptr<PrivacyBottomBar>& bar() const { return bar_; }
    double barHeight() const { return height_; }

private:
    PrivacyPolicy& facade_;
    std::shared_ptr<PrivacyBottomBar> bar_;
    std::weak_ptr<rt::DisplayObjectContainer> root_;
    std::shared_ptr<rt::HttpRequest> request_;
    double height_ = DEFAULT_HEIGHT;
};

}  // namespace privacy

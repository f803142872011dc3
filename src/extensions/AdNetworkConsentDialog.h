#pragma once
// The simulated phone's consent form of the ad network: a dialog drawn on the stage.
//
//   ump_consent_form           the whole form (a dimmed cover over the stage)
//     ump_main_view            title, text, ump_manage_btn "Manage options", ump_consent_btn "Consent"
//     ump_manage_view          title, ump_purpose1_toggle (store and access information on a
//                              device), ump_purpose2_toggle (personalised ads and content,
//                              measurement), ump_confirm_btn "Confirm choices"
//
// "Consent" ends the form with every purpose allowed; "Confirm choices" with the toggles'
// state (both start off).
#include <functional>
#include <memory>

#include "extensions/AdNetworkTcf.h"
#include "runtime/Display.h"

namespace rt {
class TextField;
}

namespace extensions {

class AdNetworkConsentDialog final : public rt::Sprite {
public:
    static constexpr const char* NAME = "ump_consent_form";
    using Done = std::function<void(const TcfChoice&)>;

    // Made on the design canvas; manageFirst: open on the manage view (the privacy options).
    static std::shared_ptr<AdNetworkConsentDialog> make(const std::string& appName, bool manageFirst, Done done);

    bool manageShowing() const;
    bool purpose(int i) const { return i == 1 ? purpose1_ : purpose2_; }
    // What the buttons do.
    void chooseConsent();
    void showManage();
    void toggle(int i);
    void confirm();

    AdNetworkConsentDialog(const std::string& appName, bool manageFirst, Done done);

private:
    void build(const std::string& appName, bool manageFirst);
    void drawToggle(int i);
    void onConsent(rt::Event&) { chooseConsent(); }
    void onManage(rt::Event&) { showManage(); }
    void onToggle1(rt::Event&) { toggle(1); }
    void onToggle2(rt::Event&) { toggle(2); }
    void onConfirm(rt::Event&) { confirm(); }
    void finish(const TcfChoice& choice);

    Done done_;
    bool purpose1_ = false, purpose2_ = false;
    bool finished_ = false;
    std::shared_ptr<rt::Sprite> main_, manage_, toggle1_, toggle2_;
};

}  // namespace extensions

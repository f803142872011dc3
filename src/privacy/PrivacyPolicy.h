#pragma once
// The privacy component's facade: it configures and starts the popup engine, obtains the popup
// data (from the consent server, from the copy kept since the player agreed, or the built-in
// data after a failed request or 150 frame ticks without data), reads and writes the consent
// value store and sends the consent answers back to the consent server.
//
// Server answers are hostile: an answer that is not 2xx is a failed request; a non-empty
// answer that neither shows a popup nor ends the popups gives way to the built-in data, so
// the player is never left behind the shadow.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "privacy/CtrlEU.h"
#include "privacy/PlatformPrivacy.h"
#include "runtime/MovieClip.h"
#include "runtime/Value.h"

namespace rt {
class HttpRequest;
class DisplayObjectContainer;
}

namespace privacy {

class PolicyPanel;
class CookieBarGate;
class PrivacyBottomBar;

class PrivacyPolicy : public rt::MovieClip {
public:
    static constexpr int POPUP_DATA_WAIT = 150;  // frame ticks

    static PrivacyPolicy& INS();
    // Drops the facade (a fresh run in tests); the next INS makes a new one.
    static void resetForTests();

    PrivacyPolicy();
    ~PrivacyPolicy() override;

    // Settings, read when used.
    double popupSize = 1;
    std::function<void()> allFormsClosedFun;
    std::function<void()> severStringLoaded;
    bool btnConfigMagnetCorner = false;
    double btnConfigSize = 1;
    int btnConfigBorder = 5;
    bool show_EUbar = false;
    int DEBUG = 0;
    int DEBUG_POPUP_ALWAYS_ASK_AGE = 0;

    void init(const std::shared_ptr<rt::DisplayObjectContainer>& root, int stgW, int stgH);

    rt::Value getGlobalValue(std::string_view name) const;
    void setGlobalValue(std::string_view name, const rt::Value& value);
    void makeCallbackToServer(bool checkCallBackVar = true);

    std::shared_ptr<rt::MovieClip> btnMainPrivacy() const;
    std::shared_ptr<rt::MovieClip> btnMainConsent() const;

    // The privacy text panel (this clip, library symbol McPolicy).
    void show(rt::DisplayObject& container);
    void hide();
    void disposeScrolling();
    void disposeLoading();
    // The EU cookie bar.
    void EUzone(const std::shared_ptr<rt::DisplayObjectContainer>& root, double barHeight = 0);
    void hideBar();
    void saveAgree();
    // From now on the privacy text's retries stop once the root shows another frame.
    void watchRootFrame(const std::shared_ptr<rt::MovieClip>& root);
    PolicyPanel& panel() const { return *panel_; }
    CookieBarGate& cookieBar() const { return *cookieBar_; }

    const PlatformPrivacy& platform() const { return platform_; }
    const std::shared_ptr<CtrlEU>& engine() const { return engine_; }
    // The data text applied in this run (none until one is).
    const std::optional<std::string>& appliedData() const { return applied_; }
    // The address of the popup-data request and of the callback for the store as it stands.
    std::string popupDataAddress() const;
    std::string callbackAddress() const;

private:
    void applyStored();
    void applyBuiltIn();
    void requestPopupData();
    void onAnswer(const std::string& text);
    void onFailure(const std::string& why);
    void onFrame(rt::Event&);
    void closeRequest();
    void saveStore(rt::Event&);

    void startPanel();

    PlatformPrivacy platform_;
    std::shared_ptr<PolicyPanel> panel_;
    std::unique_ptr<CookieBarGate> cookieBar_;
    std::shared_ptr<CtrlEU> engine_;
    std::weak_ptr<rt::DisplayObjectContainer> root_;
    std::optional<std::string> applied_;
    std::shared_ptr<rt::HttpRequest> request_;
    std::shared_ptr<rt::HttpRequest> callback_;
    int wait_ = 0;
    bool waiting_ = false;
    int formsClosed_ = 0;
};

}  // namespace privacy

#pragma once
// The ad-network extension: set-up and initialisation, interstitials, banners, rewarded
// video and rewarded interstitials, the request configuration, and the consent form of the
// network's user-messaging platform.
//
// Every form is a ScriptedAdNetwork: one engine whose answers follow its `script`.
// Desktop form: unsupported (isSupported false, no ad objects, the consent platform
// unsupported).
// Simulated phone: ads load after LOAD_FRAMES frames. A shown interstitial or rewarded ad is
// a full-screen view on top of the stage, marked "Test ad", with a close button
// (AdNetworkTestAds.h); it also ends by itself after DISMISS_FRAMES frames. A shown banner is
// a test banner at the top or bottom of the stage.
// The consent platform says the GDPR applies; the status starts "required" and what the
// player chose is kept under the data root. Its form is a dialog drawn on the stage
// (AdNetworkConsentDialog) that writes the IABTCF_* keys into the platform's default shared
// preferences, as the network's own form does.
// Test form: answers on the next turn unless scripted otherwise; the consent form ends as
// `formChoice` and `formReply` say; the TCF keys go into `preferences` when one is given.
// Every form keeps a call log (`calls`).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extensions/AdNetworkTcf.h"
#include "extensions/Reply.h"

namespace extensions {

class IAppServices;

enum class AdFormat { Interstitial, RewardedVideo, RewardedInterstitial, Banner };
const char* adFormatName(AdFormat f);  // "interstitial", "rewardedVideo", "rewardedInterstitial", "banner"

// The ad objects' notices. Failures carry an error code and message, rewards an amount and
// a type.
class AdEvent : public rt::Event {
public:
    static constexpr const char* LOADED = "adLoaded";
    static constexpr const char* ERROR = "adError";                 // a load failed
    static constexpr const char* FAILED_TO_SHOW = "adFailedToShow";
    static constexpr const char* SHOWED = "adShowed";               // presented, full screen
    static constexpr const char* DISMISSED = "adDismissed";
    static constexpr const char* OPENED = "adOpened";               // a banner was opened
    static constexpr const char* CLOSED = "adClosed";
    static constexpr const char* REWARD = "adReward";

    using rt::Event::Event;
    int errorCode = 0;
    std::string errorMessage;
    int rewardAmount = 0;
    std::string rewardType;
};

// The network's error codes.
inline constexpr int AD_ERROR_INTERNAL = 0;
inline constexpr int AD_ERROR_INVALID_REQUEST = 1;
inline constexpr int AD_ERROR_NETWORK = 2;
inline constexpr int AD_ERROR_NO_FILL = 3;

enum class MaxAdContentRating { G, PG, T, MA, Unspecified };
const char* contentRatingName(MaxAdContentRating r);  // "G", "PG", "T", "MA", "" (unspecified)

struct RequestConfiguration {
    MaxAdContentRating maxAdContentRating = MaxAdContentRating::Unspecified;
    std::optional<bool> tagForUnderAgeOfConsent;      // none: unspecified
    std::optional<bool> tagForChildDirectedTreatment;
    std::vector<std::string> testDeviceIds;
    bool operator==(const RequestConfiguration&) const = default;
};

struct AdRequest {
    bool nonPersonalisedAds = false;
};

class AdRequestBuilder {
public:
    AdRequestBuilder& nonPersonalisedAds(bool value) {
        request_.nonPersonalisedAds = value;
        return *this;
    }
    AdRequest build() const { return request_; }

private:
    AdRequest request_;
};

// How one format answers.
struct AdFormatScript {
    bool supported = true;
    Reply load = Reply::nextTurn();  // Success: LOADED; any other outcome: ERROR with errorCode
    bool loadThrows = false;         // load() throws std::runtime_error
    Reply show = Reply::nextTurn();  // Success: SHOWED; any other outcome: FAILED_TO_SHOW with errorCode
    int dismissFrames = -1;          // frames from SHOWED to the end; negative: dismiss() by hand
    int errorCode = AD_ERROR_NO_FILL;
    int rewardAmount = 10;
    std::string rewardType = "coins";
};

// How the consent platform answers.
struct ConsentScript {
    bool supported = true;
    Reply update = Reply::nextTurn();  // Success: update success; other outcomes: update failure
    int updateErrorId = 2;
    std::string updateErrorMessage = "Error making request.";
    bool gdprApplies = true;
    std::optional<int> status;         // the status after an update (none: what the form keeps)
    bool formAvailable = true;
    Reply formLoad = Reply::nextTurn();  // Success: form loaded; other outcomes: load failure
};

struct AdNetworkScript {
    bool supported = true;
    Reply initialise = Reply::nextTurn();
    AdFormatScript interstitial, rewardedVideo, rewardedInterstitial, banner;
    ConsentScript consent;

    AdFormatScript& format(AdFormat f);
    const AdFormatScript& format(AdFormat f) const;
};

// Interstitials, rewarded video and rewarded interstitials. Load, then show once; a shown
// ad ends with DISMISSED (rewarded formats first send REWARD when the player earned it).
class FullScreenAd : public rt::EventDispatcher {
public:
    using Record = std::function<void(const std::string&)>;
    FullScreenAd(AdFormat format, AdFormatScript script, Record record);

    AdFormat format() const { return format_; }
    void setAdUnitId(const std::string& id) { unitId_ = id; }
    const std::string& adUnitId() const { return unitId_; }
    // Starts a load; a load while one is under way or an ad is loaded does nothing. Throws
    // std::runtime_error when the script says so.
    void load(const AdRequest& request);
    bool isLoaded() const { return state_ == State::Loaded; }
    bool isLoading() const { return state_ == State::Loading; }
    bool isShowing() const { return state_ == State::Showing; }
    // Shows the loaded ad; without one FAILED_TO_SHOW follows on the next turn.
    void show();
    // Ends the ad that is showing, as its close button would.
    void dismiss(bool rewardEarned = true);

    AdFormatScript script;
    // Told when the ad begins to show (after SHOWED) and when it stops (before DISMISSED):
    // where a form draws the ad.
    std::function<void(FullScreenAd&, bool showing)> presenter;

private:
    enum class State { Idle, Loading, Loaded, Showing };
    void send(const char* type, int code = 0, const std::string& message = {});
    AdFormat format_;
    Record record_;
    std::string unitId_;
    State state_ = State::Idle;
    unsigned generation_ = 0;  // answers of an older load or show are dropped
};

enum class AdSize { Banner, LargeBanner, MediumRectangle, FullBanner, Leaderboard, Adaptive };
enum class HorizontalAlign { Left, Centre, Right };
enum class VerticalAlign { Top, Middle, Bottom };
struct AdViewParams {
    HorizontalAlign horizontalAlign = HorizontalAlign::Centre;
    VerticalAlign verticalAlign = VerticalAlign::Bottom;
};

class BannerView : public rt::EventDispatcher {
public:
    using Record = FullScreenAd::Record;
    BannerView(AdFormatScript script, Record record);

    void setAdUnitId(const std::string& id) { unitId_ = id; }
    const std::string& adUnitId() const { return unitId_; }
    void setAdSize(AdSize size) { size_ = size; }
    AdSize adSize() const { return size_; }
    void setViewParams(const AdViewParams& p);
    const AdViewParams& viewParams() const { return params_; }
    // LOADED or ERROR follows; a destroyed view does nothing.
    void load(const AdRequest& request);
    void show();
    void hide();
    void destroy();
    bool isLoaded() const { return loaded_; }
    bool isVisible() const { return visible_ && !destroyed_; }
    bool isDestroyed() const { return destroyed_; }
    // The size of the loaded ad in screen pixels; 0 before one is loaded.
    int widthInPixels() const;
    int heightInPixels() const;
    // The player opens and later closes the ad (OPENED, CLOSED).
    void open();
    void close();

    AdFormatScript script;
    // Told after every change of what the view shows (loaded, shown, hidden, moved,
    // destroyed): where a form draws the banner.
    std::function<void(BannerView&)> changed;

private:
    Record record_;
    std::string unitId_;
    AdSize size_ = AdSize::Banner;
    AdViewParams params_;
    bool loaded_ = false, visible_ = false, destroyed_ = false;
    unsigned generation_ = 0;
};

// The consent platform's statuses and events.
namespace ConsentStatus {
inline constexpr int UNKNOWN = 0, NOT_REQUIRED = 1, REQUIRED = 2, OBTAINED = 3;
}
namespace PrivacyOptionsRequirement {
inline constexpr int UNKNOWN = 0, NOT_REQUIRED = 1, REQUIRED = 2;
}

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
};

class ConsentEvent : public rt::Event {
public:
    static constexpr const char* INFO_UPDATE_SUCCESS = "consentInfoUpdateSuccess";
    static constexpr const char* INFO_UPDATE_FAILURE = "consentInfoUpdateFailure";
    static constexpr const char* FORM_LOAD_SUCCESS = "consentFormLoadSuccess";
    static constexpr const char* FORM_LOAD_FAILURE = "consentFormLoadFailure";
    static constexpr const char* FORM_DISMISSED = "consentFormDismissed";
    using rt::Event::Event;
    int errorId = 0;
    std::string message;
};

// The user-messaging platform: the consent information and the consent form.
class UserMessagingPlatform : public rt::EventDispatcher {
public:
    virtual bool isSupported() const = 0;
    // INFO_UPDATE_SUCCESS or INFO_UPDATE_FAILURE (errorId, message) follows.
    virtual void requestConsentInfoUpdate(const ConsentRequestParameters& params) = 0;
    virtual int consentStatus() const = 0;
    virtual bool isConsentFormAvailable() const = 0;
    virtual bool canRequestAds() const = 0;
    virtual bool gdprApplies() const = 0;
    virtual int privacyOptionsRequirementStatus() const = 0;
    // FORM_LOAD_SUCCESS or FORM_LOAD_FAILURE follows.
    virtual void loadConsentForm() = 0;
    // Shows the loaded form; FORM_DISMISSED follows once the player is done.
    virtual void showConsentForm() = 0;
    // The form to change a choice already made; FORM_DISMISSED follows.
    virtual void showPrivacyOptionsForm() = 0;
    // Forgets the consent information (back to a first run).
    virtual void reset() = 0;
};

class IAdNetwork : public rt::EventDispatcher {
public:
    static constexpr const char* INITIALISED_EVENT = "adNetworkInitialised";
    static constexpr const char* PLATFORM_ADMOB = "AdMob";

    virtual bool isSupported() const = 0;
    virtual void setup(const std::string& platform) = 0;
    // INITIALISED_EVENT follows.
    virtual void initialise() = 0;
    virtual bool isInitialised() const = 0;
    virtual bool supports(AdFormat format) const = 0;
    // A new ad object; none where the format or the network is unsupported.
    virtual std::shared_ptr<FullScreenAd> createInterstitialAd() = 0;
    virtual std::shared_ptr<FullScreenAd> createRewardedVideoAd() = 0;
    virtual std::shared_ptr<FullScreenAd> createRewardedInterstitialAd() = 0;
    virtual std::shared_ptr<BannerView> createBannerView() = 0;
    virtual RequestConfiguration requestConfiguration() const = 0;
    virtual void setRequestConfiguration(const RequestConfiguration& config) = 0;
    virtual UserMessagingPlatform& ump() = 0;
};

// How the player left the consent form.
struct ConsentFormResult {
    TcfChoice choice;
};

class ScriptedAdNetwork : public IAdNetwork {
public:
    explicit ScriptedAdNetwork(AdNetworkScript script);
    ~ScriptedAdNetwork() override;

    AdNetworkScript script;
    std::vector<std::string> calls;  // "setup AdMob", "initialise", "interstitial load npa=0", ...

    bool isSupported() const override { return script.supported; }
    void setup(const std::string& platform) override;
    void initialise() override;
    bool isInitialised() const override { return initialised_; }
    bool supports(AdFormat format) const override;
    std::shared_ptr<FullScreenAd> createInterstitialAd() override { return makeAd(AdFormat::Interstitial); }
    std::shared_ptr<FullScreenAd> createRewardedVideoAd() override { return makeAd(AdFormat::RewardedVideo); }
    std::shared_ptr<FullScreenAd> createRewardedInterstitialAd() override { return makeAd(AdFormat::RewardedInterstitial); }
    std::shared_ptr<BannerView> createBannerView() override;
    RequestConfiguration requestConfiguration() const override { return config_; }
    void setRequestConfiguration(const RequestConfiguration& config) override;
    UserMessagingPlatform& ump() override;

    // Every ad object made so far that is still alive, oldest first.
    std::vector<std::shared_ptr<FullScreenAd>> fullScreenAds() const;
    std::vector<std::shared_ptr<BannerView>> bannerViews() const;

    // The consent form ends (the dialog's buttons, or a test): the status becomes obtained,
    // the TCF keys are written and FORM_DISMISSED follows on the next turn.
    void finishConsentForm(const ConsentFormResult& result);
    bool consentFormShowing() const { return formShowing_; }

protected:
    // A new ad object or banner view, before the caller gets it.
    virtual void adMade(FullScreenAd&) {}
    virtual void bannerMade(BannerView&) {}
    // The consent status kept between runs; none on a first run.
    virtual std::optional<int> keptConsentStatus() const { return keptStatus_; }
    virtual void keepConsentStatus(std::optional<int> status) { keptStatus_ = status; }
    // Writes the keys into the shared preferences of the platform.
    virtual void writeTcfKeys(const TcfKeys& keys) {}
    virtual void removeTcfKeys() {}
    // Shows the form (privacyOptions: the form to change an earlier choice).
    virtual void presentConsentForm(bool privacyOptions) {}
    virtual void removeConsentForm() {}
    // The time coded into a TC string.
    virtual long long nowMs() const;

private:
    class Ump;
    friend class Ump;
    std::shared_ptr<FullScreenAd> makeAd(AdFormat format);
    FullScreenAd::Record recorder();
    std::shared_ptr<Ump> ump_;
    RequestConfiguration config_;
    bool initialised_ = false;
    bool formShowing_ = false;
    std::optional<int> keptStatus_;
    std::vector<std::weak_ptr<FullScreenAd>> ads_;
    std::vector<std::weak_ptr<BannerView>> banners_;
};

class DesktopAdNetwork final : public ScriptedAdNetwork {
public:
    DesktopAdNetwork();
};

class AdNetworkConsentDialog;

class SimulatedAdNetwork final : public ScriptedAdNetwork {
public:
    static constexpr int LOAD_FRAMES = 15;
    static constexpr int DISMISS_FRAMES = 150;
    // The phone's defaults: loads after LOAD_FRAMES, shown ads end after DISMISS_FRAMES.
    static AdNetworkScript phoneScript();

    SimulatedAdNetwork();
    ~SimulatedAdNetwork() override;
    // The dialog on the stage while the form shows, else none.
    AdNetworkConsentDialog* dialog() const { return dialog_.get(); }

protected:
    std::optional<int> keptConsentStatus() const override;
    void keepConsentStatus(std::optional<int> status) override;
    void writeTcfKeys(const TcfKeys& keys) override;
    void removeTcfKeys() override;
    void presentConsentForm(bool privacyOptions) override;
    void removeConsentForm() override;
    void adMade(FullScreenAd& ad) override;
    void bannerMade(BannerView& view) override;

private:
    std::shared_ptr<AdNetworkConsentDialog> dialog_;
};

class TestAdNetwork final : public ScriptedAdNetwork {
public:
    TestAdNetwork();
    // What the player does in a shown consent form, and when (Never: finishConsentForm by hand).
    std::optional<TcfChoice> formChoice = TcfChoice{};
    Reply formReply = Reply::nextTurn();
    std::shared_ptr<IAppServices> preferences;  // where the TCF keys go; none: nowhere
    long long clockMs = 1700000000000LL;

protected:
    void writeTcfKeys(const TcfKeys& keys) override;
    void removeTcfKeys() override;
    void presentConsentForm(bool privacyOptions) override;
    long long nowMs() const override { return clockMs; }
};

}  // namespace extensions

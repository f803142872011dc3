/*
 * Plays an ad network and its consent platform from a script: a load, show or consent step looks
 * up its scripted outcome and delivers it later as an event through runFor. ScriptedAdNetwork
 * makes the ads and banners, records requests in `calls`, and owns the nested Ump, which reads the
 * script and stores consent through the network's hooks. Ads and banners carry a generation number
 * that voids replies overtaken by a later step. The derived networks differ in script and hooks:
 * the desktop one supports nothing, the simulated phone draws views and keeps consent, and the
 * test one answers the form with a preset choice.
 */
#include "extensions/AdNetwork.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "extensions/AdNetworkConsentDialog.h"
#include "extensions/AdNetworkTestAds.h"
#include "extensions/AppServices.h"
#include "extensions/FormState.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"

namespace extensions {

namespace {

constexpr const char* kLog = "[AdNetwork] ";

bool rewarded(AdFormat f) { return f == AdFormat::RewardedVideo || f == AdFormat::RewardedInterstitial; }

std::string npa(const AdRequest& r) { return r.nonPersonalisedAds ? "npa=1" : "npa=0"; }

// Successful steps go out with errorId 0 and no message. FORM_DISMISSED is used for both a
// finished and a refused form, so a listener has to look at errorId to tell them apart.
void sendConsent(rt::EventDispatcher& target, const char* type, int errorId = 0, const std::string& message = {}) {
    ConsentEvent e(type);
    e.errorId = errorId;
    e.message = message;
    target.dispatchEvent(e);
}

}  // namespace

const char* adFormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::RewardedVideo: return "rewardedVideo";
        case AdFormat::RewardedInterstitial: return "rewardedInterstitial";
        case AdFormat::Banner: return "banner";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new format is added without a name.
    return "interstitial";
}

const char* contentRatingName(MaxAdContentRating r) {
    switch (r) {
        case MaxAdContentRating::G: return "G";
        case MaxAdContentRating::PG: return "PG";
        case MaxAdContentRating::T: return "T";
        case MaxAdContentRating::MA: return "MA";
        // The empty name makes the recorded configuration line read "rating=" with nothing after
        // it.
        case MaxAdContentRating::Unspecified: return "";
    }
    return "";
}

AdFormatScript& AdNetworkScript::format(AdFormat f) {
    switch (f) {
        case AdFormat::Interstitial: return interstitial;
        case AdFormat::RewardedVideo: return rewardedVideo;
        case AdFormat::RewardedInterstitial: return rewardedInterstitial;
        case AdFormat::Banner: return banner;
    }
    return interstitial;
}

// The cast lets both overloads share one switch: the other overload only picks a member and
// changes nothing, and the result goes out const again.
const AdFormatScript& AdNetworkScript::format(AdFormat f) const { return const_cast<AdNetworkScript*>(this)->format(f); }

// ---------------------------------------------------------------- full-screen ads

FullScreenAd::FullScreenAd(AdFormat format, AdFormatScript s, Record record)
    : script(std::move(s)), format_(format), record_(std::move(record)) {}

// The type is a C string, so it is wrapped in a string_view to compare the text and not the
// addresses. The reward fields are filled for REWARD alone.
void FullScreenAd::send(const char* type, int code, const std::string& message) {
    AdEvent e(type);
    e.errorCode = code;
    e.errorMessage = message;
    if (std::string_view(type) == AdEvent::REWARD) {
        e.rewardAmount = script.rewardAmount;
        e.rewardType = script.rewardType;
    }
    dispatchEvent(e);
}

// An ad goes from Idle to Loading, Loaded, Showing and back to Idle. A load in another state than
// Idle is recorded but brings no event, so a loaded ad stays loaded. The scripted throw comes
// before that check, so it happens in whatever state the ad is and leaves the state alone.
void FullScreenAd::load(const AdRequest& request) {
    if (record_) record_(std::string(adFormatName(format_)) + " load " + npa(request));
    if (script.loadThrows) throw std::runtime_error(std::string("the ") + adFormatName(format_) + " could not be loaded");
    if (state_ != State::Idle) return;
    state_ = State::Loading;
    // The reply acts only while this number is current. If a load takes 1, the show takes 2 and
    // the dismissal makes it 3, so a dismissal timer still waiting with 2 finds 3 and does
    // nothing.
    const unsigned gen = ++generation_;
    // The outcome is fixed at the request, while the error code is read from the script when the
    // reply runs; a script changed in between affects only the code.
    const Outcome outcome = script.load.outcome;
    runFor(*this, script.load, [gen, outcome](rt::EventDispatcher& self) {
        auto& ad = static_cast<FullScreenAd&>(self);
        if (ad.generation_ != gen || ad.state_ != State::Loading) return;
        if (outcome == Outcome::Success) {
            // The state changes before the event goes out, so a LOADED listener can call show() at
            // once and an ERROR listener can load again.
            ad.state_ = State::Loaded;
            ad.send(AdEvent::LOADED);
        } else {
            ad.state_ = State::Idle;
            ad.send(AdEvent::ERROR, ad.script.errorCode, "No fill.");
        }
    });
}

void FullScreenAd::show() {
    if (record_) record_(std::string(adFormatName(format_)) + " show");
    // Without a loaded ad the failure arrives on the next turn, not inside this call. State and
    // generation are untouched, so a load in progress still completes.
    if (state_ != State::Loaded) {
        runFor(*this, When::NextTurn, 0, [](rt::EventDispatcher& self) {
            static_cast<FullScreenAd&>(self).send(AdEvent::FAILED_TO_SHOW, AD_ERROR_INTERNAL, "The ad is not ready.");
        });
        return;
    }
    // The state is set at the call and not at the reply, so a second show() meanwhile takes the
    // not-ready branch above and does not start another showing.
    state_ = State::Showing;
    const unsigned gen = ++generation_;
    const Outcome outcome = script.show.outcome;
    runFor(*this, script.show, [gen, outcome](rt::EventDispatcher& self) {
        auto& ad = static_cast<FullScreenAd&>(self);
        if (ad.generation_ != gen || ad.state_ != State::Showing) return;
        if (outcome != Outcome::Success) {
            ad.state_ = State::Idle;
            ad.send(AdEvent::FAILED_TO_SHOW, ad.script.errorCode, "The ad could not be shown.");
            return;
        }
        ad.send(AdEvent::SHOWED);
        // A SHOWED listener may already have dismissed the ad, which raises the generation. The
        // check is therefore repeated here and again after the presenter, or a closed ad would be
        // drawn or given a dismissal timer.
        if (ad.presenter && ad.generation_ == gen) {
            try {
                ad.presenter(ad, true);
            } catch (const std::exception& e) {
                // The ad counts as showing even when drawing failed, so the steps after this still
                // run and the ad can be dismissed as usual.
                rt::log(std::string(kLog) + "the ad could not be drawn: " + e.what());
            }
        }
        // A negative count leaves the ad up until dismiss() is called from elsewhere. Zero or more
        // closes it after that many frames as fully watched, so a rewarded format pays out.
        if (ad.script.dismissFrames >= 0 && ad.generation_ == gen) {
            runFor(ad, When::AfterFrames, ad.script.dismissFrames, [gen](rt::EventDispatcher& s) {
                auto& a = static_cast<FullScreenAd&>(s);
                if (a.generation_ == gen) a.dismiss(true);
            });
        }
    });
}

// State and generation change before anything is called, so a second dismiss() from the presenter
// or a listener returns at once and a waiting timer no longer matches. A rewarded format sends
// REWARD before DISMISSED; dismiss(false) sends DISMISSED alone. The ad is Idle again and needs a
// new load before the next show.
void FullScreenAd::dismiss(bool rewardEarned) {
    if (state_ != State::Showing) return;
    state_ = State::Idle;
    ++generation_;
    if (record_) record_(std::string(adFormatName(format_)) + " dismissed");
    if (presenter) {
        try {
            presenter(*this, false);
        } catch (const std::exception& e) {
            rt::log(std::string(kLog) + "the ad could not be taken away: " + e.what());
        }
    }
    if (rewarded(format_) && rewardEarned) send(AdEvent::REWARD);
    send(AdEvent::DISMISSED);
}

// ---------------------------------------------------------------- banner view

BannerView::BannerView(AdFormatScript s, Record record) : script(std::move(s)), record_(std::move(record)) {}

// Unlike a full-screen ad, a banner lets a new load replace the pending one: two quick loads leave
// the first reply with an old number, and one event goes out. A failed reload does not clear
// loaded_, so a banner that was filled stays filled.
void BannerView::load(const AdRequest& request) {
    if (record_) record_("banner load " + npa(request));
    if (destroyed_) return;
    const unsigned gen = ++generation_;
    const Outcome outcome = script.load.outcome;
    runFor(*this, script.load, [gen, outcome](rt::EventDispatcher& self) {
        auto& b = static_cast<BannerView&>(self);
        if (b.generation_ != gen || b.destroyed_) return;
        AdEvent e(outcome == Outcome::Success ? AdEvent::LOADED : AdEvent::ERROR);
        if (outcome == Outcome::Success) {
            b.loaded_ = true;
            // The view is brought up to date before the event, so a LOADED listener finds it
            // refreshed and the pixel sizes no longer 0.
            if (b.changed) b.changed(b);
        } else {
            e.errorCode = b.script.errorCode;
            e.errorMessage = "No fill.";
        }
        b.dispatchEvent(e);
    });
}

void BannerView::setViewParams(const AdViewParams& p) {
    params_ = p;
    if (changed) changed(*this);
}

// Visibility is kept apart from loading: a show() before the banner is filled is remembered, and
// the `changed` call on a later fill finds visible_ already set.
void BannerView::show() {
    if (record_) record_("banner show");
    if (destroyed_) return;
    visible_ = true;
    if (changed) changed(*this);
}

void BannerView::hide() {
    if (record_) record_("banner hide");
    if (destroyed_) return;
    visible_ = false;
    if (changed) changed(*this);
}

// This is final: nothing clears destroyed_, and later load, show and hide calls are only recorded.
// `changed` runs last, when loaded_ and visible_ are already false, so the drawing side sees the
// end state.
void BannerView::destroy() {
    if (record_) record_("banner destroy");
    if (destroyed_) return;
    destroyed_ = true;
    loaded_ = visible_ = false;
    ++generation_;
    if (changed) changed(*this);
}

// Both sizes are 0 until the first fill, so a layout has to wait for LOADED.
int BannerView::widthInPixels() const {
    if (!loaded_) return 0;
    switch (size_) {
        case AdSize::Banner:
        case AdSize::LargeBanner: return 320;
        case AdSize::MediumRectangle: return 300;
        case AdSize::FullBanner: return 468;
        case AdSize::Leaderboard: return 728;
        // The screen's width, but at least 320: a 411 wide screen gives 411, a 280 wide one gives
        // 320.
        case AdSize::Adaptive: return std::max(320, rt::device().screenWidth);
    }
    return 320;
}

int BannerView::heightInPixels() const {
    if (!loaded_) return 0;
    switch (size_) {
        case AdSize::Banner: return 50;
        case AdSize::LargeBanner: return 100;
        case AdSize::MediumRectangle: return 250;
        case AdSize::FullBanner: return 60;
        case AdSize::Leaderboard: return 90;
        case AdSize::Adaptive:  // 15 % of the screen's height, from 50 to 90 (160 pixels per inch)
            // A height of 480 gives 72; 800 gives 120, cut to 90; 300 gives 45, raised to 50.
            return std::clamp(int(std::lround(rt::device().screenHeight * 0.15)), 50, 90);
    }
    return 50;
}

void BannerView::open() {
    if (!loaded_ || destroyed_) return;
    dispatchEvent(AdEvent(AdEvent::OPENED));
}

// Whether the banner is open is not tracked, so close() without an open() before it still sends
// CLOSED.
void BannerView::close() {
    if (!loaded_ || destroyed_) return;
    dispatchEvent(AdEvent(AdEvent::CLOSED));
}

// ---------------------------------------------------------------- consent platform

class ScriptedAdNetwork::Ump final : public UserMessagingPlatform {
public:
    // The network passes itself in while it is still being constructed, so this may only store the
    // reference and must not call through it.
    explicit Ump(ScriptedAdNetwork& net) : net_(net) {}

    bool isSupported() const override { return net_.script.supported && net_.script.consent.supported; }

    void requestConsentInfoUpdate(const ConsentRequestParameters& params) override {
        net_.calls.push_back(std::string("consent update underAgeOfConsent=") + (params.tagForUnderAgeOfConsent ? "1" : "0"));
        if (!isSupported()) {
            runFor(*this, When::NextTurn, 0, [](rt::EventDispatcher& self) {
                sendConsent(self, ConsentEvent::INFO_UPDATE_FAILURE, 1, "The consent platform is not supported.");
            });
            return;
        }
        const Outcome outcome = net_.script.consent.update.outcome;
        runFor(*this, net_.script.consent.update, [outcome](rt::EventDispatcher& self) {
            auto& u = static_cast<Ump&>(self);
            const ConsentScript& cs = u.net_.script.consent;
            if (outcome != Outcome::Success) {
                sendConsent(self, ConsentEvent::INFO_UPDATE_FAILURE, cs.updateErrorId, cs.updateErrorMessage);
                return;
            }
            u.updated_ = true;
            const int fallback = cs.gdprApplies ? ConsentStatus::REQUIRED : ConsentStatus::NOT_REQUIRED;
            // The scripted status wins, then the one kept earlier, then the default from
            // gdprApplies. With nothing scripted, a kept OBTAINED therefore stays OBTAINED even
            // where GDPR applies, and the player is not asked again.
            u.status_ = cs.status.value_or(u.net_.keptConsentStatus().value_or(fallback));
            auto key = AdNetworkTcf::gdprAppliesKey(cs.gdprApplies);
            // The key is written before the success event, so a listener can already read it.
            u.net_.writeTcfKeys({key});
            sendConsent(self, ConsentEvent::INFO_UPDATE_SUCCESS);
        });
    }

    // Until an update has succeeded the kept status answers, so canRequestAds() can be true right
    // after the start for a player who consented in an earlier run.
    int consentStatus() const override {
        if (!isSupported()) return ConsentStatus::UNKNOWN;
        return updated_ ? status_ : net_.keptConsentStatus().value_or(ConsentStatus::UNKNOWN);
    }

    // A kept status does not set updated_, so a new run needs a successful
    // requestConsentInfoUpdate() before a form can be loaded. The privacy options status below
    // stays UNKNOWN for the same reason.
    bool isConsentFormAvailable() const override {
        return isSupported() && updated_ && net_.script.consent.formAvailable && net_.script.consent.gdprApplies;
    }

    bool canRequestAds() const override {
        const int s = consentStatus();
        return s == ConsentStatus::OBTAINED || s == ConsentStatus::NOT_REQUIRED;
    }

    bool gdprApplies() const override { return isSupported() && net_.script.consent.gdprApplies; }

    int privacyOptionsRequirementStatus() const override {
        if (!isSupported() || !updated_) return PrivacyOptionsRequirement::UNKNOWN;
        return gdprApplies() ? PrivacyOptionsRequirement::REQUIRED : PrivacyOptionsRequirement::NOT_REQUIRED;
    }

    void loadConsentForm() override {
        net_.calls.push_back("consent loadForm");
        if (!isConsentFormAvailable()) {
            runFor(*this, When::NextTurn, 0, [](rt::EventDispatcher& self) {
                sendConsent(self, ConsentEvent::FORM_LOAD_FAILURE, 3, "No available form can be built.");
            });
            return;
        }
        const Outcome outcome = net_.script.consent.formLoad.outcome;
        runFor(*this, net_.script.consent.formLoad, [outcome](rt::EventDispatcher& self) {
            auto& u = static_cast<Ump&>(self);
            if (outcome != Outcome::Success) {
                sendConsent(self, ConsentEvent::FORM_LOAD_FAILURE, 1, "The form could not be loaded.");
                return;
            }
            u.formLoaded_ = true;
            sendConsent(self, ConsentEvent::FORM_LOAD_SUCCESS);
        });
    }

    // The order is update, loadConsentForm(), then this call. A refusal also ends in
    // FORM_DISMISSED, with errorId 1, so a caller that waits for the dismissal gets its answer on
    // that path too.
    void showConsentForm() override {
        net_.calls.push_back("consent showForm");
        if (!formLoaded_ || net_.formShowing_) {
            dismissWithError("The form is not loaded or already showing.");
            return;
        }
        formLoaded_ = false;  // a loaded form shows once
        // Set before the form is presented and cleared in finishConsentForm(). The privacy options
        // form shares the flag, so only one of the two can be up.
        net_.formShowing_ = true;
        net_.presentConsentForm(false);
    }

    // No load step is needed here, and formLoaded_ is neither read nor used up.
    void showPrivacyOptionsForm() override {
        net_.calls.push_back("consent showPrivacyOptionsForm");
        if (privacyOptionsRequirementStatus() != PrivacyOptionsRequirement::REQUIRED || net_.formShowing_) {
            dismissWithError("Privacy options are not required.");
            return;
        }
        net_.formShowing_ = true;
        net_.presentConsentForm(true);
    }

    // The kept status has to go along with the one in memory: with updated_ false, consentStatus()
    // would otherwise fall back to the kept value and still report the old consent.
    void reset() override {
        net_.calls.push_back("consent reset");
        updated_ = formLoaded_ = false;
        status_ = ConsentStatus::UNKNOWN;
        net_.keepConsentStatus(std::nullopt);
        net_.removeTcfKeys();
    }

    // Setting updated_ makes consentStatus() answer from status_ straight away, without a further
    // update.
    void obtained() {
        updated_ = true;
        status_ = ConsentStatus::OBTAINED;
    }

private:
    void dismissWithError(std::string message) {
        runFor(*this, When::NextTurn, 0, [message](rt::EventDispatcher& self) {
            sendConsent(self, ConsentEvent::FORM_DISMISSED, 1, message);
        });
    }

    ScriptedAdNetwork& net_;
    bool updated_ = false;
    bool formLoaded_ = false;
    int status_ = ConsentStatus::UNKNOWN;
};

// ---------------------------------------------------------------- the network

ScriptedAdNetwork::ScriptedAdNetwork(AdNetworkScript s) : script(std::move(s)), ump_(std::make_shared<Ump>(*this)) {}

ScriptedAdNetwork::~ScriptedAdNetwork() = default;

UserMessagingPlatform& ScriptedAdNetwork::ump() { return *ump_; }

void ScriptedAdNetwork::setup(const std::string& platform) { calls.push_back("setup " + platform); }

void ScriptedAdNetwork::initialise() {
    calls.push_back("initialise");
    // Without support the call is recorded but no event follows, so a caller must not wait for
    // INITIALISED_EVENT in that case.
    if (!script.supported) return;
    runFor(*this, script.initialise, [](rt::EventDispatcher& self) {
        auto& n = static_cast<ScriptedAdNetwork&>(self);
        n.initialised_ = true;
        n.dispatchEvent(rt::Event(INITIALISED_EVENT));
    });
}

bool ScriptedAdNetwork::supports(AdFormat format) const { return script.supported && script.format(format).supported; }

// The weak pointer keeps an ad that outlives the network from holding it or writing into it; such
// lines are dropped. weak_from_this() is empty until a shared_ptr owns the network, so nothing
// made in a constructor would be recorded.
FullScreenAd::Record ScriptedAdNetwork::recorder() {
    std::weak_ptr<rt::EventDispatcher> weak = weak_from_this();
    return [weak](const std::string& line) {
        if (auto self = weak.lock()) static_cast<ScriptedAdNetwork&>(*self).calls.push_back(line);
    };
}

// The caller owns the ad, and nullptr means the format is not supported. The script is copied in,
// so later changes to the network's script reach only ads made afterwards. adMade() runs before
// the ad is handed out, so its presenter is in place by the first show().
std::shared_ptr<FullScreenAd> ScriptedAdNetwork::makeAd(AdFormat format) {
    calls.push_back(std::string("create ") + adFormatName(format));
    if (!supports(format)) return nullptr;
    auto ad = std::make_shared<FullScreenAd>(format, script.format(format), recorder());
    adMade(*ad);
    std::erase_if(ads_, [](const std::weak_ptr<FullScreenAd>& w) { return w.expired(); });
    ads_.push_back(ad);
    return ad;
}

std::shared_ptr<BannerView> ScriptedAdNetwork::createBannerView() {
    calls.push_back("create banner");
    if (!supports(AdFormat::Banner)) return nullptr;
    auto view = std::make_shared<BannerView>(script.banner, recorder());
    bannerMade(*view);
    // The list holds weak pointers and does not keep banners alive; expired ones are swept
    // whenever a new banner is made.
    std::erase_if(banners_, [](const std::weak_ptr<BannerView>& w) { return w.expired(); });
    banners_.push_back(view);
    return view;
}

std::vector<std::shared_ptr<FullScreenAd>> ScriptedAdNetwork::fullScreenAds() const {
    std::vector<std::shared_ptr<FullScreenAd>> out;
    for (auto& w : ads_)
        if (auto a = w.lock()) out.push_back(a);
    return out;
}

std::vector<std::shared_ptr<BannerView>> ScriptedAdNetwork::bannerViews() const {
    std::vector<std::shared_ptr<BannerView>> out;
    for (auto& w : banners_)
        if (auto b = w.lock()) out.push_back(b);
    return out;
}

void ScriptedAdNetwork::setRequestConfiguration(const RequestConfiguration& c) {
    std::string line = std::string("configuration rating=") + contentRatingName(c.maxAdContentRating);
    // The two tags are optional and appear only when set, so an unset tag can be told from one set
    // to 0.
    if (c.tagForUnderAgeOfConsent) line += std::string(" underAgeOfConsent=") + (*c.tagForUnderAgeOfConsent ? "1" : "0");
    if (c.tagForChildDirectedTreatment) line += std::string(" childDirected=") + (*c.tagForChildDirectedTreatment ? "1" : "0");
    line += " testDevices=" + std::to_string(c.testDeviceIds.size());
    calls.push_back(line);
    config_ = c;
}

// Ends either kind of form; the guard ignores a second answer. Whatever was chosen, the status
// becomes OBTAINED: it says the question was answered, while the purposes in the keys say what was
// agreed to. Status and keys are stored before FORM_DISMISSED, which goes out on the next turn, so
// its listener reads the new values.
void ScriptedAdNetwork::finishConsentForm(const ConsentFormResult& result) {
    if (!formShowing_) return;
    formShowing_ = false;
    removeConsentForm();
    ump_->obtained();
    keepConsentStatus(ConsentStatus::OBTAINED);
    const TcfKeys keys = AdNetworkTcf::keysFor(result.choice, nowMs());
    writeTcfKeys(keys);
    calls.push_back("consent form done purposes=" + AdNetworkTcf::purposeConsents(result.choice));
    rt::log(std::string(kLog) + "consent form closed; purposes " + AdNetworkTcf::purposeConsents(result.choice));
    runFor(*ump_, When::NextTurn, 0, [](rt::EventDispatcher& self) { sendConsent(self, ConsentEvent::FORM_DISMISSED); });
}

long long ScriptedAdNetwork::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------- desktop form

DesktopAdNetwork::DesktopAdNetwork() : ScriptedAdNetwork([] {
    AdNetworkScript s;
    s.supported = false;
    s.consent.supported = false;
    for (AdFormat f : {AdFormat::Interstitial, AdFormat::RewardedVideo, AdFormat::RewardedInterstitial, AdFormat::Banner})
        s.format(f).supported = false;
    return s;
}()) {}

// ---------------------------------------------------------------- simulated phone

AdNetworkScript SimulatedAdNetwork::phoneScript() {
    AdNetworkScript s;
    s.initialise = Reply::afterFrames(2);
    for (AdFormat f : {AdFormat::Interstitial, AdFormat::RewardedVideo, AdFormat::RewardedInterstitial, AdFormat::Banner}) {
        s.format(f).load = Reply::afterFrames(LOAD_FRAMES);
        s.format(f).dismissFrames = DISMISS_FRAMES;
    }
    s.consent.update = Reply::afterFrames(3);
    s.consent.formLoad = Reply::afterFrames(2);
    return s;
}

SimulatedAdNetwork::SimulatedAdNetwork() : ScriptedAdNetwork(phoneScript()) {}

// The stage holds the dialog as a child, so dropping dialog_ alone would leave an open form on
// screen after the network is gone.
SimulatedAdNetwork::~SimulatedAdNetwork() {
    if (dialog_ && dialog_->parent()) dialog_->parent()->removeChild(dialog_.get());
}

std::optional<int> SimulatedAdNetwork::keptConsentStatus() const {
    auto status = FormState("adNetwork").whole("consentStatus");
    // A number outside the range counts as nothing kept, so the next update falls back to the
    // default from gdprApplies.
    if (status && (*status < ConsentStatus::UNKNOWN || *status > ConsentStatus::OBTAINED)) return std::nullopt;  // not ours
    return status;
}

void SimulatedAdNetwork::keepConsentStatus(std::optional<int> status) {
    FormState state("adNetwork");
    if (status) state.set("consentStatus", *status);
    else state.remove("consentStatus");
}

void SimulatedAdNetwork::writeTcfKeys(const TcfKeys& keys) {
    SimulatedAppServices::writeDefaults(keys);
}

void SimulatedAdNetwork::removeTcfKeys() {
    SimulatedAppServices::removeDefaults(AdNetworkTcf::allKeys());
}

void SimulatedAdNetwork::presentConsentForm(bool privacyOptions) {
    std::weak_ptr<rt::EventDispatcher> weak = weak_from_this();
    // The button handler holds the network weakly: a choice made after the network is gone does
    // nothing, and the dialog does not keep its owner alive.
    dialog_ = AdNetworkConsentDialog::make("tardimo", privacyOptions, [weak](const TcfChoice& choice) {
        if (auto self = weak.lock()) static_cast<SimulatedAdNetwork&>(*self).finishConsentForm({choice});
    });
    rt::stage().addChild(dialog_);
    rt::log(std::string(kLog) + (privacyOptions ? "privacy options form shown" : "consent form shown"));
}

void SimulatedAdNetwork::removeConsentForm() {
    if (!dialog_) return;
    // The dialog's own button handler is running: let it go once that has returned.
    std::shared_ptr<AdNetworkConsentDialog> dialog = std::move(dialog_);
    if (dialog->parent()) dialog->parent()->removeChild(dialog.get());
    // The callback does no work; its captured pointer is what matters, since it keeps the dialog
    // alive until the timer has fired.
    rt::setTimeout([dialog]() {}, 0);
}

void SimulatedAdNetwork::adMade(FullScreenAd& ad) {
    ad.presenter = [](FullScreenAd& shown, bool showing) {
        if (showing) TestInterstitialView::present(shown);
        else TestInterstitialView::removeFor(shown);
    };
}

void SimulatedAdNetwork::bannerMade(BannerView& view) {
    view.changed = [](BannerView& v) { TestBannerView::update(v); };
}

// ---------------------------------------------------------------- test form

TestAdNetwork::TestAdNetwork() : ScriptedAdNetwork(AdNetworkScript{}) {}

void TestAdNetwork::writeTcfKeys(const TcfKeys& keys) {
    if (!preferences) return;
    // A value holds either an int or a string, and each goes to the matching setter so that it is
    // read back with its type.
    for (const auto& [key, value] : keys) {
        if (auto* i = std::get_if<int>(&value)) preferences->setInt(key, *i);
        else preferences->setString(key, std::get<std::string>(value));
    }
}

void TestAdNetwork::removeTcfKeys() {
    if (!preferences) return;
    for (const auto& key : AdNetworkTcf::allKeys()) preferences->remove(key);
}

void TestAdNetwork::presentConsentForm(bool) {
    // Without a preset choice the form stays open: formShowing_ remains true, and further forms
    // are refused until finishConsentForm() is called directly.
    if (!formChoice) return;
    // The choice is copied now, so changing formChoice before the reply runs does not alter this
    // answer.
    const TcfChoice choice = *formChoice;
    runFor(*this, formReply, [choice](rt::EventDispatcher& self) { static_cast<TestAdNetwork&>(self).finishConsentForm({choice}); });
}

}  // namespace extensions

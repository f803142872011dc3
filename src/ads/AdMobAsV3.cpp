/*
 * Runs AdMob interstitials, a banner and rewarded ads for the app, and reports their progress as
 * events dispatched on the object itself. Construction picks the unit ids and waits for consent if
 * needed; the network is then initialised, and its answer creates the ad objects and starts the
 * first loads. An interstitial goes from load request through a polling timer to the show call,
 * optionally behind a loading screen, and the network's callbacks then cover the stage, fade it
 * back and preload the next ad. showAds and deactivateMode follow the app's lifecycle and gate
 * most requests. One timer serves both the interstitial wait and the delayed banner removal, so
 * starting either cancels the other.
 */
#include "ads/AdMobAsV3.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "extensions/Extensions.h"
#include "library/AdSymbols.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/BuildSettings.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/TextField.h"
#include "runtime/Tween.h"
#include "runtime/Value.h"
#include "startup/BootUp.h"

namespace ads {

using extensions::AdEvent;
using extensions::AdFormat;

// Shared by all instances. showNow adds one per interstitial shown, and loadInterstitialAd adds
// one when a load with autoDisplay is accepted.
int AdMobAsV3::interstialShowedUp = 0;
// The limit is tested with >=: at a count of 7 a load still goes through, at 8 it is answered with
// FAILED_LOAD.
int AdMobAsV3::interstialShowedUpMax = 8;
// Read once, when initialisedHandler copies it to _overwriteMode, so it must be set before the
// network reports back. When true, the reward id is served by a rewarded interstitial instead of a
// rewarded video.
bool AdMobAsV3::rewardOverwriteByInterstitial = false;

namespace {

// A function-local static, so the flag is set up on first use and does not depend on the
// initialisation order of other static objects.
bool& initFlag() {
    static bool init = false;
    return init;
}

void trace(const std::string& line) { rt::log("[AdMob] " + line); }

const char* truth(bool b) { return b ? "true" : "false"; }

// Turns a throwing instance() into a null pointer. Callers must therefore test the result, and
// they go on with defaults when it is null.
startup::BootUp* bootUp() {
    try {
        return &startup::BootUp::instance();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Matches "iOS" anywhere in the text, case included; any other manufacturer gets the Android ids.
bool containsIos(const std::string& manufacturer) { return manufacturer.find("iOS") != std::string::npos; }

void send(rt::EventDispatcher& d, const char* type) { d.dispatchEvent(rt::Event(type)); }

}  // namespace

// True as soon as a constructor has started. It does not say that the network is supported or has
// finished initialising.
bool AdMobAsV3::isInit() { return initFlag(); }

// Puts back the shared statics only; the state of existing objects stays as it is. The 8 has to
// match the initial value of interstialShowedUpMax above.
void AdMobAsV3::resetForTests() {
    interstialShowedUp = 0;
    interstialShowedUpMax = 8;
    rewardOverwriteByInterstitial = false;
    initFlag() = false;
}

// ---------------------------------------------------------------- construction

AdMobAsV3::AdMobAsV3(rt::Stage& stage, std::string androidBannerId, std::string androidInterstitialId,
                     std::string iosBannerId, std::string iosInterstitialId, int /*stageWidth*/, int /*stageHeight*/,
                     bool /*isChildDirected*/, bool testEnabled, bool preloadInterstital, std::string ios_app_id,
                     std::string androidRewardId, std::string iosRewardId, std::string androidRewardIntId,
                     std::string iosRewardIntId) {
    // The stage is reached through lock() later on, so each use has to cope with a stage that is
    // gone. The size is a snapshot: the loading screen and banner strips are laid out with it,
    // while the black transition shape reads the live size.
    _stage = std::static_pointer_cast<rt::Stage>(stage.self());
    _stageWidth = stage.stageWidth();
    _stageHeight = stage.stageHeight();
    initFlag() = true;

    const bool ios = containsIos(rt::device().manufacturer);
    // Test mode wins over the platform choice and replaces all four ids, including ones passed in
    // empty. Otherwise the ids of one platform are taken and the other set is ignored.
    if (testEnabled) {
        const rt::AdUnitIds& sample = rt::adNetworkSampleUnits(ios);
        _interstitialId = sample.interstitial;
        _bannerId = sample.banner;
        _rewardId = sample.rewarded;
        _rewardIntId = sample.rewardedInterstitial;
    } else if (ios) {
        _interstitialId = std::move(iosInterstitialId);
        _bannerId = std::move(iosBannerId);
        _rewardId = std::move(iosRewardId);
        _rewardIntId = std::move(iosRewardIntId);
    } else {
        _interstitialId = std::move(androidInterstitialId);
        _bannerId = std::move(androidBannerId);
        _rewardId = std::move(androidRewardId);
        _rewardIntId = std::move(androidRewardIntId);
    }

    _iosAppId = std::move(ios_app_id);
    _preloadInterstitial = preloadInterstital;
    // Ads can work without the device capabilities, so a failure here must not end the
    // construction.
    try {
        extensions::deviceCapabilities()->init();
    } catch (const std::exception&) {
    }
    adIsVisible = true;
    // An empty shape until onBannerReceived replaces it with one drawn to the banner's size.
    _subBanner = std::make_shared<rt::Shape>();
    _subBanner->name = "subBanner";

    // adNetwork() may give null, so _supported covers both a missing and an unsupported network.
    // The interstitial and reward methods test _supported before they touch _network. On this
    // early return no consent listener is registered and initAdmob never runs from here.
    _network = extensions::adNetwork();
    _supported = _network && _network->isSupported();
    if (!_supported) {
        trace("AdMob is not supported on this platform.");
        return;
    }
    _network->setup(extensions::IAdNetwork::PLATFORM_ADMOB);

    startup::BootUp* boot = bootUp();
    if (!boot) boot = startup::BootUp::init().get();
    // When consent is already settled there is no event left to wait for, so initialisation starts
    // at once. Otherwise _listeningConsent records the subscription, and initAdmob uses it to know
    // that there is one to remove.
    if (boot->isInit()) {
        initAdmob();
    } else {
        _listeningConsent = true;
        boot->on(startup::BootUp::CONSENT_ACQUIRE, this, &AdMobAsV3::onConsentAcquire);
    }
}

// Pending timeouts capture this, so they are cancelled first. Handles already pushed out of
// _delays cannot be cancelled here; the isAlive test in later() covers those. A preloader hold
// still open is released, since no dismiss callback will do it any more.
AdMobAsV3::~AdMobAsV3() {
    for (unsigned id : _delays) rt::clearTimeout(id);
    if (timer) {
        timer->removeAllListeners();
        timer->stop();
    }
    if (_preloaderRelease) _preloaderRelease();
}

bool AdMobAsV3::isSupported() const { return _supported; }

void AdMobAsV3::onConsentAcquire(rt::Event&) { initAdmob(); }

// Reached either straight from the constructor or through CONSENT_ACQUIRE. Without a BootUp the
// IBA value is logged as true, in line with buildAdRequest, which then serves normal ads.
void AdMobAsV3::initAdmob() {
    startup::BootUp* boot = bootUp();
    trace(std::string("consent acquired with IBA value : ") + truth(boot ? boot->isIBA() : true));
    if (_listeningConsent && boot) boot->off(startup::BootUp::CONSENT_ACQUIRE, this, &AdMobAsV3::onConsentAcquire);
    _listeningConsent = false;
    trace("Init AdMob...");
    // Subscribed before initialise() so that an answer given during that call is not missed.
    _network->on(extensions::IAdNetwork::INITIALISED_EVENT, this, &AdMobAsV3::initialisedHandler);
    _network->initialise();
    // Guards against registering the lifecycle listeners a second time if this method runs again.
    if (!_lifecycle) {
        _lifecycle = true;
        auto& app = rt::NativeApplication::instance();
        app.on(rt::Event::DEACTIVATE, this, &AdMobAsV3::onDeactivate);
        app.on(rt::Event::EXITING, this, &AdMobAsV3::onExiting);
        app.on(rt::Event::ACTIVATE, this, &AdMobAsV3::onActivate);
    }
}

void AdMobAsV3::initialisedHandler(rt::Event&) {
    _network->off(extensions::IAdNetwork::INITIALISED_EVENT, this, &AdMobAsV3::initialisedHandler);
    // The reward mode is fixed here for this object. It decides below which ad objects are made,
    // and later which of them the reward methods load and show.
    _overwriteMode = rewardOverwriteByInterstitial;
    const bool interstitialSupport = _network->supports(AdFormat::Interstitial);
    trace(std::string("initialisedHandler() called [interstitial support] : ") + truth(interstitialSupport) +
          " id: " + _interstitialId);
    // The assignment inside the condition also catches a null result. interstitial then stays
    // null, and loadInterstitialAd answers with FAILED_LOAD.
    if (interstitialSupport && (interstitial = _network->createInterstitialAd())) {
        interstitial->setAdUnitId(_interstitialId);
        interstitial->on(AdEvent::LOADED, this, &AdMobAsV3::onInterstitialLoaded);
        interstitial->on(AdEvent::FAILED_TO_SHOW, this, &AdMobAsV3::onFailedReceiveAd);
        interstitial->on(AdEvent::SHOWED, this, &AdMobAsV3::onScreenPresented);
        interstitial->on(AdEvent::DISMISSED, this, &AdMobAsV3::onScreenDismissed);
        // These arguments select the load-only path: the ad is fetched and kept, with no wait
        // timer and no display.
        if (_preloadInterstitial) {
            trace("preloading interstitial");
            loadInterstitialAd(false, 0, true);
        }
    }

    // Rewarded video.
    if (!_rewardId.empty() && !_overwriteMode && _network->supports(AdFormat::RewardedVideo)) {
        if ((rewardedVideoAd = _network->createRewardedVideoAd())) {
            rewardedVideoAd->setAdUnitId(_rewardId);
            trace("constructor() init Reward Video Ad");
            rewardVideoLoadNewOne();
            listenRewardUnit(*rewardedVideoAd);
        }
    }

    // Banner view: made now, loaded by showAdTop / showAdBottom.
    if (!_bannerId.empty()) {
        // The view is created without loading anything. With an empty banner id it is never made,
        // and showBanner refuses for the same reason.
        if ((adView = _network->createBannerView())) {
            adView->setAdSize(extensions::AdSize::Adaptive);
            adView->setAdUnitId(_bannerId);
        }
    }

    // Rewarded interstitial.
    if (_overwriteMode && !_rewardId.empty() && _network->supports(AdFormat::RewardedInterstitial)) {
        // In overwrite mode the rewarded interstitial takes the place of the video: it uses
        // _rewardId, is loaded by rewardVideoLoadNewOne and shares the video's handlers through
        // listenRewardUnit. The next branch uses the same member for a unit of its own, so the two
        // roles exclude each other.
        if ((rewardedInterstitialAd = _network->createRewardedInterstitialAd())) {
            rewardedInterstitialAd->setAdUnitId(_rewardId);
            trace("constructor() init Reward Interstitial Ad with same callback than Reward Video Ads with id " + _rewardId);
            rewardVideoLoadNewOne();
            listenRewardUnit(*rewardedInterstitialAd);
            rewardedInterstitialAd->on(AdEvent::ERROR, this, &AdMobAsV3::onRewardIntFailed);
        }
    } else if (!_overwriteMode && !_rewardIntId.empty() && _network->supports(AdFormat::RewardedInterstitial)) {
        // Here the ad runs beside the rewarded video with its own id, its own loaded flag and its
        // own REWARDED_INT events, so listeners can tell the two units apart.
        if ((rewardedInterstitialAd = _network->createRewardedInterstitialAd())) {
            rewardedInterstitialAd->setAdUnitId(_rewardIntId);
            trace("constructor() init Reward Interstitial Ad Normally");
            rewardIntLoadNewOne();
            auto& ad = *rewardedInterstitialAd;
            ad.on(AdEvent::LOADED, this, &AdMobAsV3::onRewardIntLoaded);
            ad.on(AdEvent::FAILED_TO_SHOW, this, &AdMobAsV3::onRewardIntFailed);
            ad.on(AdEvent::ERROR, this, &AdMobAsV3::onRewardIntError);
            ad.on(AdEvent::SHOWED, this, &AdMobAsV3::onRewardIntShow);
            ad.on(AdEvent::DISMISSED, this, &AdMobAsV3::onRewardIntDismissed);
            ad.on(AdEvent::REWARD, this, &AdMobAsV3::onRewardInt);
        }
    }
}

// ---------------------------------------------------------------- lifecycle

void AdMobAsV3::onDeactivate(rt::Event&) {
    trace("onDeactivate AdMob");
    // Blocks new requests while the app is in the background. deactivateMode records the reason,
    // which lets a refused preload be made up later and a running wait be extended.
    showAds = false;
    deactivateMode = true;
}

void AdMobAsV3::onExiting(rt::Event&) {
    trace("onExiting AdMob");
    // deactivateMode is left as it was, so exiting alone does not mark a refused preload for
    // later.
    showAds = false;
}

void AdMobAsV3::onActivate(rt::Event&) {
    trace("onActivate AdMob");
    // Starts the quiet period after a return to the app: interstitialAllowedNow and showRewardAd
    // refuse to show anything until their delay has passed since this moment.
    _timerLastActivate = rt::getTimer();
    showAds = true;
    deactivateMode = false;
    // A wait still running on return is given up, with the same two events as a wait that ran out.
    // The timer is dropped before they are sent, so a listener may start a new request without
    // losing its timer.
    if (timer && timer->running()) {
        dropWaitTimer();
        send(*this, FAILED_LOAD);
        send(*this, TIMER_ENDED);
    }
    // Makes up the preload that was refused in the background. It has to come after showAds is set
    // to true, or it would be refused again.
    if (_preloadPending) {
        _preloadPending = false;
        loadInterstitialAd(false, 0, true);
    }
    send(*this, ACTIVATE_ON);
}

// Removes the listeners before stopping, so no handler of this object hears from the old timer.
// timer is null afterwards; does nothing when there is none.
void AdMobAsV3::dropWaitTimer() {
    if (!timer) return;
    timer->removeAllListeners();
    timer->stop();
    timer.reset();
}

// ---------------------------------------------------------------- requests

extensions::AdRequest AdMobAsV3::buildAdRequest() {
    using extensions::MaxAdContentRating;
    startup::BootUp* boot = bootUp();
    // An empty rating, or no BootUp at all, keeps the rating used last.
    const std::string consentRating = boot ? boot->getContentRating() : std::string();
    if (!consentRating.empty() && consentRating != _contentRating) _contentRating = consentRating;

    // Only these four exact spellings count; any other text ends up as Unspecified. The stored
    // text is then rewritten from the chosen value, so _contentRating and the rating sent stay in
    // step.
    MaxAdContentRating rating = MaxAdContentRating::Unspecified;
    if (_contentRating == "T") rating = MaxAdContentRating::T;
    else if (_contentRating == "PG") rating = MaxAdContentRating::PG;
    else if (_contentRating == "G") rating = MaxAdContentRating::G;
    else if (_contentRating == "MA") rating = MaxAdContentRating::MA;
    _contentRating = extensions::contentRatingName(rating);
    trace("Content Rating : " + _contentRating);

    // Starts from the network's own configuration, so settings that are not handled here carry
    // over.
    extensions::RequestConfiguration config = _network->requestConfiguration();
    config.maxAdContentRating = rating;
    bool nonPersonalised = false;
    // The first matching case wins, so the order matters: if both isCoppaEU and isCoppa hold, only
    // the under-age tag is set in this pass. The last test asks for non-personalised ads when IBA
    // is off and the funding choice is absent or skipped. With IBA off, a funding choice present
    // and not skipped, normal ads are requested. Without a BootUp every test fails and normal ads
    // are requested too.
    if (boot && boot->isCoppaEU()) {
        config.tagForUnderAgeOfConsent = true;
        trace("tag for under age for consent ads served");
    } else if (boot && boot->isCoppa()) {
        config.tagForChildDirectedTreatment = true;
        trace("child directed ads served for USA");
    } else if (boot && boot->isCoppaWR()) {
        nonPersonalised = true;
        trace("NPA served for world");
    } else if (boot && !boot->isIBA() && (!boot->isFundingChoice() || boot->isSkipFundingChoice())) {
        nonPersonalised = true;
        trace("NPA Old Consent Setup");
    } else {
        trace("normal ads served");
    }
    config.testDeviceIds = rt::buildSettings().testDeviceIds;
    // Rating, tags and test devices travel in the network's configuration and only the
    // personalisation flag in the request, so the configuration is set before the request is
    // handed out.
    _network->setRequestConfiguration(config);
    return extensions::AdRequestBuilder().nonPersonalisedAds(nonPersonalised).build();
}

// The final gate before an interstitial is shown. The comparison is strict: exactly
// ACTIVATE_TIME_DELAY after a return to the app is still too early.
bool AdMobAsV3::interstitialAllowedNow() const {
    return interstitial && interstitial->isLoaded() && showAds && rt::getTimer() - _timerLastActivate > ACTIVATE_TIME_DELAY;
}

// ---------------------------------------------------------------- interstitial loads

void AdMobAsV3::loadInterstitialAd(bool autoDisplay, int maxDelaySecond, bool preload) {
    // A request refused here gets no event at all. Just a preload refused while in the background
    // is remembered, and onActivate repeats it.
    if (!showAds) {
        trace("show ads false");
        if (!autoDisplay && preload && deactivateMode) _preloadPending = true;
        return;
    }
    // _supported comes first because _network may be null when it is false.
    if (!_supported || !_network->supports(AdFormat::Interstitial) || !interstitial) {
        trace("Interstitials Ad not supported");
        send(*this, FAILED_LOAD);
        return;
    }
    // The limit holds for preloads too, so once it is reached the preload after a dismissed ad
    // also ends in FAILED_LOAD.
    if (interstialShowedUp >= interstialShowedUpMax) {
        trace("reached Maximum Interstitial Limit");
        send(*this, FAILED_LOAD);
        return;
    }
    // Preload: fetches an ad unless one is waiting, and starts no timer. Success is not announced
    // to listeners; a later request finds the ad through isInterstitialReady.
    if (!autoDisplay && preload) {
        if (!isInterstitialReady()) {
            try {
                interstitial->load(buildAdRequest());
                trace("preloading ad load interstitial");
            } catch (const std::exception& e) {
                trace(std::string("error preloading ad load interstitial , error : ") + e.what());
                send(*this, FAILED_LOAD);
            }
        } else {
            trace("preloading ad load interstitial already ready");
        }
        return;
    }
    // Load and then show: the timer started below polls for the ad. A previous wait is dropped
    // first so that two timers never compete for one interstitial.
    if (!autoDisplay) {
        dropWaitTimer();
        if (!isInterstitialReady()) {
            try {
                interstitial->load(buildAdRequest());
            } catch (const std::exception& e) {
                trace(std::string("error to load interstitial, error : ") + e.what());
                send(*this, FAILED_LOAD);
                return;
            }
            // One tick per second, at most maxDelaySecond of them. With 5, the ad is looked for
            // after 1, 2, 3, 4 and 5 seconds, and then TIMER_COMPLETE reports failure. A zero or
            // negative delay becomes a repeat count of 0.
            timer = std::make_shared<rt::Timer>(1000, maxDelaySecond > 0 ? maxDelaySecond : 0);
            trace("load interstitial");
        } else {
            trace("interstitial ready");
            // The ad is already there, so a single tick after three seconds leads to the show
            // call.
            timer = std::make_shared<rt::Timer>(3000, 1);
        }
        timer->on(rt::TimerEvent::TIMER, this, &AdMobAsV3::timerHandlerEndShowInterstitial);
        timer->on(rt::TimerEvent::TIMER_COMPLETE, this, &AdMobAsV3::timerHandlerEndShowInterstitialStopped);
        timer->start();
        return;
    }
    try {
        // Loads without a wait timer. The count rises as soon as load() returns, so a load that
        // throws does not use up the limit.
        interstitial->load(buildAdRequest());
        ++interstialShowedUp;
    } catch (const std::exception& e) {
        trace(std::string("error to load interstitial, error : ") + e.what());
        send(*this, FAILED_LOAD);
    }
}

// Looks at each tick whether the ad has arrived. On success the timer goes before the show call,
// and its TIMER_COMPLETE listener with it, so a successful wait does not also report a timeout.
void AdMobAsV3::timerHandlerEndShowInterstitial(rt::TimerEvent&) {
    if (interstitial && interstitial->isLoaded() && showAds) {
        dropWaitTimer();
        showInterstitialAd();
        trace("timer interstitial stopped");
    } else if (!showAds && deactivateMode) {
        trace("timer is extended");
        // Ticks in the background should not use up the wait, so each adds one repeat: a count of
        // 5 becomes 6 and the remaining ticks stay the same. A count of 0 is left alone.
        if (timer && timer->repeatCount > 0) ++timer->repeatCount;
    } else {
        trace("timer interstitial not ready");
    }
}

// The wait ran out. The timer is dropped before the events, so a listener may start a new request
// from its handler.
void AdMobAsV3::timerHandlerEndShowInterstitialStopped(rt::TimerEvent&) {
    dropWaitTimer();
    send(*this, FAILED_LOAD);
    send(*this, TIMER_ENDED);
    trace("Timer interstitial ended");
}

// False can also mean that ads are switched off or that there is no interstitial object, not just
// that loading is unfinished.
bool AdMobAsV3::isInterstitialReady() {
    if (!showAds || !interstitial) return false;
    const bool ready = interstitial->isLoaded();
    trace(ready ? "pending interstitial ready!" : "pending interstitial not ready!");
    return ready;
}

void AdMobAsV3::onInterstitialLoaded(rt::Event&) { trace("Interstitial Received"); }

// ---------------------------------------------------------------- interstitial show

void AdMobAsV3::showInterstitialAd(bool displayLoadMc) {
    // A refusal at this point sends no event, unlike the ones further down, which answer with
    // FAILED_LOAD.
    if (!showAds) return;
    if (!_supported || !_network->supports(AdFormat::Interstitial)) {
        trace("Interstitials not supported");
        send(*this, FAILED_LOAD);
        return;
    }
    trace("pending interstitial showed!");
    // The banner and its strips go away before the interstitial, even if none can be shown
    // afterwards. The view counts as destroyed from then on, so showBanner refuses to use it.
    destroyAd();
    // Without a loading screen there is no second chance: the ad is shown now or the request fails
    // now.
    if (!displayLoadMc) {
        if (interstitialAllowedNow()) {
            showNow();
        } else {
            trace("interstitial not ready or loadinterstitial was set autodisplay to true");
            send(*this, FAILED_LOAD);
        }
        return;
    }

    auto stage = _stage.lock();
    if (!stage) return;
    if (_loadingMc) {  // a loading screen still up from an earlier request goes first
        // The old clip must stop listening first, since its frames would otherwise be counted into
        // the same _frameLoaded as those of the new one.
        _loadingMc->off(rt::Event::ENTER_FRAME, this, &AdMobAsV3::showLoadingCallBack);
        removeFromStage(_loadingMc);
        _loadingMc.reset();
    }
    // Defines the ad symbols before one of them is created by name. If creation still gives null,
    // the request ends as if the loading screen had run through without an ad.
    library::defineAdSymbols();
    auto clip = rt::ClassRegistry::createAs<rt::MovieClip>(library::SYMBOL_LOADING_AD);
    if (!clip) {
        trace("showLoadingCallBack error");
        loadingEndedWithoutAd();
        return;
    }
    // The clip holds the frame script, so a shared pointer captured in it would keep the clip
    // alive through itself.
    std::weak_ptr<rt::MovieClip> weakClip = clip;
    clip->addFrameScript(1, [weakClip]() {
        auto mc = weakClip.lock();
        if (!mc) return;
        // Holds the clip on this frame while the texts are filled in. Without a localisation
        // service the texts stay as they were drawn.
        mc->stop();
        auto loc = rt::ServiceRegistry::get<localization::LocalizationGAMETITLE>("LocalizationGAMETITLE");
        if (!loc) return;
        if (auto tf = std::dynamic_pointer_cast<rt::TextField>(mc->getChildByName("loading")->self()))
            loc->locText(tf, localization::LocalizationGAMETITLE::IDS_TR_LOADING, 1, true, "caseUp");
        if (auto tf = std::dynamic_pointer_cast<rt::TextField>(mc->getChildByName("wait")->self()))
            loc->locText(tf, localization::LocalizationGAMETITLE::IDS_TR_PLEASE_WAIT, 1);
    });
    clip->name = LOADING_NAME;
    clip->setPosition(0, 0);
    // Stretches the clip from BootUp's nominal stage size to the real one, each axis on its own.
    // The cast makes the division keep its fraction.
    clip->setScaleX(double(_stageWidth) / startup::BootUp::STAGE_WIDTH);
    clip->setScaleY(double(_stageHeight) / startup::BootUp::STAGE_HEIGHT);
    stage->addChild(clip);
    _loadingMc = clip;
    // The counters are shared by successive loading screens, so they go back to zero before this
    // one starts counting frames.
    _frameLoaded = 0;
    _percentage = 0;
    clip->on(rt::Event::ENTER_FRAME, this, &AdMobAsV3::showLoadingCallBack);
}

// Callers must have passed interstitialAllowedNow, because interstitial is used without a test.
// holdPreloader hands back the function that ends its hold; while one is kept no second hold is
// taken. A failing hold does not stop the ad, and the count rises only if show() returns.
void AdMobAsV3::showNow() {
    if (holdPreloader && !_preloaderRelease) {
        try {
            _preloaderRelease = holdPreloader();
        } catch (const std::exception& e) {
            trace(std::string("preloaderActive not set: ") + e.what());
        }
    }
    interstitial->show();
    ++interstialShowedUp;
}

void AdMobAsV3::releasePreloader() {
    // The member is emptied before the call, so a second or nested call finds nothing and the hold
    // ends only once. It is set to null explicitly because a moved-from std::function has no
    // guaranteed state.
    if (auto release = std::move(_preloaderRelease)) {
        _preloaderRelease = nullptr;
        release();
    }
}

// Moves the progress bar on every frame and, when it is full, shows the ad or reports that there
// is none. The wait is measured in frames, not in time.
void AdMobAsV3::showLoadingCallBack(rt::Event& e) {
    auto* clip = e.currentTargetAs<rt::MovieClip>();
    if (!clip) return;
    try {
        auto stage = _stage.lock();
        // Three seconds' worth of frames. At 30 frames per second the target is 90, so after 45
        // counted frames the bar is scaled to 0.5.
        const double target = (stage ? stage->frameRate : 30) * 3;
        // Frames in the background do not count, so the bar stands still until the app returns.
        if (!deactivateMode) ++_frameLoaded;
        _percentage = _frameLoaded / target;
        auto* bar = clip->child<rt::DisplayObjectContainer>("progress_bar");
        rt::DisplayObject* fill = bar ? bar->getChildByName("bar") : nullptr;
        if (!fill) throw std::runtime_error("the loading screen has no progress_bar.bar");
        fill->setScaleX(_percentage);
        rt::log("[AdMob] percentage : " + rt::numberToString(_percentage), rt::LogLevel::EveryFrame);
        // Rounding down means the bar has to be really full: with a target of 90, frame 89 gives
        // 98 and the wait goes on, frame 90 gives 100 and ends it.
        if (std::floor(_percentage * 100) >= 100) {
            // Taken off before the outcome is handled, so that the ending cannot run again on the
            // next frame.
            clip->off(rt::Event::ENTER_FRAME, this, &AdMobAsV3::showLoadingCallBack);
            if (interstitialAllowedNow()) {
                trace("show interstitial now");
                showNow();
            } else {
                loadingEndedWithoutAd();
            }
        }
    } catch (const std::exception&) {
        // A missing bar or a failing show lands here and ends the screen as if no ad had come. The
        // inner try keeps a second failure, such as a throwing event listener, from leaving the
        // frame handler.
        trace("showLoadingCallBack error");
        clip->off(rt::Event::ENTER_FRAME, this, &AdMobAsV3::showLoadingCallBack);
        try {
            loadingEndedWithoutAd();
        } catch (const std::exception&) {
            trace("showLoadingCallBack error sublevel");
        }
    }
}

// Tells listeners first, then lets the loading screen fade after a short delay. Nothing is
// scheduled if a listener has already taken the screen off the stage.
void AdMobAsV3::loadingEndedWithoutAd() {
    trace("interstitial not ready or loadinterstitial was set autodisplay to true");
    send(*this, FAILED_LOAD);
    send(*this, TIMER_ENDED);
    if (_loadingMc && onStageTop(_loadingMc)) {
        // Weak pointers, so a screen that goes away during the delay is neither kept alive nor
        // faded.
        std::weak_ptr<rt::MovieClip> clip = _loadingMc;
        std::weak_ptr<rt::Shape> rec = _transitionRec;
        later(_transitionStartDelay, [this, clip, rec]() {
            auto mc = clip.lock();
            if (!mc) return;
            mc->setAlpha(1);
            // A running tween is not listed in _delays and the destructor cannot cancel it. The id
            // is copied while this object is alive, and the callback tests it before it touches
            // any member.
            rt::Tweens::to(mc, _transitionDelay, {{"alpha", 0}}, rt::Eases::linear,
                           [this, id = dispatcherId(), clip, rec]() {
                               if (rt::EventDispatcher::isAlive(id)) closeLoading(clip, rec);
                           });
        });
    }
}

// Puts a black rectangle over the stage while the ad is open, so that closing the ad uncovers
// black instead of the app's scene. SCREEN_PRESENTED is sent first, and also when the stage is
// gone.
void AdMobAsV3::onScreenPresented(rt::Event&) {
    trace("Interstitial Opened");
    send(*this, SCREEN_PRESENTED);
    trace("Adding black transition scene");
    auto stage = _stage.lock();
    if (!stage) return;
    if (_transitionRec) removeFromStage(_transitionRec);  // one black shape at a time
    _transitionRec = std::make_shared<rt::Shape>();
    _transitionRec->name = "transitionRec";
    _transitionRec->graphics().beginFill(0x000000);
    _transitionRec->graphics().drawRect(0, 0, stage->stageWidth(), stage->stageHeight());
    _transitionRec->graphics().endFill();
    stage->addChild(_transitionRec);
    // Hides the direct children that are texts or movie clips and leaves the rest of the loading
    // screen in place for the later fade.
    if (_loadingMc && onStageTop(_loadingMc)) {
        for (const auto& child : _loadingMc->children())
            if (dynamic_cast<rt::TextField*>(child.get()) || dynamic_cast<rt::MovieClip*>(child.get()))
                child->setVisible(false);
    }
}

void AdMobAsV3::onScreenDismissed(rt::Event&) {
    trace("Interstitial Closed.");
    // The hold ends before listeners hear of the dismissal, so they run with the preloader already
    // released.
    releasePreloader();
    send(*this, SCREEN_DISMISSED);
    // If the app is still in the background, the load is refused and marked as pending, and
    // onActivate makes up for it.
    if (_preloadInterstitial) {
        showAds = !deactivateMode;  // never back on while the app is in the background
        trace("preloading next interstitial");
        loadInterstitialAd(false, 0, true);
    }
    // Remembers the shape and the clip of this ad. The delayed steps work on these even if a new
    // ad has replaced the members by then.
    std::weak_ptr<rt::Shape> rec = _transitionRec;
    // With a loading screen, that screen fades first and closeLoading then deals with the black
    // shape. Without one, just the black shape has to be faded.
    if (_loadingMc && onStageTop(_loadingMc)) {
        std::weak_ptr<rt::MovieClip> clip = _loadingMc;
        later(_transitionStartDelay, [this, clip, rec]() {
            trace("start tweening");
            if (auto mc = clip.lock()) {
                mc->setAlpha(1);
                rt::Tweens::to(mc, _transitionDelay, {{"alpha", 0}}, rt::Eases::linear,
                               [this, id = dispatcherId(), clip, rec]() {
                                   if (rt::EventDispatcher::isAlive(id)) closeLoading(clip, rec);
                               });
            }
            // The forced close (timerBlackScreen): closes again whether or not the fade ended.
            later(2000, [this, clip, rec]() {
                trace("forcing close");
                closeLoading(clip, rec);
            });
        });
    } else {
        later(_transitionStartDelay, [this, rec]() { removeTransitionLater(rec); });
    }
}

// Clears up after an ad that could not be shown: the preloader hold ends and the loading screen
// goes at once, without a fade. An event of another type is logged with code 0.
void AdMobAsV3::onFailedReceiveAd(rt::Event& e) {
    auto* ad = dynamic_cast<AdEvent*>(&e);
    trace("ERROR receiving Interstitial Ad, error code: '" + std::to_string(ad ? ad->errorCode : 0) + "'");
    releasePreloader();
    send(*this, FAILED_LOAD);
    if (_loadingMc && onStageTop(_loadingMc)) {
        _loadingMc->off(rt::Event::ENTER_FRAME, this, &AdMobAsV3::showLoadingCallBack);
        removeFromStage(_loadingMc);
        _loadingMc.reset();
    }
}

void AdMobAsV3::closeMcLoading() { closeLoading(_loadingMc, _transitionRec); }

// May run twice for the same screen, after the fade and again by the forced close. The second call
// finds the clip off the stage and skips its removal. The black shape is faded after its own
// delay, while the clip goes immediately.
void AdMobAsV3::closeLoading(std::weak_ptr<rt::MovieClip> loading, std::weak_ptr<rt::Shape> rec) {
    trace("closeMcLoading called");
    try {
        later(_transitionStartDelay, [this, rec]() {
            trace("removing _transitionRec");
            removeTransitionLater(rec);
        });
    } catch (const std::exception&) {
        trace("error closeMcLoading");
    }
    auto mc = loading.lock();
    if (mc && onStageTop(mc)) {
        mc->off(rt::Event::ENTER_FRAME, this, &AdMobAsV3::showLoadingCallBack);
        removeFromStage(mc);
    }
    // Cleared only if it still refers to this clip, so a newer loading screen is not forgotten.
    if (mc && _loadingMc == mc) _loadingMc.reset();
}

// Fades the black shape now (callers schedule this after their delay) and takes it off.
void AdMobAsV3::removeTransitionLater(std::weak_ptr<rt::Shape> rec) {
    // Both closing calls can lead here; when the shape is already gone or off the stage there is
    // nothing left to fade.
    auto shape = rec.lock();
    if (!shape || !onStageTop(shape)) {
        trace("transitionRec doesnt exist");
        return;
    }
    shape->setAlpha(1);
    rt::Tweens::to(shape, _transitionDelay, {{"alpha", 0}}, rt::Eases::linear, [this, id = dispatcherId(), rec]() {
        if (!rt::EventDispatcher::isAlive(id)) return;
        auto s = rec.lock();
        if (!s) return;
        // Only the shape that was faded is taken off. If another ad has put up a new black shape
        // meanwhile, _transitionRec points to that one and must stay.
        removeFromStage(s);
        if (_transitionRec == s) _transitionRec.reset();
    });
}

// Accepts null and objects without a parent, so callers can remove things without first checking
// whether they are on display.
void AdMobAsV3::removeFromStage(const std::shared_ptr<rt::DisplayObject>& obj) {
    if (!obj) return;
    if (auto* parent = obj->parent()) parent->removeChild(obj.get());
}

// True for a direct child of the stage, whatever its position among the other children. An object
// nested deeper, or a stage that is gone, gives false.
bool AdMobAsV3::onStageTop(const std::shared_ptr<rt::DisplayObject>& obj) const {
    auto stage = _stage.lock();
    return obj && stage && obj->parent() == stage.get();
}

// Runs fn after ms milliseconds unless this object has died by then. The id is captured by value,
// so the test itself does not touch the object.
void AdMobAsV3::later(double ms, std::function<void()> fn) {
    const auto id = dispatcherId();
    unsigned handle = rt::setTimeout(
        [id, fn = std::move(fn)]() {
            if (rt::EventDispatcher::isAlive(id)) fn();
        },
        ms);
    // Kept so that the destructor can cancel what is pending. Fired handles stay listed until
    // newer ones push them out, so the list holds at most 64.
    _delays.push_back(handle);
    if (_delays.size() > 64) _delays.erase(_delays.begin());  // old ones have long fired
}

// ---------------------------------------------------------------- banner

bool AdMobAsV3::bannerUsable() const { return adView && !_bannerDestroyed && !adView->isDestroyed(); }

// Tears down the banner with its strips. If destroy() throws, the view still counts as destroyed
// and is not used again. DESTROY_BANNER is sent even if there was no banner.
void AdMobAsV3::destroyAd() {
    trace("Destroying ad.**");
    if (adView) {
        try {
            adView->destroy();
        } catch (const std::exception&) {
        }
        _bannerDestroyed = true;
    }
    _bannerPosition.clear();
    removeStrips();
    send(*this, DESTROY_BANNER);
    trace("->ad destroyed");
}

// adIsVisible takes the requested value even if there is no usable banner; in that case strips
// just added are taken off again.
void AdMobAsV3::setVisibility(bool visibility) {
    trace("Toggle visibility.");
    if (visibility) addStrips();
    else removeStrips();
    adIsVisible = visibility;
    if (bannerUsable()) {
        if (visibility) adView->show();
        else adView->hide();
    } else {  // no banner view yet, or it was destroyed: nothing to show
        trace("cant change visibility - do you have an ad loaded?");
        removeStrips();
    }
}

void AdMobAsV3::toggleAdVisibility() {
    adIsVisible = !adIsVisible;
    trace("Toggle visibility.");
    if (adIsVisible) addStrips();
    else removeStrips();
    if (bannerUsable()) {
        if (adIsVisible) adView->show();
        else adView->hide();
    } else {
        trace("cant change visibility - do you have an ad loaded?");
        // With no banner to act on the switch is undone, so the next call toggles from the same
        // state as this one.
        adIsVisible = !adIsVisible;
        removeStrips();
    }
}

void AdMobAsV3::showAdTop() { showBanner(true); }
void AdMobAsV3::showAdBottom() { showBanner(false); }

// Refusals are logged but send no event. The position is shared by the alignment given to the view
// and the strips drawn later in onBannerReceived.
void AdMobAsV3::showBanner(bool top) {
    if (!showAds) return;
    if (_bannerId.empty()) {
        trace("[WARNING] no banner Id set in constructor!");
        return;
    }
    if (!bannerUsable()) {
        trace(_bannerDestroyed ? "[WARNING] the banner view was destroyed" : "[WARNING] no banner view yet");
        return;
    }
    adView->load(buildAdRequest());
    adView->on(AdEvent::LOADED, this, &AdMobAsV3::onBannerReceived);
    adView->on(AdEvent::ERROR, this, &AdMobAsV3::onBannerError);
    extensions::AdViewParams params;
    params.horizontalAlign = extensions::HorizontalAlign::Centre;
    params.verticalAlign = top ? extensions::VerticalAlign::Top : extensions::VerticalAlign::Bottom;
    adView->setViewParams(params);
    trace(top ? "->display ad top..." : "->display ad bottom center...");
    // onBannerReceived reads this to place the strips; anything other than "top" is treated as
    // bottom.
    _bannerPosition = top ? "top" : "bottom";
    adView->on(AdEvent::OPENED, this, &AdMobAsV3::onBannerOpened);
    adView->on(AdEvent::CLOSED, this, &AdMobAsV3::onBannerClosed);
    adView->show();
}

// Asks for new content for the existing view, leaving its position and listeners as they are.
void AdMobAsV3::refreshAd() {
    trace("Refreshing banner ad.");
    if (bannerUsable()) adView->load(buildAdRequest());
}

void AdMobAsV3::onBannerOpened(rt::Event&) { trace("Banner Opened"); }
void AdMobAsV3::onBannerClosed(rt::Event&) { trace("Banner Closed."); }

void AdMobAsV3::onBannerError(rt::Event& e) {
    auto* ad = dynamic_cast<AdEvent*>(&e);
    trace("Error receiving banner ad, error code: " + std::to_string(ad ? ad->errorCode : 0));
}

void AdMobAsV3::onBannerReceived(rt::Event&) {
    if (!bannerUsable()) return;
    const int w = adView->widthInPixels(), h = adView->heightInPixels();
    trace("Banner Received");
    trace("Banner Dimensions: " + std::to_string(w) + " x " + std::to_string(h));
    // Each received banner may have another height, so the old strips are taken off and new ones
    // drawn.
    removeStrips();
    _subBanner = std::make_shared<rt::Shape>();
    _subBanner->name = "subBanner";
    _secondBanner = std::make_shared<rt::Shape>();
    _secondBanner->name = "secondBanner";
    const int screenH = rt::device().screenHeight;
    // Converts device pixels into stage units. A stage 800 high on a screen of 1600 gives 0.5, so
    // a banner of 100 pixels covers 50 units. An unknown screen height of 0 would divide by zero,
    // so the factor is then 1.
    const double m = screenH > 0 ? double(_stageHeight) / screenH : 1.0;
    const double S = (h + SUB_BANNER_SPACE) * m;
    const double T = _additionalHeight * m;
    double subY, secondY;
    // The second strip lies on the inner side of the first. With a stage height of 800, S of 60
    // and T of 10, a top banner has its strips at 0 and 60, a bottom banner at 740 and 730.
    if (_bannerPosition == "top") {
        subY = 0;
        secondY = S;
    } else {
        subY = _stageHeight - S;
        secondY = _stageHeight - S - T;
    }
    _subBanner->graphics().beginFill(_subBannerColor);
    _subBanner->graphics().drawRect(0, subY, _stageWidth, S);
    _subBanner->graphics().endFill();
    _secondBanner->graphics().beginFill(_additionalColor);
    _secondBanner->graphics().drawRect(0, secondY, _stageWidth, T);
    _secondBanner->graphics().endFill();
    addStrips();
}

void AdMobAsV3::addStrips() {
    auto stage = _stage.lock();
    if (!stage) return;
    if (_subBanner) stage->addChild(_subBanner);
    if (_secondBanner) stage->addChild(_secondBanner);
}

void AdMobAsV3::removeStrips() {
    removeFromStage(_subBanner);
    removeFromStage(_secondBanner);
}

// Delays below 1000 milliseconds destroy the banner at once and send no TIMER_ENDED; 1000 and
// above go through the timer. Starting it also cancels an interstitial wait in progress.
void AdMobAsV3::timerHandlerEndDestroyBannerStart(int destroyAdDelayMilliSecond) {
    if (destroyAdDelayMilliSecond > 999) {
        trace("start, timerHandlerEndDestroyBannerStart function");
        dropWaitTimer();
        timer = std::make_shared<rt::Timer>(destroyAdDelayMilliSecond, 1);
        timer->on(rt::TimerEvent::TIMER_COMPLETE, this, &AdMobAsV3::onDestroyTimer);
        timer->start();
    } else {
        destroyAd();
        trace("failed starting timerHandlerEndDestroyBannerStart function because the delay is below 1 second");
    }
}

// The timer is dropped first, so a listener of TIMER_ENDED can start another without destroyAd
// affecting it. TIMER_ENDED comes before DESTROY_BANNER.
void AdMobAsV3::onDestroyTimer(rt::TimerEvent&) {
    dropWaitTimer();
    trace("end, timerHandlerEndDestroyBanner function");
    send(*this, TIMER_ENDED);
    destroyAd();
}

// ---------------------------------------------------------------- rewarded unit

void AdMobAsV3::listenRewardUnit(extensions::FullScreenAd& ad) {
    // The same handlers serve the video and, in overwrite mode, the rewarded interstitial, so
    // listeners get the same REWARDED events for either kind of ad.
    ad.on(AdEvent::LOADED, this, &AdMobAsV3::onRewardLoaded);
    ad.on(AdEvent::FAILED_TO_SHOW, this, &AdMobAsV3::onRewardFailed);
    ad.on(AdEvent::SHOWED, this, &AdMobAsV3::onRewardShow);
    ad.on(AdEvent::DISMISSED, this, &AdMobAsV3::onRewardDismissed);
    ad.on(AdEvent::REWARD, this, &AdMobAsV3::onReward);
}

void AdMobAsV3::rewardVideoLoadNewOne() {
    // An ad that is loaded and not yet used is kept. The flag is cleared when the ad is shown or
    // dismissed, which opens the way for the next load.
    if (_rewardAdLoaded) return;
    if (!_overwriteMode) {
        trace("rewardVideoLoadNewOne() Reward Video Ad interstitial reward id : " + _rewardId);
        if (_rewardId.empty()) return;
        trace("rewardVideoLoadNewOne() Reward Video Ad");
        try {
            // A missing ad object is sent down the same path as a failed load: it is logged, and
            // no event is sent.
            if (!rewardedVideoAd) throw std::runtime_error("no rewarded video");
            rewardedVideoAd->load(buildAdRequest());
        } catch (const std::exception&) {
            trace("rewardVideoLoadNewOne() Reward Video  Ad ERROR");
        }
    } else {
        trace("rewardVideoLoadNewOne() Reward Interstitial Ad interstitial reward id : " + _rewardId);
        if (_rewardId.empty()) return;
        trace("rewardVideoLoadNewOne() Reward Interstitial Ad");
        try {
            if (!rewardedInterstitialAd) throw std::runtime_error("no rewarded interstitial");
            rewardedInterstitialAd->load(buildAdRequest());
        } catch (const std::exception&) {
            trace("rewardVideoLoadNewOne() Reward Interstitial Ad ERROR");
        }
    }
}

// Counterpart of rewardVideoLoadNewOne for the separate rewarded interstitial. A failing load is
// dropped without a log line or an event.
void AdMobAsV3::rewardIntLoadNewOne() {
    if (_rewardIntAdLoaded || _rewardIntId.empty()) return;
    try {
        if (rewardedInterstitialAd) rewardedInterstitialAd->load(buildAdRequest());
    } catch (const std::exception&) {
    }
}

// Offers the no-network dialog only when reachability can be judged and says offline; an unknown
// state is not treated as offline. A failing dialog must not disturb the caller, which has already
// sent FAILED_LOAD.
void AdMobAsV3::rewardNotReady() {
    auto reach = extensions::reachability();
    if (reach && reach->isSupported() && !reach->isReachable() && showNoNetworkDialog) {
        try {
            showNoNetworkDialog();
        } catch (const std::exception& e) {
            trace(std::string("no-network dialog failed: ") + e.what());
        }
    }
}

void AdMobAsV3::showRewardAd() {
    if (!showAds) return;
    // Rewarded ads have a delay of their own after a return to the app. Within it, even a loaded
    // ad is answered with FAILED_LOAD.
    const bool allowed = rt::getTimer() - _timerLastActivate > ACTIVATE_TIME_DELAY_REWARD;
    if (!_overwriteMode) {
        trace("ShowRewardAd() Video Ad will be shown");
        if (!_supported || !_network->supports(AdFormat::RewardedVideo)) {
            trace("Reward Ad not supported");
            send(*this, FAILED_LOAD);
            return;
        }
        if (rewardedVideoAd && rewardedVideoAd->isLoaded() && showAds && allowed) {
            trace("Show Reward Ad");
            rewardedVideoAd->show();
        } else {
            send(*this, FAILED_LOAD);
            trace("The rewarded video is not yet preloaded!");
            rewardNotReady();
        }
    } else {
        trace("ShowRewardAd() Interstitial Ad will be shown");
        if (!_supported || !_network->supports(AdFormat::RewardedInterstitial)) {
            trace("Reward Interstitial Ad not supported");
            send(*this, FAILED_LOAD);
            return;
        }
        if (rewardedInterstitialAd && rewardedInterstitialAd->isLoaded() && showAds && allowed) {
            trace("Show Reward Interstitial Ad");
            rewardedInterstitialAd->show();
        } else {
            send(*this, FAILED_LOAD);
            trace("The rewarded interstitial is not yet preloaded!");
            rewardNotReady();
        }
    }
}

// Asks the ad object of the current mode instead of relying on _rewardAdLoaded. It ignores the
// delay after activation, so true does not guarantee that showRewardAd will show the ad now.
bool AdMobAsV3::isRewardAdLoaded() {
    if (!_overwriteMode) {
        trace("isRewardAdLoaded() Video Ad");
        return rewardedVideoAd && rewardedVideoAd->isLoaded();
    }
    trace("isRewardAdLoaded() Interstitial Ad");
    return rewardedInterstitialAd && rewardedInterstitialAd->isLoaded();
}

// In overwrite mode the same ad object belongs to the reward unit, so the separate unit reports
// that it has nothing loaded.
bool AdMobAsV3::isRewardIntAdLoaded() const {
    return !_overwriteMode && rewardedInterstitialAd && rewardedInterstitialAd->isLoaded();
}

void AdMobAsV3::onRewardLoaded(rt::Event&) {
    _rewardAdLoaded = true;
    trace(_overwriteMode ? "Reward Interstitial Received" : "Reward Received");
    send(*this, REWARDED_RECEIVED);
}

void AdMobAsV3::onRewardFailed(rt::Event& e) {
    auto* ad = dynamic_cast<AdEvent*>(&e);
    trace("ERROR receiving Reward Ad, error code: '" + std::to_string(ad ? ad->errorCode : 0) + "'");
    _rewardReceived = false;
    send(*this, FAILED_LOAD);
}

void AdMobAsV3::onRewardShow(rt::Event&) {
    trace("Reward Opened");
    send(*this, REWARDED_OPENED);
    // A new showing starts without a reward, and the ad on display is used up. Both flags change
    // after the event, so its listeners still see the old values.
    _rewardReceived = false;
    _rewardAdLoaded = false;
}

void AdMobAsV3::onRewardDismissed(rt::Event&) {
    trace("Rewarded video closed.");
    send(*this, REWARDED_CLOSED);
    // Must be false before rewardVideoLoadNewOne, which would otherwise return at once. That
    // method does not test showAds, so the next ad is requested even in the background.
    _rewardAdLoaded = false;
    showAds = !deactivateMode;  // never back on while the app is in the background
    trace("Preloading next reward");
    rewardVideoLoadNewOne();
}

void AdMobAsV3::onReward(rt::Event& e) {
    auto* ad = dynamic_cast<AdEvent*>(&e);
    trace("Reward amount " + std::to_string(ad ? ad->rewardAmount : 0) + " won for type " + (ad ? ad->rewardType : ""));
    // Set before the event, so a listener of REWARDED_REWARDED already finds the reward recorded.
    _rewardReceived = true;
    send(*this, REWARDED_REWARDED);
}

// ---------------------------------------------------------------- own rewarded-interstitial unit

void AdMobAsV3::onRewardIntLoaded(rt::Event&) {
    _rewardIntAdLoaded = true;
    trace("Reward Interstitial Received");
    send(*this, REWARDED_INT_RECEIVED);
}

void AdMobAsV3::onRewardIntFailed(rt::Event& e) {
    auto* ad = dynamic_cast<AdEvent*>(&e);
    trace("ERROR receiving Reward Interstitial Ad, error code: '" + std::to_string(ad ? ad->errorCode : 0) + "'");
    _rewardIntReceived = false;
    send(*this, REWARDED_INT_FAILED_LOAD);
}

// Same outcome for listeners as onRewardIntFailed; only the log line tells an error event from a
// failed show.
void AdMobAsV3::onRewardIntError(rt::Event& e) {
    auto* ad = dynamic_cast<AdEvent*>(&e);
    trace("ERROR dispatch Reward Interstitial Ad, error code: '" + std::to_string(ad ? ad->errorCode : 0) + "'");
    _rewardIntReceived = false;
    send(*this, REWARDED_INT_FAILED_LOAD);
}

void AdMobAsV3::onRewardIntShow(rt::Event&) {
    trace("Reward Interstitial Opened");
    send(*this, REWARDED_INT_OPENED);
    // As with the reward unit, the flags are reset after the event has gone out.
    _rewardIntReceived = false;
    _rewardIntAdLoaded = false;
}

void AdMobAsV3::onRewardIntDismissed(rt::Event&) {
    trace("Rewarded interstitial closed.");
    send(*this, REWARDED_INT_CLOSED);
    // rewardIntLoadNewOne refuses to load while this flag is set, so it is cleared first.
    _rewardIntAdLoaded = false;
    showAds = !deactivateMode;
    trace("Preloading next reward interstitial");
    rewardIntLoadNewOne();
}

void AdMobAsV3::onRewardInt(rt::Event& e) {
    auto* ad = dynamic_cast<AdEvent*>(&e);
    trace("Reward amount " + std::to_string(ad ? ad->rewardAmount : 0) + " won for type " + (ad ? ad->rewardType : ""));
    // Recorded before REWARDED_INT_REWARDED is sent, so listeners of that event see the new state.
    _rewardIntReceived = true;
    send(*this, REWARDED_INT_REWARDED);
}

// ---------------------------------------------------------------- device queries

double AdMobAsV3::getScreenInche() const { return extensions::deviceCapabilities()->screenInches(); }

bool AdMobAsV3::isTablet() const { return extensions::deviceCapabilities()->isTablet(); }

}  // namespace ads

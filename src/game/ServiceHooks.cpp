/*
 * Connects the root scene to the ad wrapper, the rating prompt, the cross-promotion client and the
 * network check through replaceable functions, and turns their events into sound, banner and
 * navigation changes. RootScene's forwarding methods at the end create the hooks object on first
 * use and pass calls on to it. Two marks on the root, TalVornOutClick and talvornInterstitial,
 * carry state between taps, dismissals and the app's return. An interstitial wait runs from
 * interstitialPoint, which stores the continuation, the frame and the claim, to onAdAnswer, which
 * ends the wait before deciding whether to go on.
 */
#include "game/ServiceHooks.h"

#include <utility>

#include "ads/AdMobAsV3.h"
#include "dialogs/LeaveUi.h"
#include "dialogs/RateBoxExample.h"
#include "extensions/Extensions.h"
#include "game/RootScene.h"
#include "nnetwork/NNetwork.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "startup/PreloaderActive.h"
#include "talvorn/TalVorn.h"

namespace game {

namespace {
constexpr const char* SCREEN_DISMISSED = "SCREEN_DISMISSED";
constexpr const char* FAILED_LOAD = "FAILED_LOAD";

// An empty seam gives `otherwise` instead of throwing std::bad_function_call. Example:
// call(rating.didRateCurrentVersion, true) on an empty seam is true, so ratingPoint opens no
// dialog.
bool call(const std::function<bool()>& f, bool otherwise = false) { return f ? f() : otherwise; }
}  // namespace

ServiceHooks::ServiceHooks(RootScene& root) : root_(root) {
    // The root lives as long as the app and owns this object: the seams may keep it.
    RootScene* r = &root;
    // The lambdas test adMob and rateBox at each call rather than here, so a service made or
    // dropped after construction is still seen correctly.
    ads.isSupported = [r] { return r->adMob && r->adMob->isSupported(); };
    ads.canShow = [r] { return r->adMob && r->adMob->showAds; };
    ads.setVisibility = [r](bool visible) {
        if (r->adMob) r->adMob->setVisibility(visible);
    };
    ads.showInterstitialAd = [r](bool displayLoadMc) {
        if (r->adMob) r->adMob->showInterstitialAd(displayLoadMc);
    };
    ads.events = [r]() -> rt::EventDispatcher* { return r->adMob.get(); };
    rating.exists = [r] { return r->rateBox != nullptr; };
    rating.areRatingConditionsMet = [r] { return r->rateBox && r->rateBox->areRatingConditionsMet(); };
    // The default is reversed here: with no rate box the version counts as already rated, which
    // keeps the prompt closed.
    rating.didRateCurrentVersion = [r] { return !r->rateBox || r->rateBox->didRateCurrentVersion(); };
    rating.showRatingDialog = [r] {
        if (r->rateBox) r->rateBox->showRatingDialog();
    };
    rating.incrementEventCounter = [r] {
        if (r->rateBox) r->rateBox->incrementEventCounter();
    };
    // A claim of its own: giving it back never clears another phase's.
    holdFullScreen = startup::PreloaderActive::claim("interstitial point");
    resumeDialogUp = [r] { return r->leaveui && r->leaveui->resumeOn; };
    // Needs a supported extension that reports no connection. A missing or unsupported one counts
    // as online, so the more-games link still works there.
    noNetwork = [] {
        auto reach = extensions::reachability();
        return reach && reach->isSupported() && !reach->isReachable();
    };
    showNoNetworkDialog = [] { return nnetwork::NNetwork::request(rt::Runtime::get().stageShared()); };
    showMoreGames = [r] { talvorn::TalVorn::showMoreGamesApp(r); };
    showHouseInterstitial = [r] { talvorn::TalVorn::showInterstitialAds(r, HOUSE_INTERSTITIAL_DELAY_MS); };
}

ServiceHooks::~ServiceHooks() {
    // Both dispatchers can outlive this object, so its listeners come off here. A continuation
    // still waiting is dropped without being run.
    stopListeningAds();
    rt::NativeApplication::instance().off(rt::Event::ACTIVATE, this, &ServiceHooks::talvornOnActivate);
}

// ---- Cross-promotion events ----------------------------------------------------------------

void ServiceHooks::logEvent(const rt::Event& e) const { rt::log(std::string(EVENT_LOG_PREFIX) + e.type); }

void ServiceHooks::leaveSteps() {
    // This mark is what talvornOnActivate checks later; without it the return to the app would
    // leave the sound alone.
    root_.TalVornOutClick = true;
    root_.activateSound(false);
    root_.talvornInterstitial = true;
    listenActivation();
}

void ServiceHooks::listenActivation() {
    // A listener added again counts once.
    rt::NativeApplication::instance().on(rt::Event::ACTIVATE, this, &ServiceHooks::talvornOnActivate);
}

bool ServiceHooks::awaitingActivation() const {
    // The key must name the same object and method that listenActivation registers, otherwise this
    // would answer false while a listener waits.
    return rt::NativeApplication::instance().hasListener(rt::Event::ACTIVATE,
                                                        rt::ListenerKey::of(this, &ServiceHooks::talvornOnActivate));
}

void ServiceHooks::talMoreAppsClicked(rt::Event& e) {
    logEvent(e);
    leaveSteps();
}

void ServiceHooks::talBannerClicked(rt::Event& e) {
    logEvent(e);
    leaveSteps();
}

void ServiceHooks::talInterstitialsClicked(rt::Event& e) {
    logEvent(e);
    leaveSteps();
}

void ServiceHooks::talMoreAppsDismissed(rt::Event& e) {
    logEvent(e);
    // The mark is already down if the app's activation came first, so the sound is not switched on
    // a second time.
    if (root_.TalVornOutClick) {
        root_.activateSound(true);
        root_.TalVornOutClick = false;
    }
    setAdVisibility(true);
}

void ServiceHooks::talInterstitialsDisplayed(rt::Event& e) {
    logEvent(e);
    root_.talvornInterstitial = true;
    // With no tap before it, the activation finds TalVornOutClick false and the listener merely
    // removes itself.
    listenActivation();
}

void ServiceHooks::talInterstitialsDismissed(rt::Event& e) {
    logEvent(e);
    root_.TalVornOutClick = false;
    setAdVisibility(true);
    root_.talvornInterstitial = false;
}

void ServiceHooks::talvornOnActivate(rt::Event&) {
    // Taken off before the early return, so one activation uses up the listener in either case.
    rt::NativeApplication::instance().off(rt::Event::ACTIVATE, this, &ServiceHooks::talvornOnActivate);
    if (!root_.TalVornOutClick) return;
    if (!call(resumeDialogUp)) root_.activateSound(true);
    // Cleared even when the resume dialog kept the sound off; a later activation will not bring it
    // back from here.
    root_.TalVornOutClick = false;
}

// ---- More games ----------------------------------------------------------------------------

void ServiceHooks::btnLinkHandler(rt::Event* e) {
    if (e) e->stopPropagation();
    if (call(noNetwork)) {
        if (!call(showNoNetworkDialog)) rt::log("[hooks] no network, and no no-network dialog in this build");
        return;
    }
    talvornMoreGames();
}

void ServiceHooks::talvornMoreGames() {
    rt::log(MORE_GAMES_LOG);
    // The banner view stays hidden until talMoreAppsDismissed shows it again.
    setAdVisibility(false);
    if (showMoreGames) showMoreGames();
}

// ---- Ad-network interstitials --------------------------------------------------------------

bool ServiceHooks::adSupported() const { return call(ads.isSupported); }

void ServiceHooks::setAdVisibility(bool visible) {
    if (ads.setVisibility) ads.setVisibility(visible);
}

void ServiceHooks::interstitialPoint(std::function<void()> continueGame) {
    if (!continueGame) return;
    // The point already waits for an answer: that answer goes on, once.
    if (pending_) return;
    rt::EventDispatcher* events = ads.events ? ads.events() : nullptr;
    // Without a wrapper that answers, nothing would ever go on: go on at once.
    if (!adSupported() || !events || !call(ads.canShow, true) || !ads.showInterstitialAd) {
        continueGame();
        return;
    }
    root_.activateSound(false);
    release_ = holdFullScreen ? holdFullScreen() : nullptr;
    // The continuation, frame and listeners must be in place before the ad is requested:
    // onAdAnswer ignores an answer that finds pending_ empty, and the game would then stay
    // waiting.
    pending_ = std::move(continueGame);
    pendingFrame_ = root_.currentFrame();
    // Remembers the dispatcher actually listened to, so the removal does not depend on what
    // ads.events returns later.
    answers_ = events;
    events->on(SCREEN_DISMISSED, this, &ServiceHooks::onAdAnswer);
    events->on(FAILED_LOAD, this, &ServiceHooks::onAdAnswer);
    // The wrapper may answer before this call returns.
    ads.showInterstitialAd(true);
}

void ServiceHooks::stopListeningAds() {
    // Null when no point is waiting or the dispatcher is gone; then there is nothing to remove.
    if (auto* events = answers_.get()) {
        events->off(SCREEN_DISMISSED, this, &ServiceHooks::onAdAnswer);
        events->off(FAILED_LOAD, this, &ServiceHooks::onAdAnswer);
    }
    answers_ = {};
}

void ServiceHooks::onAdAnswer(rt::Event&) {
    if (!pending_) return;
    // Moved to a local first, so the continuation may itself reach a new interstitial point
    // without finding this one pending. A moved-from std::function has an unspecified state, hence
    // the explicit reset.
    auto go = std::move(pending_);
    pending_ = nullptr;
    stopListeningAds();
    // The claim and the sound are given back before the frame check, so they return even when the
    // continuation is dropped.
    if (auto release = std::move(release_)) release();
    release_ = nullptr;
    root_.activateSound(true);
    // Example: a point reached on frame 3 with the root now on frame 4 ends here, and go is
    // discarded.
    if (root_.currentFrame() != pendingFrame_) {
        rt::log("[hooks] the game moved on during the interstitial; it is not moved again");
        return;
    }
    go();
}

// ---- House interstitial and rating ---------------------------------------------------------

void ServiceHooks::houseInterstitialPoint() {
    // Hidden before the house interstitial is asked for; talInterstitialsDismissed shows the
    // banner view again.
    setAdVisibility(false);
    if (showHouseInterstitial) showHouseInterstitial();
}

void ServiceHooks::ratingPoint() {
    // Without a supported ad wrapper the whole rating step is skipped, the counter included.
    if (!adSupported() || !call(rating.exists)) return;
    if (call(rating.areRatingConditionsMet) && !call(rating.didRateCurrentVersion, true) && rating.showRatingDialog)
        rating.showRatingDialog();
    // Counted after the conditions were asked, and whether or not the dialog was shown.
    if (rating.incrementEventCounter) rating.incrementEventCounter();
}

// ---- The root's hooks ----------------------------------------------------------------------

ServiceHooks& RootScene::serviceHooks() {
    // Made once and then reused, so the pending wait and any replaced seams persist between calls.
    if (!hooks) hooks = std::make_shared<ServiceHooks>(*this);
    return *hooks;
}

void RootScene::ratingPoint() { serviceHooks().ratingPoint(); }
void RootScene::interstitialPoint(std::function<void()> continueGame) {
    serviceHooks().interstitialPoint(std::move(continueGame));
}
void RootScene::houseInterstitialPoint() { serviceHooks().houseInterstitialPoint(); }
void RootScene::btnLinkHandler(rt::Event& e) { serviceHooks().btnLinkHandler(&e); }
void RootScene::talvornMoreGames() { serviceHooks().talvornMoreGames(); }
void RootScene::talMoreAppsClicked(rt::Event& e) { serviceHooks().talMoreAppsClicked(e); }
void RootScene::talMoreAppsDismissed(rt::Event& e) { serviceHooks().talMoreAppsDismissed(e); }
void RootScene::talBannerClicked(rt::Event& e) { serviceHooks().talBannerClicked(e); }
void RootScene::talInterstitialsClicked(rt::Event& e) { serviceHooks().talInterstitialsClicked(e); }
void RootScene::talInterstitialsDismissed(rt::Event& e) { serviceHooks().talInterstitialsDismissed(e); }
void RootScene::talInterstitialsDisplayed(rt::Event& e) { serviceHooks().talInterstitialsDisplayed(e); }

}  // namespace game

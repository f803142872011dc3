/*
 * Puts one rating prompt on top of the app-rater extension. create() asks the rater whether the
 * platform is supported, and only then resolves the texts and runs setUp(), which configures the
 * rater, subscribes to its events and opens the store; without support the box is still returned,
 * but its rating calls do nothing or answer false. showRatingDialog() reads the stored counter to
 * choose its route, and on the in-app route the preloader hold, the timer and the counter move
 * together. The rater's answers come back through the private handlers, of which onRate() writes
 * to the store.
 */
#include "dialogs/RateBoxExample.h"

#include <glib.h>

#include "extensions/Extensions.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"
#include "startup/PreloaderActive.h"

namespace dialogs {

namespace {

constexpr const char* kCatalogue = "LocalizationGAMETITLE";

void log(const std::string& line) { rt::log("[RateBox] " + line); }
const char* word(bool b) { return b ? "true" : "false"; }

// The static sits behind a reference so that ins(), setUp() and the destructor share one pointer.
// It owns nothing: whoever holds the shared_ptr from create() keeps the box alive.
RateBoxExample*& last() {
    static RateBoxExample* ins = nullptr;
    return ins;
}

// The first character upper-cased (a code point, not a byte), the rest as it is.
std::string catipaliseFirstLetter(const std::string& s) {
    // The GLib calls below are undefined on invalid UTF-8, so such text goes back untouched; an
    // empty string has no first character to convert.
    if (s.empty() || !g_utf8_validate(s.data(), gssize(s.size()), nullptr)) return s;
    const gunichar first = g_unichar_toupper(g_utf8_get_char(s.c_str()));
    // g_unichar_to_utf8 writes at most six bytes and no terminator, so n must bound the copy.
    // Upper-casing can change the byte length, which is why the tail starts at the original's next
    // character and not at offset n.
    char buf[8];
    const int n = g_unichar_to_utf8(first, buf);
    return std::string(buf, std::size_t(n)) + std::string(g_utf8_next_char(s.c_str()));
}

// The catalogue's text for a key, or the argument when it gives none (then first letter up).
// Without the catalogue the argument stays as it is.
std::string translated(const char* key, const std::string& fallback) {
    if (!rt::ServiceRegistry::has(kCatalogue)) return fallback;
    std::string text;
    try {
        if (auto loc = rt::ServiceRegistry::get<localization::LocalizationGAMETITLE>(kCatalogue))
            text = loc->getTxt(key).value_or("");
    } catch (const std::exception& e) {
        // A failed lookup leaves the text empty, so the argument is used below and still gets its
        // capital.
        log(std::string("no text for ") + key + ": " + e.what());
    }
    return catipaliseFirstLetter(text.empty() ? fallback : text);
}

// The limits are exclusive and apply to the count before the request: on the App Store 0 to 3 pass
// and 4 does not, on Google Play or an unknown store 0 and 1 pass and 2 does not. Other stores are
// refused whatever the count, which leads to the rater's own dialog.
bool inAppAllowed(extensions::InstallerStore store, int counter) {
    using S = extensions::InstallerStore;
    if (store == S::AppStore) return counter < RateBoxExample::LIMIT_INAPP_REVIEW_IOS;
    if (store == S::GooglePlay || store == S::Unknown) return counter < RateBoxExample::LIMIT_INAPP_REVIEW_GOOGLE;
    return false;
}

}  // namespace

std::shared_ptr<RateBoxExample> RateBoxExample::create(std::string appId, std::string titleLabel, std::string messageCustom,
                                                       std::string labelRateNow, std::string askMeLater,
                                                       std::string neverAskAgain, int numberBeforeRating,
                                                       int numberTimeAfterTriggerEvent, int numberDayBeforeRating,
                                                       int numberDayBeforeRatingAskAgain) {
    auto box = std::make_shared<RateBoxExample>(Token{});
    box->rater_ = extensions::appRater();
    if (!box->rater_->isSupported()) {
        log("RateBox is not supported on this platform (not android or ios!)");
        return box;
    }
    box->supported_ = true;
    // The texts must be resolved before setUp(), which hands these fields to the rater once.
    // Changing the public fields later does not reach the rater.
    box->Title = translated(localization::LocalizationGAMETITLE::IDS_TR_RATE_US, titleLabel);
    box->Message = translated(localization::LocalizationGAMETITLE::IDS_TR_RATE_AND_COMMENT, messageCustom);
    box->LabelRate = translated(localization::LocalizationGAMETITLE::IDS_TR_RATE_NOW, labelRateNow);
    box->AskMeLater = translated(localization::LocalizationGAMETITLE::IDS_TR_NOT_NOW, askMeLater);
    box->NeverAskAgain = translated(localization::LocalizationGAMETITLE::IDS_TR_DO_NOT_ASK_AGAIN, neverAskAgain);
    box->setUp(appId, numberBeforeRating, numberTimeAfterTriggerEvent, numberDayBeforeRating, numberDayBeforeRatingAskAgain);
    return box;
}

RateBoxExample::RateBoxExample(Token) {}

// The pointer is cleared only if it is still this box, since a newer one may have replaced it. The
// hold has to end here because the stopped timer can no longer end it, and the flag would stay
// claimed.
RateBoxExample::~RateBoxExample() {
    if (last() == this) last() = nullptr;
    if (_myTimerRateUs) _myTimerRateUs->stop();
    endHold();
}

RateBoxExample* RateBoxExample::ins() { return last(); }
void RateBoxExample::resetForTests() { last() = nullptr; }

void RateBoxExample::setUp(const std::string& appId, int numberBeforeRating, int numberTimeAfterTriggerEvent,
                           int numberDayBeforeRating, int numberDayBeforeRatingAskAgain) {
    using S = extensions::InstallerStore;
    auto& r = *rater_;
    const S store = r.installerStore();
    store_ = extensions::installerStoreName(store);
    const auto impl = store == S::AppStore || store == S::Unknown ? extensions::RaterImplementation::IOS
                                                                  : extensions::RaterImplementation::Android;
    r.setApplicationId(appId, impl);
    r.setAutoPrompt(false);
    r.retrieveApplicationId();
    r.setLaunchesUntilPrompt(numberBeforeRating);
    r.setDaysUntilPrompt(numberDayBeforeRating);
    r.setTimeBeforeReminding(numberDayBeforeRatingAskAgain);
    r.setSignificantEventsUntilPrompt(numberTimeAfterTriggerEvent);
    r.setDialogMessage(Message);
    r.setDialogTitle(Title);
    r.setDialogLabels(LabelRate, AskMeLater, NeverAskAgain);

    rt::NativeApplication::instance().on(rt::Event::ACTIVATE, this, &RateBoxExample::onAppActivate);
    r.on(extensions::IAppRater::RATE_SELECTED, this, &RateBoxExample::onRate);
    r.on(extensions::IAppRater::LATER_SELECTED, this, &RateBoxExample::onLater);
    r.on(extensions::IAppRater::DECLINE_SELECTED, this, &RateBoxExample::onDecline);
    r.on(extensions::IAppRater::DIALOG_DISPLAYED, this, &RateBoxExample::onDisplayed);
    r.on(extensions::IAppRater::REVIEW_COMPLETE, this, &RateBoxExample::onReviewComplete);

    const std::string name = storageName();
    rt::log("rateBox storage file name : " + name);
    _storage = rt::LocalStore::open(name);
    // Zero is written only when the key is missing, so a count kept from an earlier run survives.
    if (!_storage->has(KEY_COUNTER)) _storage->set(KEY_COUNTER, 0);
    last() = this;
}

std::string RateBoxExample::storageName() const { return rt::appInfo().id + "_" + rt::appInfo().version; }

int RateBoxExample::reviewControllerCounter() const {
    if (!_storage) return 0;
    auto v = _storage->get(KEY_COUNTER);
    // Stored data is outside data: anything but a whole number counts as none.
    if (!v || !v->is_number_integer()) return 0;
    const auto n = v->get<long long>();
    // The clamp works on the long long before the cast: -5 gives 0 and 3000000000 gives
    // 2147483647. A count that large fails inAppAllowed(), so the later counter + 1 cannot
    // overflow.
    return n < 0 ? 0 : n > INT32_MAX ? INT32_MAX : int(n);
}

bool RateBoxExample::areRatingConditionsMet() { return supported_ && rater_->areRatingConditionsMet(); }

bool RateBoxExample::didRateCurrentVersion() {
    if (!supported_ || !_storage) return false;
    auto v = _storage->get(KEY_DID_RATE);
    if (!v) return false;
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_boolean()) return v->get<bool>();
    return false;
}

// The in-app route needs both the rater's support and a count below the limit; if either is
// lacking the rater's dialog opens. areRatingConditionsMet() is not consulted here, so a caller
// that wants the launch and day thresholds respected must ask it first.
void RateBoxExample::showRatingDialog() {
    if (!supported_) return;
    const bool review = rater_->isInAppReviewSupported();
    const int counter = reviewControllerCounter();
    log("Showing dialog...");
    log(std::string("review is Supported : ") + word(review));
    log("installer store : " + store_);
    log("reviewControllerCounter : " + std::to_string(counter));
    auto store = extensions::installerStoreFromName(store_).value_or(extensions::InstallerStore::Unknown);
    if (review && inAppAllowed(store, counter)) {
        log("Showing In-App Review...");
        log("Timer started");
        // One hold at a time: a new request renews the 10 s from now.
        if (_myTimerRateUs) _myTimerRateUs->stop();
        // The old hold is given back before a new one is taken, as assigning over release_ would
        // drop its function uncalled.
        endHold();
        if (holdPreloader) {
            try {
                release_ = holdPreloader();
            } catch (const std::exception& e) {
                // A failed claim does not stop the review: release_ stays empty and endHold() then
                // has nothing to do.
                log(std::string("preloader hold: ") + e.what());
            }
        }
        _myTimerRateUs = std::make_shared<rt::Timer>(REVIEW_HOLD_MS, 1);
        _myTimerRateUs->on(rt::TimerEvent::TIMER_COMPLETE, this, &RateBoxExample::onHoldTimer);
        _myTimerRateUs->start();
        // The request comes after the hold, so the flag is already set if the review sheet
        // deactivates the app at once.
        rater_->requestInAppReview();
        // The count rises with the request and not with REVIEW_COMPLETE, so a request the store
        // answers with no sheet still uses one up.
        const int now = counter + 1;
        _storage->set(KEY_COUNTER, now);
        if (now >= LIMIT_INAPP_REVIEW_IOS) dispatchEvent(rt::Event(REVIEW_LIMIT_REACHED));
        flush();
        log("rating counter : " + std::to_string(now));
    } else {
        log("Showing Legacy Review...");
        rater_->showRatingDialog();
    }
}

void RateBoxExample::onHoldTimer(rt::Event&) {
    log("Timer stopped");
    endHold();
}

// The function is moved out before it is called, so a hold is given back at most once even if the
// release leads back here. A moved-from std::function has an unspecified value, hence the explicit
// nullptr.
void RateBoxExample::endHold() {
    auto release = std::move(release_);
    release_ = nullptr;
    if (!release) return;
    try {
        release();
    } catch (const std::exception& e) {
        log(std::string("preloader release: ") + e.what());
    }
}

void RateBoxExample::incrementEventCounter() {
    if (!supported_) return;
    rater_->userDidSignificantEvent();
    log("incremented event count.");
}

void RateBoxExample::setAutoPrompt(bool useAutoPrompt) {
    if (supported_) rater_->setAutoPrompt(useAutoPrompt);
}

void RateBoxExample::ratingToStore() {
    if (supported_) rater_->rate();
}

bool RateBoxExample::isRatingControllerLimitReached() {
    if (!supported_) return false;
    const int counter = reviewControllerCounter();
    log("rating counter isRatingControllerLimitReached : " + std::to_string(counter));
    if (store_ == extensions::installerStoreName(extensions::InstallerStore::AppStore)) return counter > 3;
    if (store_ == extensions::installerStoreName(extensions::InstallerStore::GooglePlay)) return counter > 0;
    return false;
}

// Only the rater's own state is reset; the counter and the rated mark in _storage stay as they
// are.
void RateBoxExample::resetRateBox() {
    if (!supported_) return;
    rater_->reset();
    log("Reset.");
}

void RateBoxExample::onRate(rt::Event&) {
    log("User did rate!");
    if (!_storage) return;
    // Listeners run before the mark is stored, so one that calls didRateCurrentVersion() still
    // gets the earlier answer.
    dispatchEvent(rt::Event(DID_RATE));
    _storage->set(KEY_DID_RATE, 1);
    flush();
}

void RateBoxExample::onLater(rt::Event&) { log("user declined to rate."); }
void RateBoxExample::onDecline(rt::Event&) { log("user will never rate!"); }
void RateBoxExample::onDisplayed(rt::Event&) { log("Prompt is showing"); }
void RateBoxExample::onReviewComplete(rt::Event&) { log("We displayed the rating dialog"); }
// Each activation is reported as a launch, so returning to the app counts towards the launch
// threshold too.
void RateBoxExample::onAppActivate(rt::Event&) { rater_->applicationLaunched(); }

void RateBoxExample::flush() {
    if (_storage && !_storage->flush()) log("the rating store could not be written");
}

}  // namespace dialogs

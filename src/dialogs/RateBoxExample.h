#pragma once
// The rating prompt over the app-rater extension. It prefers the store's in-app review, a
// limited number of times per version of the app (LIMIT_INAPP_REVIEW_IOS on the App Store,
// LIMIT_INAPP_REVIEW_GOOGLE on Google Play or an unidentified store, never on others), and
// otherwise shows the rater's own dialog with the game's translated texts.
//
// Its counts live in the local store named application id + "_" + version (one store per
// version): `reviewControllerCounter` (in-app reviews requested) and `didRate` (1 once the
// player chose to rate in the rater's dialog).
//
// During an in-app review the root's preloaderActive is held for REVIEW_HOLD_MS so that
// leaving the app for the review sheet raises no resume dialog. The hold goes through
// `holdPreloader` (by default a hold "in-app review" on startup::PreloaderActive, the run's
// flag): the release given back ends this hold only, so an interstitial that holds the flag
// meanwhile keeps it.
#include <functional>
#include <memory>
#include <string>

#include "runtime/Events.h"
#include "startup/PreloaderActive.h"

namespace rt {
class LocalStore;
class Timer;
}  // namespace rt
namespace extensions {
class IAppRater;
}

namespace dialogs {

// Takes a hold on the root's preloaderActive; answers the function that gives it back.
using PreloaderHold = startup::PreloaderActive::Claim;

class RateBoxExample : public rt::EventDispatcher {
    struct Token {};

public:
    static constexpr int LIMIT_INAPP_REVIEW_IOS = 4;
    static constexpr int LIMIT_INAPP_REVIEW_GOOGLE = 2;
    static constexpr double REVIEW_HOLD_MS = 10000;
    static constexpr const char* REVIEW_LIMIT_REACHED = "reviewLimitReached";
    static constexpr const char* DID_RATE = "didRate";
    static constexpr const char* KEY_COUNTER = "reviewControllerCounter";
    static constexpr const char* KEY_DID_RATE = "didRate";

    static std::shared_ptr<RateBoxExample> create(std::string appId = "", std::string titleLabel = "RATE US",
                                                  std::string messageCustom = "Rate and/or Comment this game if you like it!",
                                                  std::string labelRateNow = "Rate Now", std::string askMeLater = "Not Now",
                                                  std::string neverAskAgain = "Don't ask again", int numberBeforeRating = 2,
                                                  int numberTimeAfterTriggerEvent = 1, int numberDayBeforeRating = -1,
                                                  int numberDayBeforeRatingAskAgain = 1);
    // The last prompt whose set-up completed; none before.
    static RateBoxExample* ins();
    static void resetForTests();

    explicit RateBoxExample(Token);
    ~RateBoxExample() override;

    std::string Title, Message, LabelRate, AskMeLater, NeverAskAgain;
    PreloaderHold holdPreloader = startup::PreloaderActive::claim("in-app review");

    bool areRatingConditionsMet();
    bool didRateCurrentVersion();
    void showRatingDialog();
    void incrementEventCounter();
    void enableInlineStoreView() {}
    void setAutoPrompt(bool useAutoPrompt = true);
    void ratingToStore();
    bool isRatingControllerLimitReached();
    void resetRateBox();

    bool supported() const { return supported_; }
    std::string storageName() const;
    int reviewControllerCounter() const;
    bool holding() const { return bool(release_); }

private:
    void setUp(const std::string& appId, int numberBeforeRating, int numberTimeAfterTriggerEvent, int numberDayBeforeRating,
               int numberDayBeforeRatingAskAgain);
    void onRate(rt::Event& e);
    void onLater(rt::Event& e);
    void onDecline(rt::Event& e);
    void onDisplayed(rt::Event& e);
    void onReviewComplete(rt::Event& e);
    void onAppActivate(rt::Event& e);
    void onHoldTimer(rt::Event& e);
    void endHold();
    void flush();

    std::shared_ptr<extensions::IAppRater> rater_;
    bool supported_ = false;
    std::string store_;  // the installer store's name
    std::shared_ptr<rt::LocalStore> _storage;
    std::shared_ptr<rt::Timer> _myTimerRateUs;
    std::function<void()> release_;
};

}  // namespace dialogs

#pragma once
// The game's side of the app services: the points where the game calls them and its answers to
// the cross-promotion client's events.
//
//   cross-promotion taps ("moreAppsClicked", "bannerClicked", "interstitialClicked"):
//       the leave steps: TalVornOutClick set, every sound stopped, talvornInterstitial set, and
//       talvornOnActivate waits for the app's next activation (registered at most once; it
//       removes itself and brings the music back unless the resume dialog is up)
//   "moreAppsDismissed": the music back after a tap, the ad wrapper's banner view shown again
//   "interstitialDisplayed": talvornInterstitial set, talvornOnActivate waits
//   "interstitialDismissed": both marks cleared, the banner view shown again
//   the more-games link (btnLinkHandler): the no-network dialog when the device reports no
//       reachable network, else the more-games panel (talvornMoreGames)
//   the two interstitial points (the title's Play, the end of tool scene B): with a supported
//       ad wrapper the sounds stop, the full-screen phase is held (preloaderActive) and the
//       game goes on at the wrapper's first "SCREEN_DISMISSED" or "FAILED_LOAD"; without one it
//       goes on at once
//   the house interstitial on the show screen and the rating prompt on every title visit.
//
// A point's continuation runs at most once, whatever the number of answers, and only while the
// root still stands on the screen where the point was reached (a root moved on by other means
// is not moved again). A press while a point waits for its answer starts no second one.
//
// Every service is reached through a seam below, filled from the root and the services by
// default; tests replace them.
#include <functional>
#include <memory>
#include <string>

#include "runtime/Events.h"

namespace game {

class RootScene;

class ServiceHooks : public rt::EventDispatcher {
public:
    static constexpr const char* EVENT_LOG_PREFIX = " +[EVENT]:";
    static constexpr const char* MORE_GAMES_LOG = "btnLinkHandler called";
    static constexpr int HOUSE_INTERSTITIAL_DELAY_MS = 100;

    // What the game needs of the ad-network wrapper. An empty function counts as "no wrapper":
    // not supported, nothing to show, the banner view untouched.
    struct AdPort {
        std::function<bool()> isSupported;
        // False when the wrapper would show nothing and send no answer (ads turned off).
        std::function<bool()> canShow;
        std::function<void(bool)> setVisibility;
        std::function<void(bool displayLoadMc)> showInterstitialAd;
        // Where "SCREEN_DISMISSED" and "FAILED_LOAD" arrive.
        std::function<rt::EventDispatcher*()> events;
    };
    // The rating prompt; `exists` false where none was made.
    struct RatingPort {
        std::function<bool()> exists;
        std::function<bool()> areRatingConditionsMet;
        std::function<bool()> didRateCurrentVersion;
        std::function<void()> showRatingDialog;
        std::function<void()> incrementEventCounter;
    };

    explicit ServiceHooks(RootScene& root);
    ~ServiceHooks() override;

    // ---- Seams (defaults reach the root's members and the services) -----------------------
    AdPort ads;
    RatingPort rating;
    // Takes the full-screen claim on preloaderActive and answers the function that gives it back.
    std::function<std::function<void()>()> holdFullScreen;
    // The resume dialog is up (leaveui's resumeOn).
    std::function<bool()> resumeDialogUp;
    // The reachability extension is supported and reports no reachable network.
    std::function<bool()> noNetwork;
    // The no-network dialog where the build has one (false when it has none).
    std::function<bool()> showNoNetworkDialog;
    // The cross-promotion client's more-games panel and house interstitial, in the root.
    std::function<void()> showMoreGames;
    std::function<void()> showHouseInterstitial;

    // ---- Cross-promotion events -----------------------------------------------------------
    void talMoreAppsClicked(rt::Event& e);
    void talBannerClicked(rt::Event& e);
    void talInterstitialsClicked(rt::Event& e);
    void talMoreAppsDismissed(rt::Event& e);
    void talInterstitialsDisplayed(rt::Event& e);
    void talInterstitialsDismissed(rt::Event& e);
    // The application's activate listener after a cross-promotion screen.
    void talvornOnActivate(rt::Event& e);
    bool awaitingActivation() const;

    // ---- Game points ----------------------------------------------------------------------
    void btnLinkHandler(rt::Event* e);
    void talvornMoreGames();
    // The interstitial point of Play and of the end of tool scene B.
    void interstitialPoint(std::function<void()> continueGame);
    bool interstitialPending() const { return static_cast<bool>(pending_); }
    void houseInterstitialPoint();
    void ratingPoint();

private:
    void leaveSteps();
    void listenActivation();
    void onAdAnswer(rt::Event& e);
    void stopListeningAds();
    bool adSupported() const;
    void setAdVisibility(bool visible);
    void logEvent(const rt::Event& e) const;

    RootScene& root_;
    std::function<void()> pending_;      // the waiting point's continuation
    int pendingFrame_ = 0;               // the screen it was reached on
    std::function<void()> release_;      // gives the full-screen claim back
    rt::LiveRef<rt::EventDispatcher> answers_;  // where the waiting point listens
};

}  // namespace game

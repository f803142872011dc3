#pragma once
// The game's door to the AdMob ad network, through the ad-network extension
// (extensions::adNetwork()). The start-up frame makes one wrapper; the root keeps it as
// `adMob`. The wrapper waits for BootUp's "CONSENT_ACQUIRE" (or initialises at once when
// BootUp already settled consent), keeps one interstitial preloaded and shows it on request
// behind the three-second loading screen `Loading`. Every request carries the consent state
// read from BootUp's getters. Interstitials are capped at 8 a run and never shown within
// 7000 ms of the app's last activation.
//
// It draws on the stage it is given (on top of the display list): the loading screen, the
// black shape over the stage while an interstitial is up, and the banner strips.
//
// Every delayed step (fades, the forced close, the delayed banner destroy) acts on the
// objects it was made for, and is dropped once the wrapper is gone. A destroyed banner view
// stays destroyed: later calls on it do nothing. `showAds` never turns true while the app is
// in the background.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Events.h"
#include "startup/PreloaderActive.h"

namespace rt {
class DisplayObject;
class MovieClip;
class Shape;
class Stage;
class Timer;
class TimerEvent;
}  // namespace rt

namespace extensions {
class IAdNetwork;
class FullScreenAd;
class BannerView;
class AdEvent;
struct AdRequest;
}  // namespace extensions

namespace ads {

// Takes a claim on the root's `preloaderActive` (it reads 1 while any claim is held) and
// answers the function that gives the claim back. The start-up frame wires it to the root;
// without it the wrapper only logs.
using PreloaderHold = startup::PreloaderActive::Claim;

class AdMobAsV3 : public rt::EventDispatcher {
public:
    // Events: no payload, type equal to the name.
    static constexpr const char* SCREEN_PRESENTED = "SCREEN_PRESENTED";
    static constexpr const char* SCREEN_DISMISSED = "SCREEN_DISMISSED";
    static constexpr const char* FAILED_LOAD = "FAILED_LOAD";
    static constexpr const char* TIMER_ENDED = "TIMER_ENDED";
    static constexpr const char* ACTIVATE_ON = "ACTIVATE_ON";
    static constexpr const char* DESTROY_BANNER = "DESTROY_BANNER";
    static constexpr const char* LEAVE_APPLICATION = "LEAVE_APPLICATION";  // never sent
    static constexpr const char* REWARDED_STARTED = "REWARDED_STARTED";    // never sent
    static constexpr const char* REWARDED_RECEIVED = "REWARDED_RECEIVED";
    static constexpr const char* REWARDED_OPENED = "REWARDED_OPENED";
    static constexpr const char* REWARDED_REWARDED = "REWARDED_REWARDED";
    static constexpr const char* REWARDED_CLOSED = "REWARDED_CLOSED";
    static constexpr const char* REWARDED_INT_RECEIVED = "REWARDED_INT_RECEIVED";
    static constexpr const char* REWARDED_INT_OPENED = "REWARDED_INT_OPENED";
    static constexpr const char* REWARDED_INT_REWARDED = "REWARDED_INT_REWARDED";
    static constexpr const char* REWARDED_INT_CLOSED = "REWARDED_INT_CLOSED";
    static constexpr const char* REWARDED_INT_FAILED_LOAD = "REWARDED_INT_FAILED_LOAD";

    static constexpr int ACTIVATE_TIME_DELAY = 7000;
    static constexpr int ACTIVATE_TIME_DELAY_REWARD = 2000;
    static constexpr int SUB_BANNER_SPACE = 16;
    static constexpr const char* LOADING_NAME = "loadingMessageAd";

    // Class-wide, one set a run.
    static int interstialShowedUp;
    static int interstialShowedUpMax;  // 8
    static bool rewardOverwriteByInterstitial;
    static bool isInit();
    // A fresh run (tests): the class-wide values back to their start.
    static void resetForTests();

    // stageWidth, stageHeight and isChildDirected are accepted and have no effect (the size
    // comes from the stage, the child treatment from the consent state). Unit ids: the
    // network's sample units when testEnabled, else the iOS arguments on iOS (manufacturer
    // contains "iOS") and the Android ones elsewhere.
    explicit AdMobAsV3(rt::Stage& stage, std::string androidBannerId = "", std::string androidInterstitialId = "",
                       std::string iosBannerId = "", std::string iosInterstitialId = "", int stageWidth = 700,
                       int stageHeight = 500, bool isChildDirected = false, bool testEnabled = false,
                       bool preloadInterstital = true, std::string ios_app_id = "", std::string androidRewardId = "",
                       std::string iosRewardId = "", std::string androidRewardIntId = "", std::string iosRewardIntId = "");
    ~AdMobAsV3() override;

    // The seam to the root's preloaderActive (wired by the start-up frame).
    PreloaderHold holdPreloader;
    // Shows the no-network dialog on the stage (nnetwork::NNetwork::request) and answers
    // whether it could; empty: the dialog is not available.
    std::function<bool()> showNoNetworkDialog;

    bool isSupported() const;
    void showInterstitialAd(bool displayLoadMc = false);
    void loadInterstitialAd(bool autoDisplay = true, int maxDelaySecond = 0, bool preload = false);
    bool isInterstitialReady();
    void destroyAd();
    void setVisibility(bool visibility);
    void timerHandlerEndShowInterstitial(rt::TimerEvent& e);
    void timerHandlerEndShowInterstitialStopped(rt::TimerEvent& e);
    double getScreenInche() const;
    bool isTablet() const;
    void setPreloadInterstitial(bool value) { _preloadInterstitial = value; }
    void closeMcLoading();

    // Banner.
    void showAdTop();
    void showAdBottom();
    void refreshAd();
    void toggleAdVisibility();
    void timerHandlerEndDestroyBannerStart(int destroyAdDelayMilliSecond = 0);
    // Rewarded unit (video, or the rewarded interstitial in overwrite mode).
    void showRewardAd();
    void rewardVideoLoadNewOne();
    bool isRewardAdLoaded();
    bool didReceiveReward() const { return _rewardReceived; }
    bool didRewardAdLoaded() const { return _rewardAdLoaded; }
    // Own rewarded-interstitial unit.
    void rewardIntLoadNewOne();
    bool isRewardIntAdLoaded() const;
    bool didReceiveRewardInt() const { return _rewardIntReceived; }
    bool didRewardIntAdLoaded() const { return _rewardIntAdLoaded; }

    // Public state.
    bool showAds = true;
    bool deactivateMode = false;
    bool adIsVisible = true;
    std::shared_ptr<extensions::FullScreenAd> interstitial, rewardedVideoAd, rewardedInterstitialAd;
    std::shared_ptr<extensions::BannerView> adView;

    // Read-only views for the game and tests.
    int timerLastActivate() const { return _timerLastActivate; }
    const std::string& contentRating() const { return _contentRating; }
    const std::string& bannerPosition() const { return _bannerPosition; }
    const std::string& interstitialId() const { return _interstitialId; }
    const std::string& bannerId() const { return _bannerId; }
    const std::string& rewardId() const { return _rewardId; }
    const std::string& rewardIntId() const { return _rewardIntId; }
    std::shared_ptr<rt::MovieClip> loadingMc() const { return _loadingMc; }
    std::shared_ptr<rt::Shape> transitionRec() const { return _transitionRec; }
    std::shared_ptr<rt::Shape> subBanner() const { return _subBanner; }
    std::shared_ptr<rt::Shape> secondBanner() const { return _secondBanner; }
    double percentage() const { return _percentage; }

private:
    void onConsentAcquire(rt::Event&);
    void initAdmob();
    void initialisedHandler(rt::Event&);
    void onDeactivate(rt::Event&);
    void onExiting(rt::Event&);
    void onActivate(rt::Event&);
    extensions::AdRequest buildAdRequest();
    bool interstitialAllowedNow() const;
    void showNow();
    void dropWaitTimer();

    // Interstitial notices.
    void onInterstitialLoaded(rt::Event&);
    void onFailedReceiveAd(rt::Event&);
    void onScreenPresented(rt::Event&);
    void onScreenDismissed(rt::Event&);
    // Loading screen.
    void showLoadingCallBack(rt::Event&);
    void loadingEndedWithoutAd();
    void fadeAndClose(std::weak_ptr<rt::MovieClip> loading, std::weak_ptr<rt::Shape> rec);
    void closeLoading(std::weak_ptr<rt::MovieClip> loading, std::weak_ptr<rt::Shape> rec);
    void removeTransitionLater(std::weak_ptr<rt::Shape> rec);
    void removeFromStage(const std::shared_ptr<rt::DisplayObject>& obj);
    bool onStageTop(const std::shared_ptr<rt::DisplayObject>& obj) const;
    void releasePreloader();
    // Runs fn after ms unless the wrapper is gone by then.
    void later(double ms, std::function<void()> fn);

    // Banner.
    void showBanner(bool top);
    void onBannerReceived(rt::Event&);
    void onBannerError(rt::Event&);
    void onBannerOpened(rt::Event&);
    void onBannerClosed(rt::Event&);
    void addStrips();
    void removeStrips();
    void onDestroyTimer(rt::TimerEvent&);
    bool bannerUsable() const;
    // Rewarded unit.
    void onRewardLoaded(rt::Event&);
    void onRewardFailed(rt::Event&);
    void onRewardShow(rt::Event&);
    void onRewardDismissed(rt::Event&);
    void onReward(rt::Event&);
    void listenRewardUnit(extensions::FullScreenAd& ad);
    void rewardNotReady();
    // Own rewarded-interstitial unit.
    void onRewardIntLoaded(rt::Event&);
    void onRewardIntFailed(rt::Event&);
    void onRewardIntError(rt::Event&);
    void onRewardIntShow(rt::Event&);
    void onRewardIntDismissed(rt::Event&);
    void onRewardInt(rt::Event&);

    std::shared_ptr<extensions::IAdNetwork> _network;
    std::weak_ptr<rt::Stage> _stage;
    int _stageWidth = 0, _stageHeight = 0;
    std::string _interstitialId, _bannerId, _rewardId, _rewardIntId, _iosAppId;
    bool _preloadInterstitial = true;
    bool _supported = false;
    bool _listeningConsent = false;
    bool _lifecycle = false;
    bool _bannerDestroyed = false;
    int _timerLastActivate = 0;
    std::shared_ptr<rt::Timer> timer;
    std::shared_ptr<rt::MovieClip> _loadingMc;
    double _frameLoaded = 0, _percentage = 0;
    std::shared_ptr<rt::Shape> _transitionRec;
    double _transitionDelay = 0.1;
    int _transitionStartDelay = 900;
    std::string _contentRating = "T";
    std::string _bannerPosition;
    std::shared_ptr<rt::Shape> _subBanner, _secondBanner;
    unsigned _subBannerColor = 0x000000, _additionalColor = 0xF4DE28;
    int _additionalHeight = 8;
    bool _rewardReceived = false, _rewardAdLoaded = false;
    bool _rewardIntReceived = false, _rewardIntAdLoaded = false;
    bool _overwriteMode = false;  // rewardOverwriteByInterstitial as it stood at initialisation
    std::function<void()> _preloaderRelease;
    bool _preloadPending = false;  // a preload skipped while the app was in the background
    std::vector<unsigned> _delays;
};

}  // namespace ads

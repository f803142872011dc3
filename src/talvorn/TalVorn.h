#pragma once
// The cross-promotion client's facade: static members only. It keeps the start values, starts
// the client once the player's consent is settled, asks the service for authorisation under a
// 6-second guard and for the more-games list under a 1.5-second guard, keeps the install flag,
// opens the more-games panel and the house interstitial, starts the installed-games scan,
// gives the device identifier for reports, tracks the app's activation and the Back and Menu
// keys, and announces the client's screens through DISPACHER.
//
// Guards. Authorisation: 0 free, -1 asked, 1 answered; the 6 s timer's first tick frees it.
// An answer that comes after its window has closed is applied and leaves the guard free, and
// a new request replaces one still in flight, so that no order of answers and ticks keeps the
// client from asking again after a window. More-games list: -1 closed, 0 free, 1 list held;
// only a list the service really served (an object with a `games` list) holds it.
//
// Requests and answers: see TalVornRoutes.cpp. Every answer is outside data: bounded,
// type-checked field by field, and a handler never lets an exception escape.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/Display.h"
#include "runtime/Events.h"
#include "talvorn/CrossPromotionViews.h"

namespace talvorn {

class StorageInstalledGames;

class TalVorn {
public:
    TalVorn() = delete;

    static constexpr const char* MOREAPPS_CLICKED = "moreAppsClicked";
    static constexpr const char* MOREAPPS_DISMISSED = "moreAppsDismissed";
    static constexpr const char* BANNER_CLICKED = "bannerClicked";
    static constexpr const char* INTERSTITIAL_CLICKED = "interstitialClicked";
    static constexpr const char* INTERSTITIAL_DISPLAYED = "interstitialDisplayed";
    static constexpr const char* INTERSTITIAL_DISMISSED = "interstitialDismissed";
    static constexpr const char* STORAGE_DIRECTORY = "marvost";
    static constexpr double AUTH_GUARD_MS = 6000;
    static constexpr double LIST_GUARD_MS = 1500;
    static constexpr const char* AUTH_REFUSED = "Cant't load the TalVorn API. Put a correct game key.";

    static rt::EventDispatcher& DISPACHER();

    // The service base address (build settings, or the run's --services).
    static std::string talvornURL();

    static void init(std::shared_ptr<rt::DisplayObject> stg, const std::string& key, int bannerVersionA = 2,
                     int bannerAlignA = 0);
    static void initByEvent();
    static void initWithData(const std::string& key, int bannerVersionA = 2, int bannerAlignA = 0);
    static void hndNewWork();
    static void scanInstalledGames(const std::optional<std::string>& appIds, const std::optional<std::string>& appKeys);
    static void showMoreGamesApp(rt::DisplayObject* dsp);
    static void showInterstitialAds(rt::DisplayObject* dsp, int delayMilSec = 100);
    // The banner: shown in the host 100 ms later from the set prepared before; then the next
    // set is asked for.
    static void show(const std::string& type, double x, double y, double width, double height,
                     std::shared_ptr<rt::DisplayObject> host, double containerX, double containerY,
                     double containerWidth, double containerHeight, double thumbSize = 0);
    static bool hide();
    static std::optional<std::string> getGUID();
    static void getMoreApps();
    static void debugLog(const std::string& str);

    // State read by others.
    static bool inited();
    static StorageInstalledGames* storageInstalledGames();
    static bool moreGamesEnable();
    static void setMoreGamesEnable(bool on);
    static std::shared_ptr<rt::DisplayObject> STAGE();
    static bool appDeactivatedNow();
    static int bannerVersion();
    static int bannerAlign();
    static const std::string& testEventText();

    // State for diagnostics and tests.
    static int masterId();
    static const std::string& age();
    static const std::optional<std::string>& udid();
    static int authGuard();
    static int listGuard();
    static const std::string& moreGamesAppList();
    static const nlohmann::json* preparedBannerSet();
    static const nlohmann::json* shownBannerSet();
    static IMoreGamesPanel* panel();
    static IHouseInterstitial* interstitial();
    static IBanner* banner();

    // The answer handlers, given an answer's text (also fed by the fuzz target).
    static void onAuthAnswer(const std::string& text);
    static void onMoreAppsAnswer(const std::string& text);
    static void onCampaignAnswer(const std::string& text);
    static void onInterstitialImpressionAnswer(const std::string& text);
    static void onPackageRemovedAnswer(const std::string& text);

    // The reports.
    static void moreAppSendClick(const nlohmann::json& record);
    static void interstitialClick(const nlohmann::json* entry);
    static void interstitialSendImpressions();
    static void moreAppSendImpressions();
    static void impressionBannerV1(const nlohmann::json& set);
    static void impressionBannerV2(const nlohmann::json& entry);
    static void bannerClick(const nlohmann::json& entry, int masterIdAtPrepare);
    static void packageRemovedHandler(const std::string& packageName);

    // Forgets all state (a fresh process).
    static void resetForTests();

private:
    static void log(const std::string& txt);
    static void getAuthHnd();
    static void getAuth();
    static void loadListForMoreGamesApp();
    static void checkKeypress(rt::Event& e);
    static std::string installedGamesValue();
    static void makeMoreGamesAppList(const nlohmann::json& list);
    static void prepareBannerSet(const nlohmann::json& set);
    static void sendReport(const std::string& tag, const class RouteAddress& address);
    friend struct TalVornState;
};

}  // namespace talvorn

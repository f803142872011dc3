#pragma once
// The facade's class-level state, shared by its two source files.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Runtime.h"
#include "runtime/net/HttpRequest.h"
#include "talvorn/CrossPromotionViews.h"
#include "talvorn/utils/StorageInstalledGames.h"

namespace talvorn {

struct TalVornState {
    struct InitData {
        std::string key;
        int bannerVersion = 2;
        int bannerAlign = 0;
    };

    std::shared_ptr<rt::DisplayObject> stage;
    std::optional<InitData> initData;
    std::optional<std::string> paramsKey;  // `params.key`: set once started
    bool inited = false;
    std::string age = "-1";
    int masterId = 0;
    std::optional<std::string> udid;
    int getAuthLoaded = 0;
    std::shared_ptr<rt::Timer> getAuthLoadTimer;
    int moreGameListloaded = -1;
    std::shared_ptr<rt::Timer> moreGameListloadTimer;
    bool moreGamesEnable = false;
    std::string moreGamesAppList;
    std::unique_ptr<StorageInstalledGames> storageInstalledGames;
    std::unique_ptr<IHouseInterstitial> interstitial;
    std::unique_ptr<IMoreGamesPanel> panel;
    std::unique_ptr<IBanner> banner;
    bool appDeactivatedNow = false;
    int bannerVersion = 2;
    int bannerAlign = 0;
    std::string testEventText;

    // The banner.
    std::optional<nlohmann::json> dataLoaded;      // the shown set
    std::optional<nlohmann::json> dataNextLoaded;  // the prepared set
    std::shared_ptr<rt::DisplayObject> host;
    double thumbSize = 0;
    unsigned showDelay = 0;
    std::set<std::string> bannerAlreadySendedImpressions;

    // Requests: one slot per kind that has an answer to apply (a new one replaces one in
    // flight), and the reports in flight.
    std::shared_ptr<rt::HttpRequest> authRequest, moreAppsRequest, campaignRequest, impressionRequest, packageRequest;
    std::vector<std::shared_ptr<rt::HttpRequest>> reports;

    static TalVornState& get();
    static void reset();
};

// The rights of the ad-consent component (all false before it exists).
bool storageRight();
bool selectRight();
bool measureRight();

}  // namespace talvorn

#pragma once
// The cross-promotion service's routes in the stand-in: GET (and, for the banner click, POST)
// /index.php with the route in "r", answering from talvorn/ of the data folder:
//     catalogue.json   the maker's games: id_game, title, key, android_package, ios_store_id,
//                      icon, icon_last_update, featured, priority
//     campaigns.json   "moreapps" (campaign_id, games: the listed ids in order), "banners"
//                      (campaign_id, per_set, games), "interstitials" (a list of campaign_id,
//                      game_id, interstitial_creative_id, creatives: ratio and picture) and
//                      "frame_template" (its pictures by name)
//     config.json      game_keys (see ServiceSettings), banner_version, banner_align, image_h,
//                      image_v, store ("android" or "ios": whose store pages the answers name)
// Pictures are named under images/uploads/ of the data folder; answers that carry full picture
// addresses point them at the stand-in itself. Games whose keys the request lists as installed
// are left out of the lists. Routes that carry a game key refuse an unknown one as the service
// does: {"success": false, "master_id": 0, ...}; a request without its required pairs gets 400.
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "StandIn.h"

namespace services {

class TalvornService {
public:
    TalvornService(const StandIn& standIn, std::vector<std::string> gameKeys)
        : standIn_(standIn), commandLineKeys_(std::move(gameKeys)) {}

    void answer(const httplib::Request& req, httplib::Response& res, RouteNote& note);

private:
    struct Data;  // the three files of one request, read afresh each time
    using Fields = std::map<std::string, std::string>;

    std::optional<nlohmann::json> readJson(const std::string& name, std::string& error) const;
    bool knownKey(const Data& data, const std::string& key) const;

    nlohmann::json authorisation(const Data& data, const Fields& f, const std::string& base);
    nlohmann::json moreGames(const Data& data, const Fields& f, const std::string& base) const;
    nlohmann::json bannerSet(const Data& data, const Fields& f);
    nlohmann::json interstitials(const Data& data, const Fields& f, const std::string& base, size_t turn) const;
    nlohmann::json packageRemoved(const Data& data, const std::string& package) const;

    const StandIn& standIn_;
    const std::vector<std::string> commandLineKeys_;
    std::mutex mutex_;
    std::map<std::string, long long> masterIds_;  // by device id
    long long nextMasterId_ = 1001;
    size_t bannerTurn_ = 0;        // the next banner set starts at this game of the list
    size_t interstitialTurn_ = 0;  // the advert that comes first in the next interstitial data
};

}  // namespace services

/*
 * Turns one game's JSON entry into typed fields and back. Reading lets makeRecord accept or reject
 * the entry before anything is copied.
 */
#include "talvorn/construct/GameInfo.h"

#include "talvorn/MoreGamesListCache.h"
#include "talvorn/utils/AnswerJson.h"

namespace talvorn::construct {

std::shared_ptr<GameInfo> GameInfo::fromJson(const nlohmann::json& entry) {
    auto r = MoreGamesListCache::makeRecord(entry);
    if (!r) return nullptr;
    auto g = std::make_shared<GameInfo>();
    // The typed get calls throw on a value of another type, so they rely on the types makeRecord
    // gives these keys.
    g->campaign_id = (*r)["campaign_id"].get<int>();
    g->id_game = (*r)["id_game"].get<int>();
    g->title = (*r)["title"].get<std::string>();
    g->icon_url = (*r)["icon_url"].get<std::string>();
    g->icon_last_update = (*r)["icon_last_update"].get<std::string>();
    g->market_url = (*r)["market_url"].get<std::string>();
    g->featured = (*r)["featured"].get<int>();
    g->priority = (*r)["priority"].get<int>();
    const nlohmann::json* loaded = AnswerJson::field(entry, "icon_loaded");
    // The type is tested before get, so a 1 or a "true" reads as false instead of throwing.
    g->icon_loaded = loaded && loaded->is_boolean() && loaded->get<bool>();
    return g;
}

// The try count and timer are written but not read back by fromJson, so a reloaded record starts
// both at 0.
nlohmann::json GameInfo::toJson() const {
    return nlohmann::json{{"icon_bmp", nullptr},
                          {"icon_loaded", icon_loaded},
                          {"icon_load_try", icon_load_try},
                          {"icon_load_timer", icon_load_timer},
                          {"campaign_id", campaign_id},
                          {"id_game", id_game},
                          {"title", title},
                          {"icon_url", icon_url},
                          {"icon_last_update", icon_last_update},
                          {"market_url", market_url},
                          {"featured", featured},
                          {"priority", priority}};
}

// The separator keeps pairs apart: 1 and 23 give "1_23", 12 and 3 give "12_3".
std::string GameInfo::key() const { return std::to_string(campaign_id) + "_" + std::to_string(id_game); }

}  // namespace talvorn::construct

#pragma once
// One game of the more-games list: the fields of a service entry and of a record file, and
// what the client keeps of its icon (the picture, whether it is loaded, the download tries
// and the frames left before the next try).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace rt {
class BitmapData;
}

namespace talvorn::construct {

class GameInfo {
public:
    std::shared_ptr<rt::BitmapData> icon_bmp;
    bool icon_loaded = false;
    int icon_load_try = 0;
    int icon_load_timer = 0;
    int campaign_id = 0;
    int id_game = 0;
    std::string title;
    std::string icon_url;
    std::string icon_last_update;
    std::string market_url;
    int featured = 0;
    int priority = 0;

    // Counts the icon loads started for this record: an answer of an older load is ignored.
    std::uint64_t iconRequest = 0;

    // A record from a service entry or a record file (its `icon_loaded` taken only when it is
    // true); none without whole-number ids.
    static std::shared_ptr<GameInfo> fromJson(const nlohmann::json& entry);
    // Every field, `icon_bmp` as null: the record file and what the click operation gets.
    nlohmann::json toJson() const;
    // campaign_id "_" id_game
    std::string key() const;
};

}  // namespace talvorn::construct

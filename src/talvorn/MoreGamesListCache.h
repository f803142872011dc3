#pragma once
// The data side of the more-games panel: the list of the maker's games merged from every list
// the service sends, cached within the storage right in the folder "marvost/moreApps" (of the
// documents folder when it may be written, else of the app's private storage): the list file
// "list_<game key>.jsn" (the entry keys "campaign_id_id_game", joined by ",") and one record
// file "<campaign_id>/<id_game>/info.jsn" a game. Opening and closing only log; the panel's
// view replaces this when it is built.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "talvorn/CrossPromotionViews.h"

namespace talvorn {

class MoreGamesListCache : public IMoreGamesPanel {
public:
    static const std::string DIRECTORY;  // "marvost/moreApps"

    MoreGamesListCache(const std::string& key, PanelClick click);

    bool hasGames() const override { return !viewList_.empty(); }
    void takeList(const nlohmann::json& list) override;
    void show(rt::DisplayObject* dsp) override;
    bool hide() override;
    bool shown() const override { return shown_; }

    const std::vector<std::string>& viewList() const { return viewList_; }
    const nlohmann::json* record(const std::string& key) const;
    // A tap on the row at this position (nothing past the end).
    void tapRow(std::size_t index);

    // A record from a service entry or a record file; none without whole-number ids.
    static std::optional<nlohmann::json> makeRecord(const nlohmann::json& entry);
    static std::string keyOf(const nlohmann::json& record);
    // True when the digits of `a` name a later date than those of `b`.
    static bool newer(const std::string& a, const std::string& b);

private:
    void readFromDisk();
    void writeList(const std::vector<std::string>& keys);
    void writeRecord(const nlohmann::json& record);
    std::string listFile() const;

    std::string key_;
    PanelClick click_;
    std::map<std::string, nlohmann::json> dicList_;
    std::vector<std::string> viewList_;
    bool externalWrite_ = false;
    bool shown_ = false;
};

}  // namespace talvorn

#pragma once
// The more-games panel's data: every list the service sends is merged into the list shown;
// within the storage right the list, each game's record and each game's icon are kept on disk
// under "marvost/moreApps" (of the documents folder when it can be written, else of the app's
// private storage):
//     "list_<game key>.jsn"                   the keys of the last changed service list
//     "<campaign_id>/<id_game>/info.jsn"      the record as JSON (`icon_bmp` null)
//     "<campaign_id>/<id_game>/ico.ibm"       the icon as PNG bytes
// Missing icons are downloaded through a queue ticked on every frame from the start, open or
// not: a record queued waits (1 + queue length) x 15 frames, then each try waits tries x 30.
//
// Pictures that come late never overwrite newer ones: a record replaced by a newer one (a
// newer icon date or another `featured`) leaves the queue and its download is cancelled, and
// every icon load is numbered, so only the answer of a record's latest load counts.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/MovieClip.h"
#include "runtime/Storage.h"
#include "talvorn/CrossPromotionViews.h"
#include "talvorn/construct/GameInfo.h"

namespace rt {
class PictureLoader;
}

namespace talvorn::construct {

class MoreGamesApp : public IMoreGamesPanel {
public:
    class View;

    static constexpr int ICON_LOADER_DELAY = 30;
    static const std::string DIRECTORY;  // "marvost/moreApps"

    MoreGamesApp(const std::string& key, PanelClick sendClickFun);
    ~MoreGamesApp() override;

    void newGamesListFromServer(const nlohmann::json& listObj);
    // The record at this position of the shown list, or none.
    std::shared_ptr<GameInfo> getGameInfo(int inx) const;

    // IMoreGamesPanel
    bool hasGames() const override { return !viewList_.empty(); }
    void takeList(const nlohmann::json& list) override { newGamesListFromServer(list); }
    void show(rt::DisplayObject* dsp) override;
    bool hide() override;
    bool shown() const override;

    View& view() { return *view_; }
    const std::vector<std::string>& viewList() const { return viewList_; }
    std::shared_ptr<GameInfo> record(const std::string& key) const;
    // The records waiting for a download, in order of arrival.
    const std::vector<std::shared_ptr<GameInfo>>& iconQueue() const { return iconLoaderNeedArr_; }
    bool externalWrite() const { return externalWrite_; }

    // Whether the new icon date is newer than the known one, digit by digit: a character that
    // is no digit, or lies past the end of the known date, counts as 0; the first position
    // where the two differ decides.
    static bool isNewer(const std::string& newDate, const std::string& knownDate);

private:
    void readFromDisk();
    void iconFromDisk(const std::shared_ptr<GameInfo>& g);
    void queue(const std::shared_ptr<GameInfo>& g);
    void unqueue(const std::shared_ptr<GameInfo>& g);
    void tickQueue();
    void startDownload(const std::shared_ptr<GameInfo>& g);
    void iconArrived(const std::shared_ptr<GameInfo>& g, std::uint64_t request, std::shared_ptr<rt::BitmapData> bmp);
    void writeList(const std::vector<std::string>& keys);
    void writeRecord(const GameInfo& g);
    std::string gameDir(const GameInfo& g) const;
    rt::Folder folder() const;
    void redraw();

    std::string key_;
    PanelClick sendClickFun_;
    std::map<std::string, std::shared_ptr<GameInfo>> dicList_;
    std::vector<std::string> viewList_;
    std::vector<std::shared_ptr<GameInfo>> iconLoaderNeedArr_;
    std::map<std::shared_ptr<GameInfo>, std::shared_ptr<rt::PictureLoader>> iconLoaderLoadingNowDic_;
    bool externalWrite_ = false;
    std::unique_ptr<View> view_;
    std::shared_ptr<rt::MovieClip> ticker_;  // the queue's frame tick
};

}  // namespace talvorn::construct

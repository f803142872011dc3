/*
 * Keeps the offered games' records in step between the service, the disk and the panel. At the
 * start the saved list is read and shown; later service answers are merged into the same two
 * containers, dicList_ with the records by key and viewList_ with the shown order. A record
 * without its picture goes into the icon queue, whose frame tick starts and repeats downloads
 * until iconArrived stores the picture and takes the record out. The record's iconRequest links
 * these paths: loading from disk, starting a download and leaving the queue each raise it, so an
 * answer to an earlier load no longer matches.
 */
#include "talvorn/construct/MoreGamesApp.h"

#include <algorithm>

#include "runtime/ImageCodec.h"
#include "runtime/Log.h"
#include "runtime/net/PictureLoader.h"
#include "talvorn/Path.h"
#include "talvorn/TalVorn.h"
#include "talvorn/TalVornState.h"
#include "talvorn/construct/MoreGamesAppView.h"
#include "talvorn/utils/AnswerJson.h"
#include "talvorn/utils/StorageInstalledGames.h"
#include "talvorn/utils/StoragePlace.h"

namespace talvorn::construct {

namespace {
using json = nlohmann::json;
constexpr const char* kLog = "[MoreGamesApp] ";
constexpr int kQueueStep = 15;  // frames a queue place adds to a new record's first wait
}  // namespace

const std::string MoreGamesApp::DIRECTORY = std::string(TalVorn::STORAGE_DIRECTORY) + "/moreApps";

MoreGamesApp::MoreGamesApp(const std::string& key, PanelClick sendClickFun)
    : key_(key), sendClickFun_(std::move(sendClickFun)) {
    view_ = std::make_unique<View>(*this, [this](const GameInfo& g) {
        if (sendClickFun_) sendClickFun_(g.toJson());
    });
    view_->onClose = [this] { hide(); };
    // Must be settled before readFromDisk, because folder() picks the storage place from it. The
    // view must exist by then too, since reading redraws it.
    externalWrite_ = storageRight() && StoragePlace::documentsWritable(DIRECTORY);
    readFromDisk();
    ticker_ = rt::create<rt::MovieClip>();
    ticker_->addEventListener(rt::Event::ENTER_FRAME, rt::ListenerKey::unique(), [this](rt::Event&) { tickQueue(); });
}

// The tick handler and the loaders' handlers hold this object's bare pointer, so both are silenced
// before the members go.
MoreGamesApp::~MoreGamesApp() {
    ticker_->removeAllListeners();
    for (auto& [g, loader] : iconLoaderLoadingNowDic_) loader->close();
}

rt::Folder MoreGamesApp::folder() const { return StoragePlace::folder(externalWrite_); }

// The path is built from the two numbers alone, so no text sent by the service becomes part of a
// file name.
std::string MoreGamesApp::gameDir(const GameInfo& g) const {
    return DIRECTORY + "/" + std::to_string(g.campaign_id) + "/" + std::to_string(g.id_game);
}

std::shared_ptr<GameInfo> MoreGamesApp::record(const std::string& key) const {
    auto it = dicList_.find(key);
    return it == dicList_.end() ? nullptr : it->second;
}

// The position counts in viewList_, not in the map's key order. Any position outside the list
// gives null, which the view's rows rely on.
std::shared_ptr<GameInfo> MoreGamesApp::getGameInfo(int inx) const {
    if (inx < 0 || inx >= int(viewList_.size())) return nullptr;
    return record(viewList_[inx]);
}

// Comparing "2024-05-10" with a known "2024-05-09" is decided at index 8, where 1 beats 0. Only
// the new date's length is walked, so a shorter date equal so far is not newer.
bool MoreGamesApp::isNewer(const std::string& newDate, const std::string& knownDate) {
    for (std::size_t i = 0; i < newDate.size(); ++i) {
        auto digit = [](const std::string& s, std::size_t at) {
            return at < s.size() && s[at] >= '0' && s[at] <= '9' ? s[at] - '0' : 0;
        };
        int a = digit(newDate, i), b = digit(knownDate, i);
        if (a != b) return a > b;
    }
    return false;
}

// ---- disk ---------------------------------------------------------------------------------

void MoreGamesApp::readFromDisk() {
    if (!storageRight() || !StorageInstalledGames::plainKey(key_)) return;
    auto text = rt::readUTFFile(folder(), DIRECTORY + "/list_" + key_ + ".jsn");
    if (!text || text->empty()) return;
    std::size_t start = 0;
    while (start <= text->size() && viewList_.size() < AnswerJson::MAX_LIST) {
        // Without a further comma, find gives npos and min cuts it to the text's end. For
        // "12_7,12_9" the pieces end at 4 and 9, and start then becomes 10, past the size of 9,
        // which ends the loop.
        std::size_t end = std::min(text->find(',', start), text->size());
        std::string key = text->substr(start, end - start);
        start = end + 1;
        std::size_t cut = key.find('_');
        if (cut == std::string::npos || dicList_.count(key)) continue;
        // Only keys of two whole numbers name a record file.
        auto ids = GameInfo::fromJson(json{{"campaign_id", key.substr(0, cut)}, {"id_game", key.substr(cut + 1)}});
        // The key must come back unchanged from its two numbers, so that the map key and the
        // folder from gameDir name the same game. The stored record has to pass the same test
        // below.
        if (!ids || ids->key() != key) continue;
        auto recordText = rt::readUTFFile(folder(), gameDir(*ids) + "/info.jsn");
        auto stored = recordText ? AnswerJson::parseObject(*recordText) : std::nullopt;
        auto g = stored ? GameInfo::fromJson(*stored) : nullptr;
        if (!g || g->key() != key) continue;
        dicList_[key] = g;
        viewList_.push_back(key);
        if (g->icon_loaded) iconFromDisk(g);
        else queue(g);
    }
    TalVorn::setMoreGamesEnable(!viewList_.empty());
    rt::log(std::string(kLog) + "list read from disk: " + std::to_string(viewList_.size()) + " games");
    redraw();
}

// Expects icon_loaded to be set already by the caller: success leaves it alone, while a missing or
// undecodable picture clears it and queues a download.
void MoreGamesApp::iconFromDisk(const std::shared_ptr<GameInfo>& g) {
    std::optional<std::vector<std::uint8_t>> bytes;
    if (storageRight()) bytes = rt::files::readBytes(folder(), gameDir(*g) + "/ico.ibm");
    std::shared_ptr<rt::BitmapData> bmp;
    if (bytes && !bytes->empty()) {
        std::string error;
        bmp = rt::PictureLoader::decode(*bytes, error);
    }
    // Raised on both outcomes, so that a download begun earlier for this record cannot replace
    // what is decided here.
    ++g->iconRequest;
    if (!bmp) {
        g->icon_loaded = false;
        queue(g);
        return;
    }
    g->icon_bmp = std::move(bmp);
    redraw();
}

void MoreGamesApp::writeList(const std::vector<std::string>& keys) {
    if (!storageRight() || !StorageInstalledGames::plainKey(key_)) return;
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i) text += (i ? "," : "") + keys[i];
    if (!rt::writeUTFFile(folder(), DIRECTORY + "/list_" + key_ + ".jsn", text)) rt::log(std::string(kLog) + "list file not written");
}

void MoreGamesApp::writeRecord(const GameInfo& g) {
    if (!storageRight()) return;
    // With the replace handler, text that is not valid UTF-8 is written with substitutes; the
    // default handler would throw.
    std::string text = g.toJson().dump(-1, ' ', false, json::error_handler_t::replace);
    if (!rt::writeUTFFile(folder(), gameDir(g) + "/info.jsn", text)) rt::log(std::string(kLog) + "record not written: " + g.key());
}

// ---- the merge ----------------------------------------------------------------------------

void MoreGamesApp::newGamesListFromServer(const json& listObj) {
    const json* games = AnswerJson::list(listObj, "games");
    if (!games) return;
    // The smallest of the three limits wins: a total of 5 with 8 entries reads 5. A missing total
    // counts as 0, so no entry is read.
    int total = AnswerJson::integer(listObj, "total").value_or(0);
    int count = std::min({total, int(games->size()), int(AnswerJson::MAX_LIST)});
    std::vector<std::string> answerKeys;
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        auto g = GameInfo::fromJson((*games)[i]);
        if (!g) continue;
        g->icon_loaded = false;
        std::string key = g->key();
        // When a key appears twice in one answer, the first entry counts.
        if (std::find(answerKeys.begin(), answerKeys.end(), key) != answerKeys.end()) continue;
        answerKeys.push_back(key);
        auto known = dicList_.find(key);
        if (known == dicList_.end()) {
            changed = true;
            dicList_[key] = g;
            // Set ahead of the attempt, as iconFromDisk expects; it falls back to false there when
            // no picture is found.
            g->icon_loaded = true;
            iconFromDisk(g);
        } else if (isNewer(g->icon_last_update, known->second->icon_last_update) || g->featured != known->second->featured) {
            changed = true;
            // The old record has to leave the queue before it is replaced, as the queue and the
            // loader map are searched by record pointer, not by key. A known game without such a
            // change keeps its old record and picture.
            unqueue(known->second);
            known->second = g;
            queue(g);
        }
    }
    // A known game absent from the answer also counts as a change. It stays in dicList_ and
    // viewList_ for this run, but the list file gets only the answer's keys, so the next start
    // does not read it.
    for (const auto& [key, g] : dicList_)
        if (std::find(answerKeys.begin(), answerKeys.end(), key) == answerKeys.end()) changed = true;
    if (changed) writeList(answerKeys);
    for (const std::string& key : answerKeys)
        if (std::find(viewList_.begin(), viewList_.end(), key) == viewList_.end()) viewList_.push_back(key);
    redraw();
}

// ---- the icon queue -----------------------------------------------------------------------

void MoreGamesApp::queue(const std::shared_ptr<GameInfo>& g) {
    if (g->icon_loaded || std::find(iconLoaderNeedArr_.begin(), iconLoaderNeedArr_.end(), g) != iconLoaderNeedArr_.end()) return;
    iconLoaderNeedArr_.push_back(g);
    // The size already includes the new record: the first in an empty queue waits 2 x 15 = 30
    // frames, the next one 45.
    g->icon_load_timer = int(1 + iconLoaderNeedArr_.size()) * kQueueStep;
}

// Also stops a running download. Raising iconRequest afterwards makes any answer still on its way
// fail the comparison in iconArrived.
void MoreGamesApp::unqueue(const std::shared_ptr<GameInfo>& g) {
    iconLoaderNeedArr_.erase(std::remove(iconLoaderNeedArr_.begin(), iconLoaderNeedArr_.end(), g), iconLoaderNeedArr_.end());
    auto it = iconLoaderLoadingNowDic_.find(g);
    if (it != iconLoaderLoadingNowDic_.end()) {
        it->second->close();
        iconLoaderLoadingNowDic_.erase(it);
    }
    ++g->iconRequest;
}

void MoreGamesApp::tickQueue() {
    // From the last to the first: a download that starts now never changes the walk.
    std::vector<std::shared_ptr<GameInfo>> waiting = iconLoaderNeedArr_;
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
        const auto& g = *it;
        if (--g->icon_load_timer > 0) continue;
        ++g->icon_load_try;
        // The record stays in the queue while its download runs, so a load that fails or never
        // answers is repeated, 30 frames after the first try, 60 after the second and so on.
        g->icon_load_timer = g->icon_load_try * ICON_LOADER_DELAY;
        startDownload(g);
    }
}

void MoreGamesApp::startDownload(const std::shared_ptr<GameInfo>& g) {
    if (!Path::pictureAllowed(g->icon_url)) return;  // stays queued; no address is fetched
    auto& loader = iconLoaderLoadingNowDic_[g];
    if (!loader) loader = std::make_shared<rt::PictureLoader>();
    std::uint64_t request = ++g->iconRequest;
    std::weak_ptr<GameInfo> weak = g;
    // A repeated try reuses the record's loader, so the handler carrying the previous request
    // number is dropped first.
    loader->removeAllListeners();
    loader->addEventListener(rt::Event::COMPLETE, rt::ListenerKey::unique(), [this, weak, request](rt::Event& e) {
        auto bmp = static_cast<rt::PictureEvent&>(e).bitmap;
        if (auto rec = weak.lock()) iconArrived(rec, request, std::move(bmp));
    });
    loader->load(g->icon_url);
}

void MoreGamesApp::iconArrived(const std::shared_ptr<GameInfo>& g, std::uint64_t request, std::shared_ptr<rt::BitmapData> bmp) {
    // Only the latest load of a record still listed counts.
    if (request != g->iconRequest || record(g->key()) != g || !bmp) return;
    unqueue(g);
    g->icon_loaded = true;
    g->icon_bmp = bmp;
    // Written after icon_loaded is set, so that the next start looks for the picture file. Should
    // that file be missing, iconFromDisk queues the download again.
    writeRecord(*g);
    redraw();
    if (storageRight() && !rt::files::writeBytesAtomic(folder(), gameDir(*g) + "/ico.ibm", rt::encodePng(bmp->toImage())))
        rt::log(std::string(kLog) + "icon not written: " + g->key());
}

// ---- the view -----------------------------------------------------------------------------

void MoreGamesApp::redraw() {
    if (view_) view_->redraw(viewList_);
}

void MoreGamesApp::show(rt::DisplayObject* dsp) {
    rt::Stage* stage = dsp ? dsp->stage() : nullptr;
    view_->show(stage ? stage : &rt::stage());
}

bool MoreGamesApp::hide() {
    bool was = view_->visible();
    // Dispatched only for a panel that was open, and before it is closed, so listeners run while
    // shown() still answers true.
    if (was) TalVorn::DISPACHER().dispatchEvent(rt::Event(TalVorn::MOREAPPS_DISMISSED));
    view_->setVisible(false);
    return was;
}

bool MoreGamesApp::shown() const { return view_->visible(); }

}  // namespace talvorn::construct

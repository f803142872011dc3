/*
 * Keeps the more-games list in two linked structures, a map from entry key to record and a vector
 * holding the row order, and mirrors both to disk. The constructor fills them from the cache
 * files, so games can be shown before the service answers. takeList then merges each answer into
 * them and writes back what changed. Disk access asks for the storage right each time, and without
 * it the list lives in memory only. Keys are added to map and vector together and never removed,
 * so each row has its record.
 */
#include "talvorn/MoreGamesListCache.h"

#include "runtime/Log.h"
#include "runtime/Storage.h"
#include "talvorn/TalVorn.h"
#include "talvorn/TalVornState.h"
#include "talvorn/utils/AnswerJson.h"
#include "talvorn/utils/StoragePlace.h"
#include "talvorn/utils/StorageInstalledGames.h"

namespace talvorn {

namespace {
using json = nlohmann::json;
constexpr const char* kLog = "[MoreGamesApp] ";

std::string textField(const json& j, const char* name) { return AnswerJson::text(j, name).value_or(""); }
}  // namespace

// Built from a compile-time constant, so it does not depend on the order in which other files'
// statics are initialised.
const std::string MoreGamesListCache::DIRECTORY = std::string(TalVorn::STORAGE_DIRECTORY) + "/moreApps";

// The folder choice is made once, before readFromDisk, because the reads and the later writes must
// go to the same place. The enable flag is set last, as it depends on what the cache held.
MoreGamesListCache::MoreGamesListCache(const std::string& key, PanelClick click) : key_(key), click_(std::move(click)) {
    externalWrite_ = storageRight() && StoragePlace::documentsWritable(DIRECTORY);
    readFromDisk();
    TalVorn::setMoreGamesEnable(hasGames());
}

std::string MoreGamesListCache::listFile() const { return DIRECTORY + "/list_" + key_ + ".jsn"; }

// Used for service entries and for record files alike, so both pass the same checks. Both ids must
// be present and not negative, otherwise there is no record; other fields fall back to empty text
// or 0. The icon fields start as not loaded.
std::optional<json> MoreGamesListCache::makeRecord(const json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto campaign = AnswerJson::cutToInt(AnswerJson::field(entry, "campaign_id"));
    auto game = AnswerJson::cutToInt(AnswerJson::field(entry, "id_game"));
    if (!campaign || !game || *campaign < 0 || *game < 0) return std::nullopt;
    json r = json::object();
    r["icon_bmp"] = nullptr;
    r["icon_loaded"] = false;
    r["icon_load_try"] = 0;
    r["icon_load_timer"] = 0;
    r["campaign_id"] = *campaign;
    r["id_game"] = *game;
    r["title"] = textField(entry, "title");
    r["icon_url"] = textField(entry, "icon_url");
    // Must come out as text: takeList reads it with get<std::string>, which throws on any other
    // JSON type.
    r["icon_last_update"] = AnswerJson::asGiven(AnswerJson::field(entry, "icon_last_update"));
    r["market_url"] = textField(entry, "market_url");
    r["priority"] = AnswerJson::cutToInt(AnswerJson::field(entry, "priority")).value_or(0);
    r["featured"] = AnswerJson::cutToInt(AnswerJson::field(entry, "featured")).value_or(0);
    return r;
}

// Campaign 12 and game 345 give "12_345". An absent id counts as 0.
std::string MoreGamesListCache::keyOf(const json& record) {
    return std::to_string(record.value("campaign_id", 0)) + "_" + std::to_string(record.value("id_game", 0));
}

// Strips everything but digits and the leading zeros, then compares by length and, at equal
// length, as text, so long stamps cannot overflow an integer. "2023-11-02" against "2023-09-30"
// becomes 20231102 against 20230930, which is true. Equal dates give false, and a text without
// digits is older than one with a non-zero digit. The order is only meaningful when both sides use
// the same zero-padded format.
bool MoreGamesListCache::newer(const std::string& a, const std::string& b) {
    auto digits = [](const std::string& s) {
        std::string d;
        for (char c : s)
            if (c >= '0' && c <= '9') d += c;
        std::size_t nz = d.find_first_not_of('0');
        return nz == std::string::npos ? std::string() : d.substr(nz);
    };
    std::string x = digits(a), y = digits(b);
    if (x.size() != y.size()) return x.size() > y.size();
    return x > y;
}

// The pointer stays good as long as this object lives, since map entries do not move and none is
// erased, but takeList may overwrite the record behind it.
const json* MoreGamesListCache::record(const std::string& key) const {
    auto it = dicList_.find(key);
    return it == dicList_.end() ? nullptr : &it->second;
}

void MoreGamesListCache::readFromDisk() {
    if (!storageRight() || !StorageInstalledGames::plainKey(key_)) return;
    rt::Folder folder = StoragePlace::folder(externalWrite_);
    auto text = rt::readUTFFile(folder, listFile());
    if (!text || text->empty()) return;
    std::size_t start = 0;
    // "1_2,3_4" yields "1_2", then "3_4", after which start is 8, past the size of 7, and the loop
    // ends. An empty piece has no "_" and is skipped.
    while (start <= text->size() && viewList_.size() < AnswerJson::MAX_LIST) {
        std::size_t end = text->find(',', start);
        if (end == std::string::npos) end = text->size();
        std::string key = text->substr(start, end - start);
        start = end + 1;
        std::size_t cut = key.find('_');
        if (cut == std::string::npos) continue;
        // The two halves go through makeRecord and back through keyOf; a key that does not come
        // back unchanged is dropped, as is a repeated one.
        json ids = json::object({{"campaign_id", key.substr(0, cut)}, {"id_game", key.substr(cut + 1)}});
        auto idsRecord = makeRecord(ids);
        // Only keys of two whole numbers name a record file.
        if (!idsRecord || keyOf(*idsRecord) != key || dicList_.count(key)) continue;
        // Both halves are now plain decimal numbers, so they can serve as folder names.
        std::string c = key.substr(0, cut), g = key.substr(cut + 1);
        auto recordText = rt::readUTFFile(folder, DIRECTORY + "/" + c + "/" + g + "/info.jsn");
        if (!recordText) continue;
        auto stored = AnswerJson::parseObject(*recordText);
        if (!stored) continue;
        auto rec = makeRecord(*stored);
        // The record file must carry the same ids as the key that led to it, or the map would file
        // it under the wrong game.
        if (!rec || keyOf(*rec) != key) continue;
        // makeRecord has reset this flag, so the stored value is restored here, and only a real
        // boolean true counts.
        const json* loaded = AnswerJson::field(*stored, "icon_loaded");
        (*rec)["icon_loaded"] = loaded && loaded->is_boolean() && loaded->get<bool>();
        dicList_[key] = *rec;
        viewList_.push_back(key);
    }
    rt::log(std::string(kLog) + "list read from cache: " + std::to_string(viewList_.size()) + " games");
}

// Adds unknown games at the end and replaces known ones in place, so existing rows keep their
// positions. The count is bounded by "total", the array size and MAX_LIST; without a "total"
// nothing is merged.
void MoreGamesListCache::takeList(const json& list) {
    const json* games = AnswerJson::list(list, "games");
    if (!games) return;
    int total = AnswerJson::integer(list, "total").value_or(0);
    std::vector<std::string> answerKeys;
    bool changed = false;
    for (int i = 0; i < total && i < int(games->size()) && i < int(AnswerJson::MAX_LIST); ++i) {
        auto rec = makeRecord((*games)[i]);
        if (!rec) continue;
        std::string key = keyOf(*rec);
        // A game listed twice puts its key here twice; readFromDisk drops the repeat.
        answerKeys.push_back(key);
        auto known = dicList_.find(key);
        if (known == dicList_.end()) {
            changed = true;
            dicList_[key] = *rec;
            viewList_.push_back(key);
            writeRecord(*rec);
        } else if (newer((*rec)["icon_last_update"].get<std::string>(), known->second["icon_last_update"].get<std::string>()) ||
                   (*rec)["featured"] != known->second["featured"]) {
            changed = true;
            // The whole record is replaced, including its icon state, so the icon counts as not
            // loaded again. A changed title alone, with the same date and featured value, does not
            // get here.
            known->second = *rec;
            writeRecord(*rec);
        }
    }
    // Runs after the record files are written, so the list file does not name a game before its
    // record was attempted.
    if (changed) writeList(answerKeys);
    rt::log(std::string(kLog) + "list merged: " + std::to_string(viewList_.size()) + " games");
}

void MoreGamesListCache::writeList(const std::vector<std::string>& keys) {
    if (!storageRight() || !StorageInstalledGames::plainKey(key_)) return;
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i) text += (i ? "," : "") + keys[i];
    if (!rt::writeUTFFile(StoragePlace::folder(externalWrite_), listFile(), text))
        rt::log(std::string(kLog) + "list file not written");
}

void MoreGamesListCache::writeRecord(const json& record) {
    if (!storageRight()) return;
    std::string dir = DIRECTORY + "/" + std::to_string(record.value("campaign_id", 0)) + "/" +
                      std::to_string(record.value("id_game", 0));
    // Invalid UTF-8 in a title would make a strict dump throw; the replace handler substitutes the
    // bad bytes instead.
    std::string text = record.dump(-1, ' ', false, json::error_handler_t::replace);
    if (!rt::writeUTFFile(StoragePlace::folder(externalWrite_), dir + "/info.jsn", text))
        rt::log(std::string(kLog) + "record not written: " + keyOf(record));
}

void MoreGamesListCache::show(rt::DisplayObject*) {
    shown_ = true;
    rt::log(std::string(kLog) + "panel opened with " + std::to_string(viewList_.size()) + " games");
}

// Returns true only for the call that really closed the panel, which checkKeypress uses to decide
// whether the key was used up. The flag is cleared before the event goes out, so a listener that
// calls hide again causes no second event.
bool MoreGamesListCache::hide() {
    if (!shown_) return false;
    shown_ = false;
    rt::log(std::string(kLog) + "panel closed");
    TalVorn::DISPACHER().dispatchEvent(rt::Event(TalVorn::MOREAPPS_DISMISSED));
    return true;
}

void MoreGamesListCache::tapRow(std::size_t index) {
    if (index >= viewList_.size() || !click_) return;
    auto it = dicList_.find(viewList_[index]);
    if (it != dicList_.end()) click_(it->second);
}

}  // namespace talvorn

/*
 * Keeps the advert data in memory and mirrors it to one file. The constructor chooses the folder
 * and reads the file; takeData() writes to that same folder, and tapCreative() passes the first
 * games entry to the click handler. The storage right governs the disk only, so new data is held
 * in memory without it.
 */
#include "talvorn/InterstitialDataCache.h"

#include "runtime/Log.h"
#include "runtime/Storage.h"
#include "talvorn/TalVorn.h"
#include "talvorn/TalVornState.h"
#include "talvorn/utils/AnswerJson.h"
#include "talvorn/utils/StoragePlace.h"

namespace talvorn {

namespace {
constexpr const char* kLog = "[InterstitialAds] ";
}

const std::string InterstitialDataCache::DIRECTORY = std::string(TalVorn::STORAGE_DIRECTORY) + "/interstitialAds";

InterstitialDataCache::InterstitialDataCache(const std::string&, InterstitialClick click) : click_(std::move(click)) {
    bool storage = storageRight();
    externalWrite_ = storage && StoragePlace::documentsWritable(DIRECTORY);
    if (!storage) return;
    auto text = rt::readUTFFile(StoragePlace::folder(externalWrite_), DIRECTORY + "/" + FILE_NAME);
    // A missing or empty file leaves data_ unset, as on a first run.
    if (!text || text->empty()) return;
    if (auto j = AnswerJson::parseObject(*text)) {
        data_ = std::move(*j);
        rt::log(std::string(kLog) + "data read from cache");
    }
}

void InterstitialDataCache::takeData(const nlohmann::json& data, bool redraw) {
    data_ = data;
    if (storageRight()) {
        // The replace handler swaps invalid UTF-8 for a replacement character, where the default
        // strict one would make dump() throw.
        std::string text = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (!rt::writeUTFFile(StoragePlace::folder(externalWrite_), DIRECTORY + "/" + FILE_NAME, text))
            rt::log(std::string(kLog) + "data not cached (" + std::to_string(text.size()) + " bytes)");
    }
    rt::log(std::string(kLog) + (redraw ? "data taken" : "data taken for the next showing"));
}

void InterstitialDataCache::show(rt::DisplayObject*, int delayMilSec) {
    rt::log(std::string(kLog) + "show in " + std::to_string(delayMilSec) + " ms" + (data_ ? "" : " (no data)"));
}

void InterstitialDataCache::tapCreative() {
    const nlohmann::json* games = data_ ? AnswerJson::list(*data_, "games") : nullptr;
    // With no data, no games list or an empty one the entry is null, and the handler is still
    // called, so it must accept null.
    const nlohmann::json* entry = games && !games->empty() ? &(*games)[0] : nullptr;
    if (click_) click_(entry);
}

}  // namespace talvorn

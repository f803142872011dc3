/*
 * Builds a list of game keys from shared storage, adds this game's own key and writes the list
 * back as comma-separated text. The constructor runs the whole path: rights, then the choice of
 * folders, then loading, then adding. Stored text enters through merge(), which filters and
 * de-duplicates it, and save() writes the joined list to the same places that loadList() reads.
 * Later additions and removals each rewrite the whole text, and without the write right they do
 * nothing.
 */
#include "talvorn/utils/StorageInstalledGames.h"

#include <algorithm>
#include <filesystem>

#include "consent/AdvertConsent.h"
#include "extensions/Extensions.h"
#include "runtime/Device.h"
#include "runtime/Log.h"
#include "runtime/Storage.h"
#include "talvorn/TalVorn.h"
#include "talvorn/utils/AppGroup.h"
#include "talvorn/utils/StoragePlace.h"

namespace talvorn {

namespace {
constexpr const char* kLog = "[StorageInstalledGames] ";
// Longer stored text is dropped whole. A full list fits: 500 keys of 64 characters and 499 commas
// make 32,499 characters, under the 65,536 allowed.
constexpr std::size_t kMaxStoredText = 64 * 1024;

// Keeps empty items: "a,,b" gives three and an empty text gives one. The views point into `text`,
// which must outlive them.
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string listFile() { return StorageInstalledGames::DIRECTORY + "/" + StorageInstalledGames::FILE_NAME; }

bool appleDevice() {
    const std::string& maker = rt::device().manufacturer;
    return maker.find("Mac") != std::string::npos || maker.find("iOS") != std::string::npos;
}
}  // namespace

const std::string StorageInstalledGames::DIRECTORY = std::string(TalVorn::STORAGE_DIRECTORY) + "/installedList";

// The order matters: the folder choice needs the write right, loading needs the read right and the
// folder choice, and loading clears the list, so the own key is added last.
StorageInstalledGames::StorageInstalledGames(const std::string& gameKey) {
    loadStorageRights();
    externalWrite_ = supportExternalWrite();
    loadList();
    addKey(gameKey);
}

// Without a consent object both rights are off. The app-group flag is only ever turned on here, so
// a later call can't move the list back to files.
void StorageInstalledGames::loadStorageRights() {
    if (!enabledAppGroup_ && AppGroup::exists() && AppGroup::instance().isEnabled()) {
        enabledAppGroup_ = true;
        rt::log(std::string(kLog) + "AppGroup ENABLED");
    }
    bool consent = consent::AdvertConsent::exists();
    enabledWrite_ = consent && consent::AdvertConsent::instance().createPersonalisedAdsSupported();
    rt::log(std::string(kLog) + (enabledWrite_ ? "Writing Enabled!" : "Writing Disabled!"));
    enabledRead_ = consent && consent::AdvertConsent::instance().selectPersonalisedAdsSupported();
    rt::log(std::string(kLog) + (enabledRead_ ? "Reading Enabled" : "Reading Disabled"));
}

bool StorageInstalledGames::supportExternalWrite() {
    rt::log(std::string(kLog) + "[supportExternalWrite()] : " + rt::device().manufacturer);
    if (!enabledWrite_ || appleDevice()) return false;
    // Asked last because the question itself writes a probe file, which must not happen without
    // the write right or on an Apple device.
    return StoragePlace::documentsWritable(DIRECTORY);
}

bool StorageInstalledGames::plainKey(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// `partStart` means that a letter must come next. It refuses ".a" and "a..b" at the dot and "a."
// at the end, while "com.a_1" passes.
bool StorageInstalledGames::packageId(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    bool partStart = true;
    for (char c : id) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c == '.') {
            if (partStart) return false;
            partStart = true;
        } else if (partStart) {
            if (!letter) return false;
            partStart = false;
        } else if (!letter && !(c >= '0' && c <= '9') && c != '_') {
            return false;
        }
    }
    return !partStart;
}

void StorageInstalledGames::merge(std::string_view text) {
    if (text.size() > kMaxStoredText) return;
    auto items = split(text);
    // Going backwards turns the order round: "abc,def" merged into an empty list gives def, abc. A
    // list that is saved and loaded again therefore comes back reversed.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (istalledGames_.size() >= MAX_KEYS) return;
        std::string_view item = *it;
        if (item.size() < 3 || !plainKey(item)) continue;
        if (std::find(istalledGames_.begin(), istalledGames_.end(), item) != istalledGames_.end()) continue;
        istalledGames_.emplace_back(item);
    }
}

void StorageInstalledGames::loadList() {
    // Without the read right the list stays as it is; it isn't cleared.
    if (!enabledRead_) return;
    istalledGames_.clear();
    if (enabledAppGroup_) {
        if (auto v = AppGroup::instance().getKeyValue(FILE_NAME_APP_GROUP)) merge(*v);
        return;
    }
    std::vector<rt::Folder> folders{rt::Folder::Private};
    if (externalWrite_) {
        folders.push_back(rt::Folder::Documents);
        folders.push_back(rt::Folder::User);
    }
    // The places are united: each text adds the keys that the earlier ones lacked.
    for (rt::Folder f : folders)
        if (auto text = rt::readUTFFile(f, listFile())) merge(*text);
    auto record = rt::LocalStore::open(DIRECTORY)->get("list");
    if (record && record->is_string()) merge(record->get<std::string>());
}

void StorageInstalledGames::addKey(const std::string& key) {
    // An unusable or known key, or a full list, returns before save(), so storage is rewritten
    // only when the list has changed.
    if (!enabledWrite_ || !plainKey(key)) return;
    if (std::find(istalledGames_.begin(), istalledGames_.end(), key) != istalledGames_.end()) return;
    if (istalledGames_.size() >= MAX_KEYS) return;
    istalledGames_.push_back(key);
    save();
}

void StorageInstalledGames::save() {
    if (!enabledWrite_) return;
    std::string text = istalledGames();
    if (enabledAppGroup_) {
        bool ok = AppGroup::instance().setKeyValue(FILE_NAME_APP_GROUP, text);
        rt::log(std::string(kLog) + "AppGroup save : " + (ok ? "true" : "false"));
        return;
    }
    std::vector<rt::Folder> folders{rt::Folder::Private};
    if (externalWrite_) {
        folders.push_back(rt::Folder::Documents);
        folders.push_back(rt::Folder::User);
    }
    for (rt::Folder f : folders) rt::writeUTFFile(f, listFile(), text);  // a failed one is skipped
    auto record = rt::LocalStore::open(DIRECTORY);
    record->set("list", text);
    record->flush();
}

void StorageInstalledGames::installedGamesRemoveThis(const std::string& game) {
    if (!enabledWrite_) return;
    auto it = std::find(istalledGames_.begin(), istalledGames_.end(), game);
    if (it == istalledGames_.end()) return;
    istalledGames_.erase(it);
    save();
}

// Finds sibling games by their folders. The two texts are matched by position, and the surplus of
// the longer one is ignored. Nothing is added unless the current key is in the table and its
// package id occurs in the external folder's path.
void StorageInstalledGames::retrieveInstalledGamesFromExternalFilesDir(const std::string& currentKey,
                                                                      const std::string& appIds,
                                                                      const std::string& appKeys) {
    if (!enabledWrite_ || !enabledRead_) return;
    if (appIds.size() > kMaxStoredText || appKeys.size() > kMaxStoredText) return;
    auto ids = split(appIds);
    auto keys = split(appKeys);
    // Game key -> package id, in the order the keys first came; a later pair of a key
    // replaces the earlier one in its place.
    std::vector<std::pair<std::string, std::string>> table;
    for (std::size_t i = 0; i < ids.size() && i < keys.size(); ++i) {
        // Both become parts of a path or of a query: only well-formed ones are paired.
        if (!packageId(ids[i]) || !plainKey(keys[i])) continue;
        auto known = std::find_if(table.begin(), table.end(), [&](const auto& p) { return p.first == keys[i]; });
        if (known != table.end()) known->second = std::string(ids[i]);
        else table.emplace_back(std::string(keys[i]), std::string(ids[i]));
    }
    std::string external = extensions::appServices()->externalFilesDirectory();
    auto own = std::find_if(table.begin(), table.end(), [&](const auto& p) { return p.first == currentKey; });
    if (own == table.end() || external.empty()) return;
    std::size_t at = external.find(own->second);
    if (at == std::string::npos) return;
    // With own id "com.a.one", "/data/com.a.one/files" leaves the prefix "/data/", so a game with
    // id "com.a.two" is looked for at "/data/com.a.two".
    std::string prefix = external.substr(0, at);
    for (const auto& [key, id] : table) {
        std::error_code ec;
        // The error code keeps exists() from throwing; a path that can't be examined counts as not
        // installed.
        if (std::filesystem::exists(std::filesystem::path(prefix + id), ec)) addKey(key);
    }
}

std::string StorageInstalledGames::istalledGames() const {
    std::string out;
    for (std::size_t i = 0; i < istalledGames_.size(); ++i) {
        if (i) out += ',';
        out += istalledGames_[i];
    }
    return out;
}

}  // namespace talvorn

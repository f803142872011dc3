#pragma once
// The list of the maker's games installed on this device, as game keys, in the places the
// maker's apps share: the app-group key "installedGames" on iOS and Mac once the app group is
// on; elsewhere the length-prefixed text file "installedGames.str" in the folder
// "marvost/installedList" of the app's private storage (and of the documents and user
// folders when they may be written), and the entry `list` of the local store
// "marvost/installedList". Reading and writing follow the personalised-ads rights.
//
// Keys read from the shared places are outside data: an item shorter than 3 characters, or one
// that is not a plain key (letters, digits, "_" and "-", at most 64), is dropped.
#include <string>
#include <string_view>
#include <vector>

namespace talvorn {

class StorageInstalledGames {
public:
    static constexpr const char* FILE_NAME = "installedGames.str";
    static constexpr const char* FILE_NAME_APP_GROUP = "installedGames";
    static constexpr int DIR_APP = 0;
    static constexpr int DIR_DOC = 1;
    static constexpr int DIR_USER = 2;
    static const std::string DIRECTORY;  // "marvost/installedList"
    static constexpr std::size_t MAX_KEYS = 500;

    explicit StorageInstalledGames(const std::string& gameKey);

    // Reads the rights again (not the list, not the external-write choice).
    void loadStorageRights();
    void installedGamesRemoveThis(const std::string& game);
    void retrieveInstalledGamesFromExternalFilesDir(const std::string& currentKey, const std::string& appIds,
                                                    const std::string& appKeys);

    std::string istalledGames() const;
    const std::vector<std::string>& keys() const { return istalledGames_; }
    bool enabledWrite() const { return enabledWrite_; }
    bool enabledRead() const { return enabledRead_; }
    bool enabledAppGroup() const { return enabledAppGroup_; }
    bool externalWrite() const { return externalWrite_; }

    // A key that may stand in the list (and so in a query or a path).
    static bool plainKey(std::string_view key);
    // An Android package id: dot-separated parts of letters, digits and "_", each starting
    // with a letter; at most 255 characters.
    static bool packageId(std::string_view id);

    // Merges one stored text into the list: items from the last to the first, skipping short,
    // unplain and known ones.
    void merge(std::string_view text);

private:
    bool supportExternalWrite();
    void loadList();
    void addKey(const std::string& key);
    void save();

    std::vector<std::string> istalledGames_;
    bool enabledWrite_ = false;
    bool enabledRead_ = false;
    bool enabledAppGroup_ = false;
    bool externalWrite_ = false;
};

}  // namespace talvorn

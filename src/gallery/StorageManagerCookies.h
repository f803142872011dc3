#pragma once
// Every item is an entry of one local store named by the game title, for a runtime without
// a file system. The entry key is the name without its first "." and then without its
// first "/" ("screenNum.svf" -> "screenNumsvf"); integers and lists are stored as
// themselves, pictures as PNG bytes, the picture of a list at an index under the key, the
// index and "Bhs". Nothing works before the title is set.
#include "gallery/IStorageManager.h"

namespace rt {
class LocalStore;
}

namespace gallery {

class StorageManagerCookies final : public IStorageManager {
public:
    static std::string entryKey(const std::string& name);

    bool saveInt(int value, const std::string& name) override;
    int loadInt(int defaultValue, const std::string& name) override;
    bool saveArr(const std::vector<int>& list, const std::string& name) override;
    void loadArr(std::vector<int>& out, const std::string& name) override;
    ListRead readArrChecked(const std::string& name, std::size_t maxCount) override;
    // Always none: there is no file.
    std::optional<std::filesystem::path> saveBmd(const rt::BitmapData& bitmap, const std::string& name) override;
    bool loadBmd(const std::string& name, OnPicture onComplete) override;
    void saveBmdArr(int index, const std::string& name, const std::vector<BitmapPtr>& list) override;
    void loadBmdArr(int index, const std::string& name, OnPicture onComplete) override;
    // Always true.
    bool fileExist(const std::string& name) override;
    void gameTitle(const std::string& title) override { title_ = title; }

private:
    // The store, or none before the title is set or for a refused name.
    std::shared_ptr<rt::LocalStore> storeFor(const std::string& name) const;
    std::string title_;
};

}  // namespace gallery

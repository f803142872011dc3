#pragma once
// Each item is a file in the app's private storage folder (a name may hold "/" for a
// subfolder): integers and integer lists as one length-prefixed UTF-8 text (a 16-bit
// big-endian byte count, then the text: "42", "28,5,0"), pictures as PNG bytes. Every write
// goes to a temporary file renamed over the old one; a text longer than 65535 bytes is
// refused before anything is touched.
#include "gallery/IStorageManager.h"
#include "runtime/Storage.h"

namespace gallery {

class StorageManagerFiles final : public IStorageManager {
public:
    explicit StorageManagerFiles(rt::Folder folder = rt::Folder::Private) : folder_(folder) {}

    bool saveInt(int value, const std::string& name) override;
    int loadInt(int defaultValue, const std::string& name) override;
    bool saveArr(const std::vector<int>& list, const std::string& name) override;
    void loadArr(std::vector<int>& out, const std::string& name) override;
    ListRead readArrChecked(const std::string& name, std::size_t maxCount) override;
    std::optional<std::filesystem::path> saveBmd(const rt::BitmapData& bitmap, const std::string& name) override;
    bool loadBmd(const std::string& name, OnPicture onComplete) override;
    void saveBmdArr(int, const std::string&, const std::vector<BitmapPtr>&) override {}
    void loadBmdArr(int, const std::string&, OnPicture) override {}
    bool fileExist(const std::string& name) override;
    void gameTitle(const std::string&) override {}

private:
    bool saveText(const std::string& text, const std::string& name);
    std::optional<std::string> loadText(const std::string& name);
    rt::Folder folder_;
};

}  // namespace gallery

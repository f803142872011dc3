#pragma once
// Storage of small integers, integer lists and pictures under file-like names.
//
// Names are checked first (rt::safeRelativePath: no absolute paths, no ".."); a refused name
// behaves as a missing item, and saving under it stores nothing. A save that fails leaves
// the earlier item as it was; saves answer whether the item was stored.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class BitmapData;
}

namespace gallery {

using BitmapPtr = std::shared_ptr<rt::BitmapData>;
// Called with the decoded picture, on a later turn; never for bytes that do not decode.
using OnPicture = std::function<void(BitmapPtr)>;

// What a checked reading of a stored list found.
struct ListRead {
    enum class Status {
        Read,        // `list` holds it (an empty text is the empty list)
        Missing,     // nothing is stored under the name (or the name is refused)
        Unreadable,  // something is stored that cannot be read as a text or value
        NotAList,    // it reads, but is no list of plain integers within the bound
    };
    Status status = Status::Missing;
    std::vector<int> list;
    std::string why;  // for Unreadable and NotAList: what is wrong, for a log line
};

class IStorageManager {
public:
    virtual ~IStorageManager() = default;

    virtual bool saveInt(int value, const std::string& name) = 0;
    // The integer stored under the name, or the default.
    virtual int loadInt(int defaultValue, const std::string& name) = 0;
    virtual bool saveArr(const std::vector<int>& list, const std::string& name) = 0;
    // Fills `out` with the integers stored under the name (read leniently: pieces that are
    // no number give 0); leaves it unchanged when nothing usable is stored.
    virtual void loadArr(std::vector<int>& out, const std::string& name) = 0;
    // The checked reading of a stored list: what is stored under the name, and why it is no
    // list of plain integers of at most maxCount elements (see parseIntList) when it is not.
    virtual ListRead readArrChecked(const std::string& name, std::size_t maxCount) = 0;
    // The list of readArrChecked when it was read, else none.
    std::optional<std::vector<int>> loadArrStrict(const std::string& name, std::size_t maxCount) {
        ListRead read = readArrChecked(name, maxCount);
        if (read.status != ListRead::Status::Read) return std::nullopt;
        return std::move(read.list);
    }
    // Stores the picture as PNG; answers the file it is in where there is one.
    virtual std::optional<std::filesystem::path> saveBmd(const rt::BitmapData& bitmap, const std::string& name) = 0;
    // Starts decoding the stored picture: true when that failed at once, false when
    // decoding started (onComplete then follows on a later turn if the bytes decode).
    virtual bool loadBmd(const std::string& name, OnPicture onComplete) = 0;
    virtual void saveBmdArr(int index, const std::string& name, const std::vector<BitmapPtr>& list) = 0;
    virtual void loadBmdArr(int index, const std::string& name, OnPicture onComplete) = 0;
    // Whether a non-empty item is stored under the name.
    virtual bool fileExist(const std::string& name) = 0;
    virtual void gameTitle(const std::string& title) = 0;
};

}  // namespace gallery

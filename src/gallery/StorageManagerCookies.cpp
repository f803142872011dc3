/*
 * Keeps integers, lists and pictures as JSON entries of one local store. A load or save asks
 * storeFor for the store, turns the name into a key with entryKey, and then gets one entry, or
 * sets one and flushes. When storeFor gives null, the operation ends with its own answer for
 * failure or a missing item. Pictures pass through pngOf on the way in and decodeLater on the way
 * out.
 */
#include "gallery/StorageManagerCookies.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "gallery/IntList.h"
#include "gallery/PictureBytes.h"
#include "runtime/Display.h"
#include "runtime/Storage.h"
#include "runtime/Value.h"

namespace gallery {

namespace {

// Converts through the runtime's value type, so an entry that is no plain integer is still read
// leniently. One that has no such value gives 0, as does a number outside the 32-bit range.
int lenientJsonInt(const nlohmann::json& j) {
    auto v = rt::Value::fromJson(j);
    return v ? lenientInt(v->toNumber()) : 0;
}

}  // namespace

// One "." and one "/" are removed, later ones stay: "a/b/c.d.e" becomes "a/b/cd.e" and then
// "ab/cd.e".
std::string StorageManagerCookies::entryKey(const std::string& name) {
    std::string key = name;
    if (auto dot = key.find('.'); dot != std::string::npos) key.erase(dot, 1);
    if (auto slash = key.find('/'); slash != std::string::npos) key.erase(slash, 1);
    return key;
}

std::shared_ptr<rt::LocalStore> StorageManagerCookies::storeFor(const std::string& name) const {
    if (title_.empty() || !rt::safeRelativePath(name)) return nullptr;
    return rt::LocalStore::open(title_);
}

bool StorageManagerCookies::saveInt(int value, const std::string& name) {
    auto store = storeFor(name);
    if (!store) return false;
    store->set(entryKey(name), value);
    // set alone does not answer whether the item was stored; the result comes from flush.
    return store->flush();
}

int StorageManagerCookies::loadInt(int defaultValue, const std::string& name) {
    auto store = storeFor(name);
    if (!store) return defaultValue;
    auto entry = store->get(entryKey(name));
    if (!entry) return defaultValue;
    return lenientJsonInt(*entry);
}

bool StorageManagerCookies::saveArr(const std::vector<int>& list, const std::string& name) {
    auto store = storeFor(name);
    if (!store) return false;
    store->set(entryKey(name), nlohmann::json(list));
    return store->flush();
}

void StorageManagerCookies::loadArr(std::vector<int>& out, const std::string& name) {
    auto store = storeFor(name);
    if (!store) return;
    auto entry = store->get(entryKey(name));
    // A stored empty list counts as nothing usable here, so out keeps its contents. readArrChecked
    // reports the same entry as Read with an empty list.
    if (!entry || !entry->is_array() || entry->empty()) return;
    std::vector<int> values;
    values.reserve(entry->size());
    for (const auto& e : *entry) values.push_back(lenientJsonInt(e));
    out = std::move(values);
}

ListRead StorageManagerCookies::readArrChecked(const std::string& name, std::size_t maxCount) {
    ListRead read;
    auto store = storeFor(name);
    if (!store) return read;
    auto entry = store->get(entryKey(name));
    if (!entry) return read;
    // From here something is known to be stored, so each early return below reports NotAList; Read
    // is set only after the last element has passed.
    read.status = ListRead::Status::NotAList;
    if (!entry->is_array()) {
        read.why = std::string("it holds a ") + entry->type_name() + ", not a list";
        return read;
    }
    if (entry->size() > maxCount) {
        read.why = "it holds more than " + std::to_string(maxCount) + " elements";
        return read;
    }
    std::vector<int> values;
    for (const auto& e : *entry) {
        // Unsigned values are tested first and as unsigned: 18446744073709551615 read as a signed
        // 64-bit number would become -1 and pass the range check. A float such as 3.0 is neither
        // kind and is refused.
        const bool fits = e.is_number_unsigned()
                              ? e.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int32_t>::max())
                              : e.is_number_integer() && e.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                    e.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        if (!fits) {
            read.why = "element " + std::to_string(values.size()) + " is not a whole number of 32 bits";
            return read;
        }
        values.push_back(static_cast<int>(e.get<std::int64_t>()));
    }
    read.status = ListRead::Status::Read;
    read.list = std::move(values);
    return read;
}

std::optional<std::filesystem::path> StorageManagerCookies::saveBmd(const rt::BitmapData& bitmap, const std::string& name) {
    auto store = storeFor(name);
    if (!store) return std::nullopt;
    std::vector<std::uint8_t> png = pngOf(bitmap);
    if (png.empty()) return std::nullopt;
    // Stored as the JSON library's binary type, which is what loadBmd tests for before it decodes.
    store->set(entryKey(name), nlohmann::json::binary(std::move(png)));
    store->flush();
    return std::nullopt;
}

bool StorageManagerCookies::loadBmd(const std::string& name, OnPicture onComplete) {
    auto store = storeFor(name);
    if (!store) return true;
    auto entry = store->get(entryKey(name));
    // An entry of another type, such as a saved integer, fails at once, and onComplete is not
    // called.
    if (!entry || !entry->is_binary()) return true;
    decodeLater(entry->get_binary(), std::move(onComplete));
    return false;
}

void StorageManagerCookies::saveBmdArr(int index, const std::string& name, const std::vector<BitmapPtr>& list) {
    auto store = storeFor(name);
    // The sign is tested before the cast, since -1 as a size_t would be a huge number. An empty
    // slot in the list saves nothing.
    if (!store || index < 0 || std::size_t(index) >= list.size() || !list[std::size_t(index)]) return;
    std::vector<std::uint8_t> png = pngOf(*list[std::size_t(index)]);
    if (png.empty()) return;
    // Name "a.b" with index 3 gives the key "ab3Bhs". loadBmdArr has to build the key in the same
    // way to find the picture.
    store->set(entryKey(name) + std::to_string(index) + "Bhs", nlohmann::json::binary(std::move(png)));
    store->flush();
}

void StorageManagerCookies::loadBmdArr(int index, const std::string& name, OnPicture onComplete) {
    auto store = storeFor(name);
    if (!store) return;
    auto entry = store->get(entryKey(name) + std::to_string(index) + "Bhs");
    if (!entry || !entry->is_binary()) return;
    decodeLater(entry->get_binary(), std::move(onComplete));
}

bool StorageManagerCookies::fileExist(const std::string&) { return true; }

}  // namespace gallery

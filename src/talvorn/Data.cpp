/*
 * Asks for the named local store on each call and keeps no handle; both changing calls flush
 * before they return.
 */
#include "talvorn/Data.h"

#include "runtime/Storage.h"

namespace talvorn {

void Data::save(std::string_view name, nlohmann::json value) {
    auto store = rt::LocalStore::open(STORE_NAME);
    store->set(name, std::move(value));
    store->flush();
}

std::optional<nlohmann::json> Data::load(std::string_view name) { return rt::LocalStore::open(STORE_NAME)->get(name); }

void Data::clear() {
    auto store = rt::LocalStore::open(STORE_NAME);
    store->clear();
    store->flush();
}

}  // namespace talvorn

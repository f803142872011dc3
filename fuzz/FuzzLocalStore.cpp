// Local stores: the bytes of a store file, opened as the store would be at a start.
#include <fstream>

#include "FuzzSupport.h"
#include "runtime/Storage.h"

namespace {
constexpr const char* kName = "fuzz";
std::filesystem::path storeFile;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    rt::setDataRoot(fuzz::scratchFolder());
    storeFile = rt::dataRoot() / "stores" / rt::LocalStore::fileNameFor(kName);
    std::filesystem::create_directories(storeFile.parent_path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(storeFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    rt::LocalStore::resetAllForTests();
    auto store = rt::LocalStore::open(kName);
    auto keys = store->keys();
    for (const auto& key : keys) fuzz::check(store->get(key).has_value(), "a listed key has a value");
    // What was read is written back whole and read again, as the next start would.
    store->set("fuzz-added", 1);
    fuzz::check(store->flush(), "a store that was read can be written");
    rt::LocalStore::resetAllForTests();
    rt::LocalStore::open(kName)->keys();
    rt::LocalStore::resetAllForTests();
    return 0;
}

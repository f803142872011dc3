// The outfit list as stored: the checked and the lenient readings of a list of integers.
#include <limits>

#include "FuzzSupport.h"
#include "gallery/IntList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzz::textOf(data, size);
    for (std::size_t maxCount : {std::size_t(16), std::numeric_limits<std::size_t>::max()}) {
        auto list = gallery::parseIntList(text, maxCount);
        if (!list) continue;
        fuzz::check(list->size() <= maxCount, "a checked list keeps its bound");
        // What the checked reading accepts is written back as the same list.
        auto again = gallery::parseIntList(gallery::joinIntList(*list), maxCount);
        fuzz::check(again && *again == *list, "a checked list survives joining");
        fuzz::check(gallery::lenientIntList(text) == *list || list->empty(), "both readings agree on plain lists");
    }
    gallery::lenientIntList(text);
    gallery::lenientInt(text);
    return 0;
}

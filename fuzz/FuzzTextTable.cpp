// Text tables: bytes decoded as a table text, parsed into a dictionary and looked up.
#include <string>

#include "FuzzSupport.h"
#include "localization/LocalizationDictionary.h"

namespace {

// The using declarations make these members callable from the test below, which drives parsing and
// checking directly.
struct Table : localization::LocalizationDictionary {
    using LocalizationDictionary::checkForError;
    using LocalizationDictionary::entries;
    using LocalizationDictionary::parseAndFillDic;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = localization::LocalizationDictionary::decodeTable(std::string(fuzz::textOf(data, size)));
    Table table;
    table.parseAndFillDic(text);
    for (const auto& [key, value] : table.entries()) {
        auto found = table.getTxt(key);
        // An empty value is let through whatever getTxt answers; a non-empty one must come back
        // unchanged under its key.
        fuzz::check(!value.empty() ? found == value : true, "a parsed key answers its own text");
    }
    table.getTxt("IDS_TR_GAMENAME");
    // IDS_TR_NEW is given twice so that a repeated key is exercised, along with keys the parsed
    // text may lack.
    table.checkForError({"IDS_TR_GAMENAME", "IDS_TR_NEW", "IDS_TR_NEW"});
    return 0;
}

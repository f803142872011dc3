// The privacy text's clean-up, cut and safe subset on any page, and the subset laid out in a
// text field: they end, stay bounded and give text a field can show.
#include <string>

#include "FuzzSupport.h"
#include "privacy/PolicyText.h"
#include "runtime/TextField.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string page(fuzz::textOf(data, size));
    std::string cleaned = privacy::PolicyText::cleanUp(page, 1 + int(size % 500));
    if (cleaned.size() > page.size()) std::abort();
    std::string body = privacy::PolicyText::cutBody(cleaned);
    if (body.size() > cleaned.size()) std::abort();
    std::string safe = privacy::PolicyText::safeSubset(body);
    // The subset holds no script and no picture, whatever the page held.
    if (safe.find("<script") != std::string::npos || safe.find("<img") != std::string::npos) std::abort();
    rt::TextField field;
    field.multiline = true;
    field.wordWrap = true;
    field.setBoxSize(200, 100);
    field.setHtmlText(safe);
    field.textHeight();
    return 0;
}

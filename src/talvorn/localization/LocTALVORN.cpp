/*
 * Creates the text catalogue on first request and shares it until it is reset.
 */
#include "talvorn/localization/LocTALVORN.h"

namespace localization {

namespace {

std::shared_ptr<LocTALVORN>& slot() {
    static std::shared_ptr<LocTALVORN> ins;
    return ins;
}

}  // namespace

std::shared_ptr<LocTALVORN> LocTALVORN::INS() {
    auto& ins = slot();
    if (!ins) ins = std::make_shared<LocTALVORN>(Token{});
    return ins;
}

void LocTALVORN::resetForTests() { slot().reset(); }

// Token is private, so outside code can't name it, yet make_shared can reach this public
// constructor.
LocTALVORN::LocTALVORN(Token) : LocalizationTal(3, MENU_ALIGNMENT_CENTER) { buildCatalogue("LocTALVORN"); }

LocTALVORN::~LocTALVORN() = default;

}  // namespace localization

#pragma once
// The publisher components' text catalogue: three keys, 27 tables
// (assets/text/LocTALVORN_<suffix>.txt), US English as fallback. One instance, made on first use.
#include <memory>

#include "talvorn/localization/LocalizationTal.h"

namespace localization {

class LocTALVORN : public LocalizationTal {
public:
    static std::shared_ptr<LocTALVORN> INS();
    static std::shared_ptr<LocTALVORN> instance() { return INS(); }
    // Forgets the instance, so the next INS makes a new one (tests).
    static void resetForTests();

    static constexpr const char* IDS_TR_NEW = "IDS_TR_NEW";
    static constexpr const char* IDS_TR_INSTALL = "IDS_TR_INSTALL";
    static constexpr const char* IDS_TR_MORE_GAMES = "IDS_TR_MORE_GAMES";

    ~LocTALVORN() override;

private:
    struct Token {};

public:
    explicit LocTALVORN(Token);
};

}  // namespace localization

#pragma once
// The publisher components' text catalogue: its key constants (one a key of LocTALVORNKeys.def)
// and its tables (assets/text/LocTALVORN_<suffix>.txt, one a row of the language list), US
// English as fallback. One instance, made on first use.
#include <array>
#include <memory>

#include "localization/TextKey.h"
#include "talvorn/localization/LocalizationTal.h"

namespace localization {

class LocTALVORN : public LocalizationTal {
public:
    static std::shared_ptr<LocTALVORN> INS();
    static std::shared_ptr<LocTALVORN> instance() { return INS(); }
    // Forgets the instance, so the next INS makes a new one (tests).
    static void resetForTests();

    // One constant a key, named as the key.
#define TEXT_KEY(name, need) static constexpr const char* name = #name;
#include "talvorn/localization/LocTALVORNKeys.def"
#undef TEXT_KEY

    // Every key with its need, in list order.
    static constexpr auto KEYS = std::to_array<TextKey>({
#define TEXT_KEY(name, need) {#name, KeyNeed::need},
#include "talvorn/localization/LocTALVORNKeys.def"
#undef TEXT_KEY
    });

    ~LocTALVORN() override;

private:
    struct Token {};

public:
    explicit LocTALVORN(Token);
};

}  // namespace localization

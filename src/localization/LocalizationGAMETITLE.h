#pragma once
// The game's text catalogue: its key constants (one a key of LocalizationGAMETITLEKeys.def) and
// its tables (assets/text/LocalizationGAMETITLE_<suffix>.txt, one a row of the language list),
// with the US-English table as fallback.
// One instance, made on first use, also found by the name "LocalizationGAMETITLE" in
// rt::ServiceRegistry.
#include <array>
#include <memory>

#include "localization/Localization.h"
#include "localization/TextKey.h"

namespace localization {

class LocalizationGAMETITLE : public Localization {
public:
    static std::shared_ptr<LocalizationGAMETITLE> INS();
    static std::shared_ptr<LocalizationGAMETITLE> instance() { return INS(); }
    // Makes the catalogue findable by name without making it.
    static void registerByName();
    // Forgets the instance, so the next INS makes a new one (tests).
    static void resetForTests();

    // One constant a key, named as the key.
#define TEXT_KEY(name, need) static constexpr const char* name = #name;
#include "localization/LocalizationGAMETITLEKeys.def"
#undef TEXT_KEY

    // Every key with its need, in list order.
    static constexpr auto KEYS = std::to_array<TextKey>({
#define TEXT_KEY(name, need) {#name, KeyNeed::need},
#include "localization/LocalizationGAMETITLEKeys.def"
#undef TEXT_KEY
    });

    // Every key constant, in list order.
    static const std::array<const char*, KEYS.size()>& allKeys();

    ~LocalizationGAMETITLE() override;

private:
    struct Token {};

public:
    explicit LocalizationGAMETITLE(Token);
};

}  // namespace localization

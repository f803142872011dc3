/*
 * Keeps a single catalogue object in a static slot that INS fills on first use. A static
 * initialiser adds a factory to the service registry, and that factory calls INS, so a lookup by
 * name and a direct call share the slot.
 */
#include "localization/LocalizationGAMETITLE.h"

#include "runtime/Registry.h"

namespace localization {

namespace {

std::shared_ptr<LocalizationGAMETITLE>& slot() {
    static std::shared_ptr<LocalizationGAMETITLE> ins;
    return ins;
}

// Findable by name as soon as the program runs.
const bool registeredByName = (LocalizationGAMETITLE::registerByName(), true);

}  // namespace

std::shared_ptr<LocalizationGAMETITLE> LocalizationGAMETITLE::INS() {
    auto& ins = slot();
    if (!ins) {
        ins = std::make_shared<LocalizationGAMETITLE>(Token{});
        registerByName();
    }
    return ins;
}

void LocalizationGAMETITLE::registerByName() {
    rt::ServiceRegistry::add<LocalizationGAMETITLE>("LocalizationGAMETITLE", [] { return INS(); });
}

// Drops only the slot's own reference; a caller still holding the old catalogue keeps it alive
// beside the next one.
void LocalizationGAMETITLE::resetForTests() { slot().reset(); }

LocalizationGAMETITLE::LocalizationGAMETITLE(Token) : Localization(2, MENU_ALIGNMENT_LEFT) {
    (void)registeredByName;
    // The Localization base is complete here, so virtual hooks reached from this call find its
    // overrides.
    buildCatalogue("LocalizationGAMETITLE");
}

LocalizationGAMETITLE::~LocalizationGAMETITLE() = default;

const std::array<const char*, LocalizationGAMETITLE::KEYS.size()>& LocalizationGAMETITLE::allKeys() {
    static const auto keys = [] {
        std::array<const char*, KEYS.size()> names{};
        for (std::size_t i = 0; i < KEYS.size(); ++i) names[i] = KEYS[i].name;
        return names;
    }();
    return keys;
}

}  // namespace localization

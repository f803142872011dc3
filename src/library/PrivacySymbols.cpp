/*
 * Registers one art clip for each row of a table pairing symbol names with SVG fragments; a
 * repeated call finds the names taken and defines nothing.
 */
#include "library/PrivacySymbols.h"

#include "library/Library.h"
#include "runtime/Registry.h"

namespace library {

void definePrivacySymbols() {
    struct Symbol {
        const char* name;
        const char* art;
    };
    static constexpr Symbol kSymbols[] = {
        {SYMBOL_BTN_MAIN_PRIVACY, "privacy/engine.svg#btnPrivacy"},
        {SYMBOL_BTN_MAIN_CONSENT, "privacy/engine.svg#btnConsent"},
        {SYMBOL_MC_BG_COVER, "privacy/engine.svg#bgCover"},
    };
    for (const Symbol& s : kSymbols)
        if (!rt::ClassRegistry::has(s.name)) defineArtClip(s.name, s.art);
}

}  // namespace library

/*
 * Hands the dialog art a lookup that searches the service registry on each request, so a catalogue
 * registered after this call is still found.
 */
#include "dialogs/DialogTexts.h"

#include "library/DialogSymbols.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/Registry.h"

namespace dialogs {

void useCatalogueTexts() {
    static bool done = false;
    if (done) return;
    done = true;
    library::setDialogTextSource([](const std::string& key) -> std::string {
        constexpr const char* name = "LocalizationGAMETITLE";
        if (!rt::ServiceRegistry::has(name)) return "";
        auto loc = rt::ServiceRegistry::get<localization::LocalizationGAMETITLE>(name);
        if (!loc) return "";
        // A key without a text gives the same empty answer as a missing catalogue.
        return loc->getTxt(key).value_or("");
    });
}

}  // namespace dialogs

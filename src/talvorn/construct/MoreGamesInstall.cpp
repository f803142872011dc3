/*
 * Connects the more-games panel and the banner to the shared CrossPromotionViews and the class
 * registry, so it has to run before either view is made through them.
 */
#include "talvorn/construct/MoreGamesInstall.h"

#include "library/TalvornPanelSymbols.h"
#include "runtime/Registry.h"
#include "talvorn/CrossPromotionViews.h"
#include "talvorn/construct/Banner.h"
#include "talvorn/construct/MoreGamesApp.h"
#include "talvorn/construct/TalvornClip.h"

namespace talvorn::construct {

void installPanelAndBanner() {
    auto def = library::registerTalvornPanelSymbols();
    // The maker captures def by value, so it keeps its own copy after this function returns.
    rt::ClassRegistry::add(library::kTalvornClipSymbol, [def]() -> rt::DisplayObjectPtr { return rt::create<TalvornClip>(def); });
    auto& views = CrossPromotionViews::current();
    views.panel = [](const std::string& key, PanelClick click) -> std::unique_ptr<IMoreGamesPanel> {
        return std::make_unique<MoreGamesApp>(key, std::move(click));
    };
    views.banner = []() -> std::unique_ptr<IBanner> { return std::make_unique<Banner>(); };
}

}  // namespace talvorn::construct

/*
 * Holds the maker functions that create the cross-promotion views, together with a banner that
 * only logs. current() keeps one set for the whole process, starting as defaults(). install()
 * rewrites that set in place, so references taken from current() see the new makers, while views
 * already made stay as they are.
 */
#include "talvorn/CrossPromotionViews.h"

#include "runtime/Log.h"
#include "talvorn/InterstitialDataCache.h"
#include "talvorn/MoreGamesListCache.h"
#include "talvorn/Path.h"
#include "talvorn/utils/AnswerJson.h"

namespace talvorn {

namespace {
constexpr const char* kLog = "[TALVORN] [TalVorn] banner ";

// The banner's sets as they arrive and are built; its pictures and layout come with its view.
class LoggingBanner : public IBanner {
public:
    void makeBackgrounds(const std::string& h, const std::string& v) override {
        for (const std::string& name : {h, v}) {
            if (name.empty()) continue;
            auto address = Path::icon(name);
            // A refused name is cut for the log: one of 500 characters shows its first 200.
            rt::log(std::string(kLog) + "background " + (address ? *address : "refused: " + name.substr(0, 200)));
        }
    }
    void prepare(const nlohmann::json& set, int version) override {
        const nlohmann::json* games = AnswerJson::list(set, "games");
        // A null games pointer means the set has no such list; it counts as 0 games.
        rt::log(std::string(kLog) + "set prepared for version " + std::to_string(version) + ": " +
                std::to_string(games ? games->size() : 0) + " games");
    }
    void build(const nlohmann::json& set, int version, rt::DisplayObject*) override {
        // Set whatever the set contains, so a set with no games also reads as built until
        // remove().
        built_ = true;
        const nlohmann::json* games = AnswerJson::list(set, "games");
        rt::log(std::string(kLog) + "built, version " + std::to_string(version) + ", " +
                std::to_string(games ? games->size() : 0) + " games");
    }
    void remove() override { built_ = false; }
    bool built() const override { return built_; }

private:
    bool built_ = false;
};
}  // namespace

CrossPromotionViews CrossPromotionViews::defaults() {
    CrossPromotionViews v;
    v.panel = [](const std::string& key, PanelClick click) -> std::unique_ptr<IMoreGamesPanel> {
        return std::make_unique<MoreGamesListCache>(key, std::move(click));
    };
    v.interstitial = [](const std::string& key, InterstitialClick click) -> std::unique_ptr<IHouseInterstitial> {
        return std::make_unique<InterstitialDataCache>(key, std::move(click));
    };
    v.banner = []() -> std::unique_ptr<IBanner> { return std::make_unique<LoggingBanner>(); };
    return v;
}

CrossPromotionViews& CrossPromotionViews::current() {
    static CrossPromotionViews v = defaults();
    return v;
}

void CrossPromotionViews::install(CrossPromotionViews views) {
    CrossPromotionViews d = defaults();
    auto& c = current();
    // Each maker falls back on its own, and to the default, not to the one installed before:
    // installing only a banner after a custom panel brings the default panel back.
    c.panel = views.panel ? std::move(views.panel) : std::move(d.panel);
    c.interstitial = views.interstitial ? std::move(views.interstitial) : std::move(d.interstitial);
    c.banner = views.banner ? std::move(views.banner) : std::move(d.banner);
}

}  // namespace talvorn

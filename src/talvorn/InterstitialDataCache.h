#pragma once
// The data side of the house interstitial: the interstitial data, cached within the storage
// right as JSON text in the length-prefixed file "data.jst" of the folder
// "marvost/interstitialAds" (of the documents folder when it may be written, else of the app's
// private storage). Showing only logs; the advert's view replaces this when it is built.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "talvorn/CrossPromotionViews.h"

namespace talvorn {

class InterstitialDataCache : public IHouseInterstitial {
public:
    static const std::string DIRECTORY;  // "marvost/interstitialAds"
    static constexpr const char* FILE_NAME = "data.jst";

    InterstitialDataCache(const std::string& key, InterstitialClick click);

    const nlohmann::json* data() const override { return data_ ? &*data_ : nullptr; }
    void takeData(const nlohmann::json& data, bool redraw) override;
    void show(rt::DisplayObject* dsp, int delayMilSec) override;
    // A tap on the creative: the click handler with the current advert entry.
    void tapCreative();

private:
    InterstitialClick click_;
    std::optional<nlohmann::json> data_;
    bool externalWrite_ = false;
};

}  // namespace talvorn
